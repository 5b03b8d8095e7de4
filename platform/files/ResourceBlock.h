#pragma once
// Resources carried by a library file: a block appended after the last byte of the ELF image
// (the loader ignores it), found through a fixed trailer at the very end of the file. A file
// without the trailer has no resources.
//
// Byte format, every integer little-endian, every offset counted from the start of the file:
//   [image][entry bytes ...][table: count x 40-byte records][trailer: 32 bytes]
//   record:  type   16 bytes  text, NUL-padded, at least one NUL (so at most 15 bytes long)
//            id     int32
//            flags  uint32    0, reserved
//            offset uint64    where the entry's bytes start
//            size   uint64    how many bytes it has
//   trailer: start  uint64    first byte of the block (= length of the image before it)
//            table  uint64    first byte of the table
//            count  uint32    number of records
//            version uint32   kResourceBlockVersion
//            magic  8 bytes   "QNRESBLK"
// A valid block has its table directly before the trailer, start <= table, and every entry's
// bytes inside [start, table) without overlapping another entry. The reader checks all of it
// before trusting a number, so a damaged or lying block is reported, never read past or
// allocated from.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::platform {

inline constexpr char kResourceBlockMagic[8] = {'Q', 'N', 'R', 'E', 'S', 'B', 'L', 'K'};
inline constexpr std::uint32_t kResourceBlockVersion = 1;
inline constexpr std::size_t kResourceTrailerSize = 32;
inline constexpr std::size_t kResourceRecordSize = 40;
inline constexpr std::size_t kResourceTypeSize = 16;

struct ResourceEntry {
  std::string type;
  std::int32_t id = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// Reads the resource table of a file or of bytes in memory. One thread at a time; a reader over
// a file keeps it open until destroyed.
class ResourceReader {
 public:
  enum class Status {
    ok,          // a valid block (possibly with no entries)
    noBlock,     // no trailer: the file has no resources
    damaged,     // a trailer whose numbers do not hold; Error() says which
    unreadable,  // the file could not be opened or read; Error() says why
  };

  static ResourceReader FromFile(const std::filesystem::path& file);
  // `bytes` must outlive the reader.
  static ResourceReader FromMemory(std::span<const std::uint8_t> bytes);

  ResourceReader(ResourceReader&&) noexcept;
  ResourceReader& operator=(ResourceReader&&) noexcept;
  ~ResourceReader();

  Status GetStatus() const { return status_; }
  const std::string& Error() const { return error_; }
  // Length of the image before the block: the whole size when there is no valid block.
  std::uint64_t ImageSize() const { return imageSize_; }
  // In table order; empty unless the status is ok.
  const std::vector<ResourceEntry>& Entries() const { return entries_; }

  // The first entry with exactly this type text and id, or null.
  const ResourceEntry* Find(std::string_view type, std::int32_t id) const;
  // The entry's bytes; nullopt when the file can no longer be read (it shrank, I/O error).
  std::optional<std::vector<std::uint8_t>> Read(const ResourceEntry& entry) const;

  // Details, public only so that helpers in the .cpp can name them.
  class Source;  // where the bytes come from: a file or memory
  struct Trailer {
    std::uint64_t start, table;
    std::uint32_t count, version;
  };

 private:
  explicit ResourceReader(std::unique_ptr<Source> source);
  void Parse();
  bool CheckTrailer(const Trailer& trailer, std::uint64_t tableEnd);
  bool ReadTable(const Trailer& trailer);
  bool CheckNoOverlaps();
  // Both answer false, for `return Damaged(...)`.
  bool Damaged(std::string why);
  bool Unreadable(std::string why);

  std::unique_ptr<Source> source_;
  Status status_ = Status::noBlock;
  std::string error_;
  std::uint64_t imageSize_ = 0;
  std::vector<ResourceEntry> entries_;
};

// The resources of the library file this code is linked into (OwnModulePath).
ResourceReader OwnResources();

}  // namespace quillon::platform
