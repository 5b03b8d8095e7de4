/*
 * Moves raw bytes, counts and object graphs through an archive, with failures thrown as
 * CArchiveException. ReadObject decodes a tag and returns null, an object read earlier, or a new
 * one whose Serialize may call back into the archive for nested objects. The load table numbers
 * what is read and owns the objects until FinishLoad hands over those nobody adopted. Reading
 * advances a position over borrowed input bytes, while writing appends to out_.
 */
#include "platform/archive/CArchive.h"

namespace quillon::platform {
namespace {

// Tag words of object references.
constexpr std::uint16_t kNullTag = 0x0000;
// 0xFFFF announces a class record, the top bit marks a reference to a known class, and 0x7FFF says
// that a 32-bit word with the real value follows. Other tags are object ids.
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint32_t kBigClassTag = 0x80000000u;
// The class library refuses class names of this many bytes or more.
constexpr std::size_t kMaxClassNameLength = 64;

// Class names from the file go into messages: keep them short and printable.
std::string Printable(std::string_view text) {
  // Cut by input bytes, not output: an unprintable byte grows to four characters, so 0x0A becomes
  // \x0A.
  std::string out;
  for (const char c : text.substr(0, kMaxClassNameLength)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

std::string Quoted(const char* name) { return std::string("\"") + name + "\""; }

// Restores a member on every exit from a nested object read.
template <class T>
class Restore {
 public:
  // The old value is saved before the slot is overwritten. Because the destructor puts it back, a
  // thrown exception restores it too.
  Restore(T& slot, T value) : slot_(slot), saved_(slot) { slot_ = value; }
  ~Restore() { slot_ = saved_; }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  T& slot_;
  T saved_;
};

}  // namespace

CArchive::CArchive(std::span<const std::uint8_t> bytes, std::string fileName)
    : mode_(load),
      fileName_(std::move(fileName)),
      input_(bytes),
      table_(std::make_unique<ArchiveLoadTable>()) {}

CArchive::CArchive(Mode mode, std::string fileName) : mode_(mode), fileName_(std::move(fileName)) {
  // A storing archive has no table; the functions that use it call RequireLoading first or are
  // reached only from those that do.
  if (mode_ == load) table_ = std::make_unique<ArchiveLoadTable>();
}

CArchive::~CArchive() = default;

// Never returns, so callers need no else branch or return after it.
void CArchive::Fail(CArchiveException::Cause cause, const std::string& detail) const {
  throw CArchiveException(cause, fileName_, GetPosition(), detail);
}

void CArchive::RequireLoading() const {
  if (!IsLoading()) Fail(CArchiveException::writeOnly, "read from a storing archive");
}

const std::uint8_t* CArchive::Take(std::size_t count) {
  RequireLoading();
  // Compared with what is left rather than by adding to the position, which could overflow. The
  // position has not moved yet, so the error reports where the failed read began.
  if (count > Remaining())
    Fail(CArchiveException::endOfFile,
         std::to_string(count) + " bytes wanted, " + std::to_string(Remaining()) + " left");
  const std::uint8_t* bytes = input_.data() + position_;
  position_ += count;
  return bytes;
}

void CArchive::ReadBytes(void* data, std::size_t count) {
  const std::uint8_t* bytes = Take(count);
  // With a count of zero either pointer may be null, which memcpy does not allow.
  if (count) std::memcpy(data, bytes, count);
}

void CArchive::WriteBytes(const void* data, std::size_t count) {
  if (!IsStoring()) Fail(CArchiveException::readOnly, "write to a loading archive");
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out_.insert(out_.end(), bytes, bytes + count);
}

std::size_t CArchive::CheckCount(std::uint64_t count, std::size_t minBytesEach) const {
  RequireLoading();
  // A minimum of zero would divide by zero below.
  const std::size_t each = minBytesEach ? minBytesEach : 1;
  // Dividing avoids the overflow that count times size could have. With 10 bytes left and 4-byte
  // elements, 10 / 4 = 2, so a count of 3 is refused.
  if (count > Remaining() / each)
    Fail(CArchiveException::endOfFile, "count " + std::to_string(count) + " of " +
                                           std::to_string(each) + "-byte elements exceeds the " +
                                           std::to_string(Remaining()) + " bytes left");
  return static_cast<std::size_t>(count);
}

std::uint32_t CArchive::ReadCount(std::size_t minBytesEach) {
  std::uint16_t shortCount = 0;
  *this >> shortCount;
  std::uint32_t count = shortCount;
  // 0xFFFF is the escape to a 32-bit count, so a count of exactly 65535 is written in the long
  // form too.
  if (shortCount == 0xFFFF) *this >> count;
  CheckCount(count, minBytesEach);
  return count;
}

void CArchive::WriteCount(std::uint32_t count) {
  if (count < 0xFFFF) {
    *this << static_cast<std::uint16_t>(count);
  } else {
    *this << std::uint16_t{0xFFFF} << count;
  }
}

CObject* CArchive::ReadObject(const CRuntimeClass* requested) {
  RequireLoading();
  if (finished_) Fail(CArchiveException::genericException, "object read after the load finished");
  std::uint16_t tag = 0;
  *this >> tag;
  std::uint32_t word = 0;
  if (tag == kBigObjectTag) {
    *this >> word;
  } else {
    // Widens a short tag to the 32-bit layout by moving the class bit from 15 to 31: 0x8003
    // becomes 0x80000003, while 0x0003 stays 3. Both forms then share the tests below.
    word = (static_cast<std::uint32_t>(tag & kClassTag) << 16) | (tag & ~kClassTag);
  }
  if (!(word & kBigClassTag)) return LookUpObject(word, requested);

  // A copy, not a pointer into the table: reading the object adds entries, which can move the
  // table's storage while the schema is still needed. The new-class test uses the raw tag, since
  // 0xFFFF widened would look like a reference to class 0x7FFF.
  const ArchiveLoadTable::Entry cls =
      tag == kNewClassTag ? ReadClassRecord() : LookUpClass(word & ~kBigClassTag);
  // Checked before the object is created, so a class that does not fit is never constructed.
  if (requested && !cls.cls->IsDerivedFrom(requested))
    Fail(CArchiveException::badClass, "class " + Quoted(cls.cls->className) + " where " +
                                          Quoted(requested->className) + " is required");
  return ReadNewObject(cls);
}

CObject* CArchive::LookUpObject(std::uint64_t id, const CRuntimeClass* requested) const {
  // A null reference fits whatever class was requested.
  if (id == kNullTag) return nullptr;
  const auto* entry = table_->Find(id);
  if (!entry)
    Fail(CArchiveException::badIndex, "object id " + std::to_string(id) + " not assigned yet");
  if (!entry->object)
    Fail(CArchiveException::badIndex,
         "id " + std::to_string(id) + " names a class record, not an object");
  if (requested && !entry->object->IsKindOf(requested))
    Fail(CArchiveException::badClass, "object " + std::to_string(id) + " of class " +
                                          Quoted(entry->cls->className) + " where " +
                                          Quoted(requested->className) + " is required");
  return entry->object;
}

ArchiveLoadTable::Entry CArchive::LookUpClass(std::uint64_t id) const {
  const auto* entry = table_->Find(id);
  if (!entry)
    Fail(CArchiveException::badIndex, "class id " + std::to_string(id) + " not assigned yet");
  if (entry->object)
    Fail(CArchiveException::badIndex,
         "id " + std::to_string(id) + " names an object, not a class record");
  return *entry;
}

ArchiveLoadTable::Entry CArchive::ReadClassRecord() {
  std::uint16_t schema = 0;
  std::uint16_t length = 0;
  *this >> schema >> length;
  // Limits the allocation below to 63 bytes.
  if (length >= kMaxClassNameLength)
    Fail(CArchiveException::badClass, "class name of " + std::to_string(length) + " bytes");
  std::string name(length, '\0');
  ReadBytes(name.data(), length);
  const CRuntimeClass* cls = CRuntimeClass::FromName(name);
  if (!cls) Fail(CArchiveException::badClass, "unknown class \"" + Printable(name) + "\"");
  // A versionable class may be stored with another schema; its Serialize can ask for the stored
  // number through GetObjectSchema.
  if (schema != cls->StoredSchema() && !cls->IsVersionable())
    Fail(CArchiveException::badSchema, "class " + Quoted(cls->className) + " stored with schema " +
                                           std::to_string(schema) + ", expected " +
                                           std::to_string(cls->StoredSchema()));
  // The record takes its id before the object that follows it. In a fresh load the first class is
  // id 1 and its first object id 2.
  table_->AddClass(*cls, schema);
  return {cls, nullptr, schema, 0, false};
}

CObject* CArchive::ReadNewObject(const ArchiveLoadTable::Entry& cls) {
  // Nested objects recurse through Serialize, so without a limit a deeply nested file could
  // exhaust the stack.
  if (depth_ >= maxDepth_)
    Fail(CArchiveException::genericException,
         "objects nested deeper than " + std::to_string(maxDepth_));
  std::unique_ptr<CObject> created(cls.cls->create());
  CObject* object = created.get();
  // Registered before its fields are read, so that they can refer back to the object and so that
  // the table frees it if Serialize throws.
  const std::uint32_t id = table_->AddObject(std::move(created));
  {
    Restore<int> depth(depth_, depth_ + 1);
    // A nested object sets its own schema; the outer object's value is back when that read ends.
    Restore<std::int32_t> schema(objectSchema_, cls.schema);
    object->Serialize(*this);
  }
  // From here on the object can be adopted, but can no longer adopt others that the table created.
  table_->FinishReading(id);
  return object;
}

std::int32_t CArchive::GetObjectSchema() {
  const std::int32_t schema = objectSchema_;
  // The schema can be taken once per object; a second call gets -1.
  objectSchema_ = -1;
  return schema;
}

void CArchive::FailWrongType(const CObject& object) const {
  Fail(CArchiveException::badClass, "object of class " +
                                        Quoted(object.GetRuntimeClass()->className) +
                                        " does not fit this field");
}

void CArchive::Adopt(CObject* owner, CObject* child) {
  RequireLoading();
  // The table forgot its objects when the load finished, so there is no ownership left to record.
  if (finished_) return;
  using Error = ArchiveLoadTable::AdoptError;
  // The failing cases need no break because Fail throws.
  switch (table_->Adopt(owner, child)) {
    case Error::none:
      return;
    case Error::childStillReading:
      Fail(CArchiveException::genericException,
           "an object is kept while its own fields are being read");
    case Error::childOwnedAlready:
      Fail(CArchiveException::genericException, "an object is kept by two owners");
    case Error::ownerNotReading:
      Fail(CArchiveException::genericException,
           "an object adopted by an owner that was read already");
  }
}

std::vector<std::unique_ptr<CObject>> CArchive::FinishLoad() {
  RequireLoading();
  // From now on ReadObject refuses to run and Adopt does nothing, but plain bytes and counts can
  // still be read.
  finished_ = true;
  return table_->Release();
}

}  // namespace quillon::platform
