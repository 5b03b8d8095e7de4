#pragma once
// Reads the chunks a caller asks for out of a RIFF file (the "RIFF" form, "LIST" lists, chunks)
// in one forward walk, from a disk file or from bytes in memory. The caller describes each wanted
// chunk by the form or list type that directly holds it and its id; the walk fills the slots the
// description names: the chunk's bytes, its element count and the position of its data.
//
// Sizes in the file are not trusted: a chunk that claims more than its parent (or the file) holds
// is cut at what is there, so no read and no buffer is larger than the bytes that exist; a chunk
// read short is treated as missing; lists nested deeper than kMaxListDepth refuse the file.
// A wanted chunk that occurs twice is read twice, the second filling the slots again.
//
// Calling order: OpenFile or OpenMemory (true = failure, as ReadHeader); AddChunk for each wanted
// chunk when the form type is the expected one; ReadChunks (true = failure). One reader, one
// file. Any thread but the audio thread for a disk file; the memory form touches no disk.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/Files.h"

namespace quillon::platform {

// Four characters in file order as one value ("WAVE").
constexpr std::uint32_t RiffId(std::string_view id) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(i < id.size() ? id[i] : ' '))
             << (8 * i);
  return value;
}

struct RiffChunkSpec {
  std::u16string displayName;       // kept for the caller; the walk never reads it
  std::uint32_t enclosingType = 0;  // form or list type directly holding the chunk
  std::uint32_t chunkId = 0;
  std::vector<std::uint8_t>* buffer = nullptr;  // receives the data; null: skipped
  std::uint32_t* count = nullptr;               // receives data size / element size
  std::uint32_t elementSize = 1;
  std::int64_t* position = nullptr;  // receives the offset of the data in the source
};

class RiffReader {
 public:
  // 30 entered chunks: the form and 29 lists below it.
  static constexpr std::int32_t kStackEntries = 30;
  static constexpr std::int32_t kMaxListDepth = kStackEntries - 1;

  void AddChunk(const RiffChunkSpec& wanted) { wanted_.push_back(wanted); }

  // Each sets `formType` to 0 first; true on failure (no source, or not a RIFF form).
  bool OpenFile(const std::filesystem::path& path, std::uint32_t& formType);
  // The bytes stay the caller's and must outlive the walk; positions are offsets in `bytes`.
  bool OpenMemory(std::span<const std::uint8_t> bytes, std::uint32_t& formType);
  bool ReadHeader(std::uint32_t& formType);
  // The walk; true on failure (nothing open, or lists nested too deep). Closes the source.
  bool ReadChunks();

 private:
  struct Entered {
    std::uint32_t type;
    std::int64_t end;  // offset after its (trusted part of its) data
  };
  // Bytes read at `offset` (fewer at the end of the source).
  std::int64_t ReadAt(std::int64_t offset, void* data, std::int64_t count);
  const RiffChunkSpec* Find(std::uint32_t enclosing, std::uint32_t id) const;

  static constexpr std::int64_t kWindowBytes = 64 * 1024;

  File file_;
  std::vector<std::uint8_t> window_;  // of the disk file, from windowStart_
  std::int64_t windowStart_ = 0, windowBytes_ = 0;
  std::span<const std::uint8_t> memory_;
  bool open_ = false;
  std::int64_t length_ = 0;
  std::vector<RiffChunkSpec> wanted_;
  Entered form_{};
};

}  // namespace quillon::platform
