/*
 * Finds a resource block by working backwards from the end of a file or a span of memory: trailer
 * first, then the table it points to, then the entries' ranges. Both kinds of input sit behind one
 * Source, so the same checks run over either. The constructor does all the parsing and settles the
 * status; Find and Read only use its result. Each check relies on the ones before it, so their
 * order matters.
 */
#include "platform/files/ResourceBlock.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <tuple>

#include "platform/files/Files.h"
#include "platform/files/LittleEndian.h"
#include "platform/files/ModulePath.h"
#include "platform/os/SystemError.h"

namespace quillon::platform {

class ResourceReader::Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t Size() const = 0;
  // Exactly `count` bytes at `offset`, or false.
  virtual bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) const = 0;
  // Why the source cannot be used at all; empty when it can.
  virtual std::string OpenError() const { return {}; }
};

namespace {

class MemorySource final : public ResourceReader::Source {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) const override {
    // Written as a subtraction because offset + count could wrap. With 10 bytes, offset 8 and
    // count 3, 3 > 2 refuses the read.
    if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
    // An empty span may have a null data pointer, which memcpy must not get even for zero bytes.
    if (count) std::memcpy(out, bytes_.data() + offset, count);
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

class FileSource final : public ResourceReader::Source {
 public:
  explicit FileSource(const std::filesystem::path& file) {
    if (file_.Open(file, FileMode::read)) return;
    // Taken before status() below, whose own system calls could change the last error.
    const std::string why = LastSystemErrorText();
    std::error_code error;
    const auto type = std::filesystem::status(file, error).type();
    // A missing file, or one whose type cannot be found out, keeps the system's text; a folder,
    // for instance, is reported as not a regular file.
    error_ = type == std::filesystem::file_type::regular ||
                     type == std::filesystem::file_type::not_found ||
                     type == std::filesystem::file_type::none
                 ? "cannot open: " + why
                 : "not a regular file";
  }

  std::uint64_t Size() const override {
    // A negative size would become a huge unsigned one; as 0 it is simply too short for a trailer.
    return static_cast<std::uint64_t>(std::max<std::int64_t>(file_.Size(), 0));
  }
  std::string OpenError() const override { return error_; }
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) const override {
    const auto wanted = static_cast<std::int64_t>(count);
    // A short read counts as a failure, so callers never see a half-filled buffer as good.
    return file_.ReadAt(static_cast<std::int64_t>(offset), out, wanted) == wanted;
  }

 private:
  File file_;
  std::string error_;
};

ResourceReader::Trailer DecodeTrailer(const std::uint8_t* p) {
  return {LoadLittleEndian<std::uint64_t>(p), LoadLittleEndian<std::uint64_t>(p + 8),
          LoadLittleEndian<std::uint32_t>(p + 16), LoadLittleEndian<std::uint32_t>(p + 20)};
}

// False when the type field has no terminating NUL.
bool DecodeRecord(const std::uint8_t* p, ResourceEntry& entry) {
  const auto* type = reinterpret_cast<const char*>(p);
  const auto length =
      static_cast<std::size_t>(std::find(type, type + kResourceTypeSize, '\0') - type);
  // "ABC" and a NUL give length 3; find answers the end, 16, when no NUL is there.
  if (length == kResourceTypeSize) return false;
  entry.type.assign(type, length);
  entry.id = static_cast<std::int32_t>(LoadLittleEndian<std::uint32_t>(p + 16));
  entry.offset = LoadLittleEndian<std::uint64_t>(p + 24);
  entry.size = LoadLittleEndian<std::uint64_t>(p + 32);
  return true;
}

}  // namespace

ResourceReader::ResourceReader(std::unique_ptr<Source> source) : source_(std::move(source)) {
  imageSize_ = source_->Size();
  if (auto error = source_->OpenError(); !error.empty())
    Unreadable(std::move(error));
  else
    Parse();
}

// Defaulted here and not in the header because destroying the unique_ptr needs the complete
// Source.
ResourceReader::ResourceReader(ResourceReader&&) noexcept = default;
ResourceReader& ResourceReader::operator=(ResourceReader&&) noexcept = default;
ResourceReader::~ResourceReader() = default;

ResourceReader ResourceReader::FromFile(const std::filesystem::path& file) {
  ResourceReader reader(std::make_unique<FileSource>(file));
  // Covers open errors and damage alike, since parsing is already over by now.
  if (!reader.error_.empty()) reader.error_ = file.string() + ": " + reader.error_;
  return reader;
}

ResourceReader ResourceReader::FromMemory(std::span<const std::uint8_t> bytes) {
  return ResourceReader(std::make_unique<MemorySource>(bytes));
}

// Clears the entries because ReadTable may have decoded some before it met a bad one. Unreadable
// need not: its callers run before the table is filled.
bool ResourceReader::Damaged(std::string why) {
  status_ = Status::damaged;
  error_ = "damaged resource block: " + std::move(why);
  entries_.clear();
  return false;
}

