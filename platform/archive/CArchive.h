#pragma once
// The object archive in the class library's persistent-object format: little-endian primitives
// with no alignment, counts, and object references (null, back-references by id, new objects
// preceded by their class record or a reference to it). A loading archive reads bytes in memory
// that must outlive it; a storing archive collects bytes (used by tests, tools and the chunk).
// One thread at a time (in the plug-in the GUI thread).
//
// Reading hostile bytes: every read is bounded by the bytes left (else end of file); counts must
// fit in what remains; objects nest at most GetMaxDepth() deep; ids must name an assigned record
// of the right kind. Each failure raises CArchiveException; the objects a failed load created
// are freed when the archive is destroyed.
//
// Ownership while loading: the archive owns every object it creates until FinishLoad. A class
// that keeps a read object as its own (to delete it in its destructor) calls Adopt(this, child)
// before storing it; the caller adopts what it keeps with Adopt(nullptr, object). After a failed
// load the archive deletes, latest first, every object that no other object adopted; so a
// destructor must free what it adopted and must not follow pointers it does not own. Objects read
// from an archive are never deleted by a class during the load. Objects the caller adopted are
// freed by a failed load too: a reader that fills a shared, process-wide table keeps what it
// read aside and commits it only after FinishLoad.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/archive/ArchiveLoadTable.h"
#include "platform/archive/CArchiveException.h"
#include "platform/archive/CObject.h"

namespace quillon::platform {

static_assert(std::endian::native == std::endian::little,
              "archive primitives are copied as stored");

template <class T>
concept ArchivePrimitive = std::is_arithmetic_v<T>;

class CArchive {
 public:
  enum Mode { load, store };
  static constexpr int kDefaultMaxDepth = 1000;

  // A loading archive over `bytes`.
  explicit CArchive(std::span<const std::uint8_t> bytes, std::string fileName = {});
  // A storing archive (`store`), or a loading archive over no bytes (`load`).
  explicit CArchive(Mode mode, std::string fileName = {});
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsLoading() const { return mode_ == load; }
  bool IsStoring() const { return mode_ == store; }
  const std::string& GetFileName() const { return fileName_; }
  // Loading: bytes consumed; storing: bytes written.
  std::size_t GetPosition() const { return IsLoading() ? position_ : out_.size(); }
  // Loading: bytes left.
  std::size_t Remaining() const { return input_.size() - position_; }

  // Primitives: 1, 2, 4 or 8 bytes as stored; bool is one byte, any non-zero byte is true.
  // A read on a storing archive raises writeOnly, a write on a loading one readOnly.
  template <ArchivePrimitive T>
  CArchive& operator>>(T& value) {
    const std::uint8_t* bytes = Take(sizeof(T));
    if constexpr (std::is_same_v<T, bool>) {
      value = *bytes != 0;
    } else {
      std::memcpy(&value, bytes, sizeof(T));
    }
    return *this;
  }
  // One primitive, as a value: ar.Read<std::int32_t>().
  template <ArchivePrimitive T>
  T Read() {
    T value{};
    *this >> value;
    return value;
  }
  template <ArchivePrimitive T>
  CArchive& operator<<(T value) {
    if constexpr (std::is_same_v<T, bool>) {
      const std::uint8_t byte = value ? 1 : 0;
      WriteBytes(&byte, 1);
    } else {
      WriteBytes(&value, sizeof(T));
    }
    return *this;
  }
  // Exactly `count` bytes, or endOfFile.
  void ReadBytes(void* data, std::size_t count);
  void WriteBytes(const void* data, std::size_t count);

  // Counts of the class library's lists: u16, or FFFF and a u32. The count read must fit in the
  // bytes left at `minBytesEach` per element, else endOfFile.
  std::uint32_t ReadCount(std::size_t minBytesEach = 1);
  void WriteCount(std::uint32_t count);
  // Raises endOfFile unless `count` elements of at least `minBytesEach` bytes can follow.
  std::size_t CheckCount(std::uint64_t count, std::size_t minBytesEach) const;

  // Reads one object reference. `requested` (null: any class) is the class the object must be of
  // or derive from, else badClass. Returns null for the null reference; a new object is created,
  // numbered and then read (Serialize), so references back to it from its own fields resolve.
  CObject* ReadObject(const CRuntimeClass* requested = nullptr);
  // ReadObject, then the object must also be a T (requested: T's run-time class when it has one;
  // for interfaces outside the run-time classes the dynamic type decides), else badClass.
  template <class T>
  T* ReadObjectAs() {
    const CRuntimeClass* requested = nullptr;
    if constexpr (requires { T::RuntimeClass(); }) requested = &T::RuntimeClass();
    CObject* object = ReadObject(requested);
    if (!object) return nullptr;
    T* typed = dynamic_cast<T*>(object);
    if (!typed) FailWrongType(*object);
    return typed;
  }
  // Inside Serialize of a versionable class: the schema stored for it, once; -1 afterwards.
  std::int32_t GetObjectSchema();

  // Records that `owner` (null: the caller) keeps `child`; see the ownership note above. Raises
  // genericException when the child was adopted already or is still being read.
  void Adopt(CObject* owner, CObject* child);
  // Ends the load: the archive stops owning objects and hands back those nobody adopted (the
  // caller keeps them alive as long as anything may point at them). No object reads afterwards.
  std::vector<std::unique_ptr<CObject>> FinishLoad();

  int GetMaxDepth() const { return maxDepth_; }
  void SetMaxDepth(int depth) { maxDepth_ = depth; }

  // Storing: the bytes written so far.
  const std::vector<std::uint8_t>& GetBytes() const { return out_; }
  std::vector<std::uint8_t> TakeBytes() { return std::move(out_); }

  // Raises an archive exception naming this archive and the current position; for classes that
  // find damaged values.
  [[noreturn]] void Fail(CArchiveException::Cause cause, const std::string& detail) const;

 private:
  const std::uint8_t* Take(std::size_t count);
  void RequireLoading() const;
  CObject* LookUpObject(std::uint64_t id, const CRuntimeClass* requested) const;
  ArchiveLoadTable::Entry LookUpClass(std::uint64_t id) const;
  ArchiveLoadTable::Entry ReadClassRecord();
  CObject* ReadNewObject(const ArchiveLoadTable::Entry& classEntry);
  [[noreturn]] void FailWrongType(const CObject& object) const;

  Mode mode_;
  std::string fileName_;
  std::span<const std::uint8_t> input_;
  std::size_t position_ = 0;
  std::vector<std::uint8_t> out_;
  std::unique_ptr<ArchiveLoadTable> table_;
  int depth_ = 0;
  int maxDepth_ = kDefaultMaxDepth;
  std::int32_t objectSchema_ = -1;
  bool finished_ = false;
};

}  // namespace quillon::platform
