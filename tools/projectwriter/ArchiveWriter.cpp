/*
 * Keeps each described field as a closure and replays the closures against an ArchiveWriter to
 * produce the bytes. WriteArchive starts at the root, and a Ref field calls back into WriteObject,
 * so the graph is written depth first: an object appears in full where it is first reached and as
 * its id after that. Nothing is emitted while objects are being described.
 */
#include "tools/projectwriter/ArchiveWriter.h"

#include "platform/archive/ArchiveStrings.h"

namespace quillon::projectwriter {
namespace {

constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
// Doubles as the marker that a 32-bit id follows, which is why a short tag cannot carry this id or
// a higher one.
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint32_t kBigClassTag = 0x80000000u;

// The type of `T` picks the stream operator and with it the width on disk, so the parameter types
// of the callers below are part of the format.
template <class T>
ArchiveObject::Field Primitive(T value) {
  return [value](ArchiveWriter& w) { w.Archive() << value; };
}

}  // namespace

ArchiveObject& ArchiveObject::Custom(Field field) {
  fields_.push_back(std::move(field));
  return *this;
}

ArchiveObject& ArchiveObject::Byte(std::uint8_t value) { return Custom(Primitive(value)); }
ArchiveObject& ArchiveObject::Bool(bool value) { return Custom(Primitive(value)); }
ArchiveObject& ArchiveObject::Int16(std::int16_t value) { return Custom(Primitive(value)); }
ArchiveObject& ArchiveObject::UInt16(std::uint16_t value) { return Custom(Primitive(value)); }
ArchiveObject& ArchiveObject::Int32(std::int32_t value) { return Custom(Primitive(value)); }
ArchiveObject& ArchiveObject::UInt32(std::uint32_t value) { return Custom(Primitive(value)); }
ArchiveObject& ArchiveObject::Float(float value) { return Custom(Primitive(value)); }

ArchiveObject& ArchiveObject::Rect(std::int32_t left, std::int32_t top, std::int32_t right,
                                   std::int32_t bottom) {
  return Int32(left).Int32(top).Int32(right).Int32(bottom);
}

ArchiveObject& ArchiveObject::Point(std::int32_t x, std::int32_t y) { return Int32(x).Int32(y); }

ArchiveObject& ArchiveObject::Bytes(std::vector<std::uint8_t> bytes) {
  return Custom([bytes = std::move(bytes)](ArchiveWriter& w) {
    w.Archive().WriteBytes(bytes.data(), bytes.size());
  });
}

ArchiveObject& ArchiveObject::Wstring(std::u16string text) {
  return Custom(
      [text = std::move(text)](ArchiveWriter& w) { ArchiveWriteWstring(w.Archive(), text); });
}

ArchiveObject& ArchiveObject::NarrowCString(std::string bytes) {
  return Custom([bytes = std::move(bytes)](ArchiveWriter& w) {
    ArchiveWriteStringLength(w.Archive(), bytes.size(), false);
    w.Archive().WriteBytes(bytes.data(), bytes.size());
  });
}

ArchiveObject& ArchiveObject::ByteText(std::string bytes) {
  return Custom(
      [bytes = std::move(bytes)](ArchiveWriter& w) { ArchiveWriteString(w.Archive(), bytes); });
}

ArchiveObject& ArchiveObject::Count(std::uint32_t count) {
  return Custom([count](ArchiveWriter& w) { w.Archive().WriteCount(count); });
}

// Only the pointer is kept. The target may get its fields later, which makes cycles possible, but
// it must still exist when the archive is written.
ArchiveObject& ArchiveObject::Ref(const ArchiveObject* object) {
  return Custom([object](ArchiveWriter& w) { w.WriteObject(object); });
}

ArchiveObject& ArchiveObject::Tag(std::uint16_t word) {
  return Custom([word](ArchiveWriter& w) { w.WriteTag(word); });
}

void ArchiveObject::WriteFields(ArchiveWriter& writer) const {
  for (const auto& field : fields_) field(writer);
}

ArchiveObject& ArchiveModel::Make(std::string className) {
  // Read before the name is moved from; afterwards its content is unspecified.
  const std::uint16_t schema = className == "CContainer" ? 95 : 1;
  return Make(std::move(className), schema);
}

ArchiveObject& ArchiveModel::Make(std::string className, std::uint16_t schema) {
  // The deque matters: adding at its end leaves references to earlier objects valid, and both
  // callers and Ref fields hold on to them.
  return objects_.emplace_back(std::move(className), schema);
}

ArchiveWriter::ArchiveWriter(TagForm form) : form_(form) {}

void ArchiveWriter::WriteBackReference(std::uint32_t id, bool toClass) {
  // Class id 5 is 8005 in the short form, and 7FFF followed by 80000005 in the big one.
  if (form_ == TagForm::big || id >= kBigObjectTag) {
    ar_ << kBigObjectTag << (toClass ? (kBigClassTag | id) : id);
  } else {
    ar_ << static_cast<std::uint16_t>(toClass ? (kClassTag | id) : id);
  }
}

void ArchiveWriter::WriteObject(const ArchiveObject* object) {
  if (!object) {
    // Ids start at 1, so 0 is free to mean null.
    ar_ << std::uint16_t{0};
    return;
  }
  if (const auto seen = objectIds_.find(object); seen != objectIds_.end()) {
    WriteBackReference(seen->second, false);
    return;
  }
  // Classes are matched by name alone, so the schema written is that of the first object of the
  // class to be reached.
  if (const auto cls = classIds_.find(object->ClassName()); cls != classIds_.end()) {
    WriteBackReference(cls->second, true);
  } else {
    const std::string& name = object->ClassName();
    ar_ << kNewClassTag << object->Schema() << static_cast<std::uint16_t>(name.size());
    ar_.WriteBytes(name.data(), name.size());
    classIds_.emplace(name, nextId_++);
  }
  // Registered before the fields are written, so a cycle back to this object finds its id instead
  // of recursing without end. In a new archive the first class record takes id 1 and its object 2;
  // a second object of that class, if nothing came between, is written with tag 8001 and takes id
  // 3.
  objectIds_.emplace(object, nextId_++);
  object->WriteFields(*this);
}

std::vector<std::uint8_t> WriteArchive(const ArchiveObject* root, TagForm form) {
  ArchiveWriter writer(form);
  writer.WriteObject(root);
  return writer.TakeBytes();
}

}  // namespace quillon::projectwriter