bool ResourceReader::Unreadable(std::string why) {
  status_ = Status::unreadable;
  error_ = std::move(why);
  return false;
}

void ResourceReader::Parse() {
  const std::uint64_t size = source_->Size();
  std::uint8_t raw[kResourceTrailerSize];
  if (size < kResourceTrailerSize) return;  // too short to carry a block
  if (!source_->ReadAt(size - kResourceTrailerSize, raw, kResourceTrailerSize)) {
    Unreadable("cannot read the end of the file");
    return;
  }
  // Without the magic the status stays noBlock: an ordinary file is not a damaged one.
  if (std::memcmp(raw + 24, kResourceBlockMagic, sizeof kResourceBlockMagic) != 0) return;

  const Trailer trailer = DecodeTrailer(raw);
  // The trailer check must come first, as it ties the count ReadTable allocates by to the real
  // file size; the overlap check in turn needs entries already known to lie inside the block.
  if (CheckTrailer(trailer, size - kResourceTrailerSize) && ReadTable(trailer) &&
      CheckNoOverlaps()) {
    status_ = Status::ok;
    imageSize_ = trailer.start;
  }
}

// `tableEnd` is where the trailer begins. For a 1000-byte image, 60 entry bytes and 2 records,
// start is 1000, table 1060 and tableEnd 1140, and 1140 - 1060 = 2 x 40 holds.
bool ResourceReader::CheckTrailer(const Trailer& trailer, std::uint64_t tableEnd) {
  if (trailer.version != kResourceBlockVersion)
    return Damaged("unknown version " + std::to_string(trailer.version));
  // Also keeps the subtraction below from wrapping.
  if (trailer.table > tableEnd) return Damaged("table starts past the end of the file");
  // count < 2^32, so the product cannot overflow 64 bits.
  if (tableEnd - trailer.table != std::uint64_t{trailer.count} * kResourceRecordSize)
    return Damaged("entry count " + std::to_string(trailer.count) + " does not fit the table");
  if (trailer.start > trailer.table) return Damaged("block starts after its table");
  return true;
}

bool ResourceReader::ReadTable(const Trailer& trailer) {
  // The trailer check bounds this by the file size.
  std::vector<std::uint8_t> table(std::size_t{trailer.count} * kResourceRecordSize);
  if (!source_->ReadAt(trailer.table, table.data(), table.size()))
    return Unreadable("cannot read the resource table");
  entries_.resize(trailer.count);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    ResourceEntry& entry = entries_[i];
    if (!DecodeRecord(table.data() + i * kResourceRecordSize, entry))
      return Damaged("entry " + std::to_string(i) + " has an unterminated type");
    // The offset is tested first so that the subtraction cannot wrap. With the table at 1060, an
    // entry at 1050 may have 10 bytes but not 11; an empty one at 1060 itself passes.
    if (entry.offset < trailer.start || entry.offset > trailer.table ||
        entry.size > trailer.table - entry.offset)
      return Damaged("entry " + std::to_string(i) + " lies outside the block");
  }
  return true;
}

// Sorts indices, not the entries, so Entries() keeps table order and the message names table
// positions. Comparing neighbours is enough: when each ends no later than the next begins, no two
// further apart can overlap.
bool ResourceReader::CheckNoOverlaps() {
  std::vector<std::size_t> order(entries_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Empty entries first at a shared offset: they overlap nothing.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::tie(entries_[a].offset, entries_[a].size) <
           std::tie(entries_[b].offset, entries_[b].size);
  });
  for (std::size_t k = 1; k < order.size(); ++k) {
    const ResourceEntry& before = entries_[order[k - 1]];
    // The sum cannot wrap, as ReadTable keeps it within the table's offset. An entry at 1000 with
    // 40 bytes allows the next at 1040, not at 1039.
    if (before.offset + before.size > entries_[order[k]].offset)
      return Damaged("entries " + std::to_string(order[k - 1]) + " and " +
                     std::to_string(order[k]) + " overlap");
  }
  return true;
}

// The pointer leads into entries_, so it must not be used once the reader is gone.
const ResourceEntry* ResourceReader::Find(std::string_view type, std::int32_t id) const {
  for (const ResourceEntry& entry : entries_)
    if (entry.id == id && entry.type == type) return &entry;
  return nullptr;
}

std::optional<std::vector<std::uint8_t>> ResourceReader::Read(const ResourceEntry& entry) const {
  // Bounds the allocation by the source's size, whatever entry the caller hands in.
  if (status_ != Status::ok || entry.size > source_->Size()) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(entry.size));
  if (!source_->ReadAt(entry.offset, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

// Opens and parses the library file anew on each call.
ResourceReader OwnResources() { return ResourceReader::FromFile(OwnModulePath()); }

}  // namespace quillon::platform
