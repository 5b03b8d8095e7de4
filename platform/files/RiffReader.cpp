/*
 * Walks the chunks of a RIFF form from front to back and copies out those that match a caller's
 * description. Opening sets the source length, and ReadHeader works out where the form ends.
 * ReadChunks then steps from header to header, with a fixed stack of open lists in place of
 * recursion. Every byte comes through ReadAt, which hides whether the source is memory or disk.
 * The walk closes the source when it ends, so a second call without a new open fails.
 */
#include "platform/files/RiffReader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/files/LittleEndian.h"

namespace quillon::platform {
namespace {
constexpr std::uint32_t kRiff = RiffId("RIFF");
constexpr std::uint32_t kList = RiffId("LIST");
constexpr std::int64_t kHeaderBytes = 8;
}  // namespace

bool RiffReader::OpenFile(const std::filesystem::path& path, std::uint32_t& formType) {
  formType = 0;
  if (!file_.Open(path, FileMode::read)) return true;
  open_ = true;
  // A negative size becomes length 0, which makes the header read come up short and the open fail.
  length_ = std::max<std::int64_t>(file_.Size(), 0);
  return ReadHeader(formType);
}

bool RiffReader::OpenMemory(std::span<const std::uint8_t> bytes, std::uint32_t& formType) {
  formType = 0;
  memory_ = bytes;
  open_ = true;
  length_ = static_cast<std::int64_t>(bytes.size());
  return ReadHeader(formType);
}

bool RiffReader::ReadHeader(std::uint32_t& formType) {
  formType = 0;
  std::array<std::uint8_t, 12> header{};
  if (!open_ || ReadAt(0, header.data(), 12) != 12) return true;
  if (LoadLittleEndian<std::uint32_t>(header.data()) != kRiff) return true;
  const std::int64_t size = LoadLittleEndian<std::uint32_t>(header.data() + 4);
  if (size < 4) return true;
  // The end is cut to the source: a size of 1000 in a 500-byte file gives 500, a size of 100 gives
  // 108.
  form_ = {LoadLittleEndian<std::uint32_t>(header.data() + 8),
           kHeaderBytes + std::min(size, length_ - kHeaderBytes)};
  formType = form_.type;
  return false;
}

std::int64_t RiffReader::ReadAt(std::int64_t offset, void* data, std::int64_t count) {
  if (offset < 0 || offset >= length_ || count <= 0) return 0;
  count = std::min(count, length_ - offset);
  if (!file_.IsOpen()) {
    std::memcpy(data, memory_.data() + offset, static_cast<std::size_t>(count));
    return count;
  }
  // Large reads go past the window and leave its contents valid.
  if (count > kWindowBytes) return file_.ReadAt(offset, data, count);
  // Small reads (chunk headers above all) come from a window read ahead: a file of many small
  // chunks costs one read a window, not one a chunk.
  if (offset < windowStart_ || offset + count > windowStart_ + windowBytes_) {
    if (window_.empty()) window_.resize(kWindowBytes);
    windowStart_ = offset;
    // A failed read counts as an empty window, so the clamp below yields 0 bytes.
    windowBytes_ = std::max<std::int64_t>(
        file_.ReadAt(offset, window_.data(), std::min(kWindowBytes, length_ - offset)), 0);
  }
  count = std::clamp<std::int64_t>(windowStart_ + windowBytes_ - offset, 0, count);
  std::memcpy(data, window_.data() + (offset - windowStart_), static_cast<std::size_t>(count));
  return count;
}

const RiffChunkSpec* RiffReader::Find(std::uint32_t enclosing, std::uint32_t id) const {
  // Newest first: a later description of the same chunk hides an earlier one.
  for (auto it = wanted_.rbegin(); it != wanted_.rend(); ++it)
    if (it->enclosingType == enclosing && it->chunkId == id) return &*it;
  return nullptr;
}

bool RiffReader::ReadChunks() {
  if (!open_) return true;
  struct Level {
    Entered entered;
    std::int64_t next;  // where the walk goes on once the list is done
  };
  std::array<Level, kStackEntries> stack{};
  std::int32_t depth = 0;
  stack[0] = {form_, form_.end};
  std::int64_t offset = kHeaderBytes + 4;
  bool failed = false;
  for (;;) {
    const Entered& parent = stack[depth].entered;
    std::array<std::uint8_t, kHeaderBytes> header{};
    // Too few bytes for a header ends this level: a list resumes its parent at `next`, and the
    // form ends the walk.
    if (offset + kHeaderBytes > parent.end ||
        ReadAt(offset, header.data(), kHeaderBytes) != kHeaderBytes) {
      if (depth == 0) break;
      offset = stack[depth--].next;
      continue;
    }
    const std::uint32_t id = LoadLittleEndian<std::uint32_t>(header.data());
    const std::int64_t declared = LoadLittleEndian<std::uint32_t>(header.data() + 4);
    const std::int64_t dataStart = offset + kHeaderBytes;
    // What the parent really holds of it; a chunk claiming more ends its parent.
    const std::int64_t size = std::min(declared, parent.end - dataStart);
    // Odd sizes carry a pad byte: 5 bytes declared with data at 20 puts the next chunk at 26. A
    // cut chunk jumps to the parent's end instead.
    const std::int64_t next = size < declared ? parent.end : dataStart + declared + (declared & 1);
    // Set before the cases below, so that each `continue` moves on to the following chunk.
    offset = next;
    if (id == kList) {
      if (size < 4) continue;
      if (depth == kMaxListDepth) {
        failed = true;
        break;
      }
      std::array<std::uint8_t, 4> type{};
      if (ReadAt(dataStart, type.data(), 4) != 4) break;
      stack[++depth] = {{LoadLittleEndian<std::uint32_t>(type.data()), dataStart + size}, next};
      offset = dataStart + 4;
      continue;
    }
    const RiffChunkSpec* wanted = Find(parent.type, id);
    if (!wanted) continue;
    if (wanted->buffer) {
      wanted->buffer->assign(static_cast<std::size_t>(size), 0);
      // An empty chunk passes, 0 bytes asked and 0 read, and still sets its count and position.
      if (ReadAt(dataStart, wanted->buffer->data(), size) != size) {
        wanted->buffer->clear();  // read short: as if the chunk were not there
        continue;
      }
    }
    // A partial last element is dropped: 10 bytes of size 4 count as 2. An element size of 0 is
    // taken as 1.
    if (wanted->count)
      *wanted->count =
          static_cast<std::uint32_t>(size / std::max<std::uint32_t>(wanted->elementSize, 1));
    if (wanted->position) *wanted->position = dataStart;
  }
  // Also reached when nesting is too deep; slots filled before that keep their values.
  file_.Close();
  memory_ = {};
  open_ = false;
  windowStart_ = windowBytes_ = 0;
  return failed;
}

}  // namespace quillon::platform
