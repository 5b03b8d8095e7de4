#pragma once
// Writer of the object archive, as the project's authoring tool writes it. A caller
// describes objects (class name, schema, fields in the order the reader takes them, references
// to other described objects, shared or cyclic) and the writer emits the persistent-object
// format: one id counter from 1 shared by class records and objects, a new object's id assigned
// before its fields are written, shortest tags (or, on request, the big FF 7F forms throughout).
// Nothing is validated, so a test can also break the format on purpose (unknown names, wrong
// schemas, raw tags, fields a reader does not expect). One thread.
//
// Later record kinds are added as functions that append a class's fields to an ArchiveObject
// for a chosen file version (see ProjectWriter.h for the project header).

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/archive/CArchive.h"

namespace quillon::projectwriter {

class ArchiveWriter;

// One described object: its class record and its fields in reading order. Each field call
// appends one field and returns the object for chaining.
class ArchiveObject {
 public:
  using Field = std::function<void(ArchiveWriter&)>;

  ArchiveObject(std::string className, std::uint16_t schema)
      : className_(std::move(className)), schema_(schema) {}
  const std::string& ClassName() const { return className_; }
  std::uint16_t Schema() const { return schema_; }

  ArchiveObject& Byte(std::uint8_t value);
  ArchiveObject& Bool(bool value);
  ArchiveObject& Int16(std::int16_t value);
  ArchiveObject& UInt16(std::uint16_t value);
  ArchiveObject& Int32(std::int32_t value);
  ArchiveObject& UInt32(std::uint32_t value);
  ArchiveObject& Float(float value);
  ArchiveObject& Rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  ArchiveObject& Point(std::int32_t x, std::int32_t y);
  ArchiveObject& Bytes(std::vector<std::uint8_t> bytes);  // raw, no length
  ArchiveObject& Wstring(std::u16string text);            // wide CString
  ArchiveObject& NarrowCString(std::string bytes);        // CString without the wide marker
  ArchiveObject& ByteText(std::string bytes);             // int32 byte count, then the bytes
  ArchiveObject& Count(std::uint32_t count);              // list count: u16, or FFFF and u32
  ArchiveObject& Ref(const ArchiveObject* object);        // null writes the null reference
  ArchiveObject& Null() { return Ref(nullptr); }
  ArchiveObject& Tag(std::uint16_t word);  // a raw tag word, for broken references
  ArchiveObject& Custom(Field field);

  // Writes the fields (not the class record).
  void WriteFields(ArchiveWriter& writer) const;

 private:
  std::string className_;
  std::uint16_t schema_;
  std::vector<Field> fields_;
};

// Owns the described objects; references between them are plain pointers into it.
class ArchiveModel {
 public:
  // Schema 95 for "CContainer" and 1 for everything else unless given.
  ArchiveObject& Make(std::string className);
  ArchiveObject& Make(std::string className, std::uint16_t schema);

 private:
  std::deque<ArchiveObject> objects_;
};

enum class TagForm { shortest, big };

class ArchiveWriter {
 public:
  explicit ArchiveWriter(TagForm form = TagForm::shortest);

  platform::CArchive& Archive() { return ar_; }
  void WriteObject(const ArchiveObject* object);
  void WriteTag(std::uint16_t word) { ar_ << word; }
  // The id the next class record or object will get.
  std::uint32_t NextId() const { return nextId_; }
  std::vector<std::uint8_t> TakeBytes() { return ar_.TakeBytes(); }

 private:
  void WriteBackReference(std::uint32_t id, bool toClass);

  platform::CArchive ar_{platform::CArchive::store};
  TagForm form_;
  std::uint32_t nextId_ = 1;
  std::unordered_map<const ArchiveObject*, std::uint32_t> objectIds_;
  std::unordered_map<std::string, std::uint32_t> classIds_;
};

// Writes one object reference (and everything it pulls in) as a whole archive.
std::vector<std::uint8_t> WriteArchive(const ArchiveObject* root, TagForm form = TagForm::shortest);

}  // namespace quillon::projectwriter
