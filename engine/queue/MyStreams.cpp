/*
 * Encodes and decodes wide text and blobs as a count followed by raw data, using only the virtual
 * Write, Read and Remaining.
 */
#include "engine/queue/MyStreams.h"

#include <algorithm>
#include <vector>

namespace quillon {

void my_output_stream::WriteWstring(const std::u16string& text) {
  const auto count = static_cast<std::int32_t>(text.size());
  *this << count;
  Write(text.data(), count * 2);
}

void my_output_stream::WriteBlob(const MpBlob& blob) {
  *this << blob.GetSize();
  Write(blob.GetData(), blob.GetSize());
}

void my_input_stream::Skip(std::int32_t count) {
  std::uint8_t scratch[64];
  // The limit is taken once, before the reads lower Remaining(); a negative count skips nothing.
  for (std::int32_t left = std::min(count, Remaining()); left > 0;) {
    const std::int32_t n = std::min<std::int32_t>(left, sizeof scratch);
    Read(scratch, n);
    left -= n;
  }
}

void my_input_stream::ReadWstring(std::u16string& text) {
  std::int32_t count = 0;
  *this >> count;
  // Halving what remains, rather than doubling an unchecked count, avoids overflow. With 11 bytes
  // left, at most 5 units pass.
  if (count < 0 || count > Remaining() / 2) {
    text.clear();
    SkipRest();
    return;
  }
  text.resize(static_cast<std::size_t>(count));
  Read(text.data(), count * 2);
}

void my_input_stream::ReadBlob(MpBlob& blob) {
  std::int32_t size = 0;
  *this >> size;
  if (size < 0 || size > Remaining()) {
    blob.Assign(nullptr, 0);
    SkipRest();
    return;
  }
  // The bytes are gathered here first because Assign takes the whole content at once.
  std::vector<std::uint8_t> temp(static_cast<std::size_t>(size));
  Read(temp.data(), size);
  blob.Assign(temp.data(), size);
}

}  // namespace quillon
