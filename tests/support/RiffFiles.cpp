/*
 * Builds RIFF files in memory from the inside out. Payloads are written little-endian and wrapped
 * by Chunk; List and Riff join finished chunks behind a four-character type and wrap the result as
 * a chunk again. WavFile puts these together into a whole file.
 */
#include "tests/support/RiffFiles.h"

#include <cstring>

#include "platform/files/LittleEndian.h"

namespace quillon::test {
namespace {
using platform::AppendLittleEndian;

// Always writes four bytes: a shorter id is padded with spaces ("fmt" becomes "fmt "), a longer
// one is cut.
void AppendId(RiffBytes& out, std::string_view id) {
  for (std::size_t i = 0; i < 4; ++i)
    out.push_back(static_cast<std::uint8_t>(i < id.size() ? id[i] : ' '));
}

// The type becomes part of the body, so its four bytes count in the size that Chunk writes.
RiffBytes Joined(std::string_view type, std::initializer_list<RiffBytes> chunks) {
  RiffBytes body;
  AppendId(body, type);
  for (const RiffBytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  return body;
}
}  // namespace

// `declared` replaces only the size field, which lets a test make a size that lies; the payload
// and its padding still follow the real length.
RiffBytes Chunk(std::string_view id, const RiffBytes& payload,
                std::optional<std::uint32_t> declared) {
  RiffBytes out;
  AppendId(out, id);
  AppendLittleEndian<std::uint32_t>(out,
                                    declared.value_or(static_cast<std::uint32_t>(payload.size())));
  out.insert(out.end(), payload.begin(), payload.end());
  // The pad byte keeps the next chunk on an even offset and is not counted: a 5-byte payload
  // declares 5 but takes 8 + 5 + 1 = 14 bytes.
  if (payload.size() % 2) out.push_back(0);
  return out;
}

RiffBytes List(std::string_view type, std::initializer_list<RiffBytes> chunks) {
  return Chunk("LIST", Joined(type, chunks));
}

RiffBytes Riff(std::string_view form, std::initializer_list<RiffBytes> chunks,
               std::optional<std::uint32_t> declared) {
  return Chunk("RIFF", Joined(form, chunks), declared);
}

RiffBytes FmtChunk(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                   std::uint16_t bits) {
  RiffBytes f;
  AppendLittleEndian<std::uint16_t>(f, tag);
  AppendLittleEndian<std::uint16_t>(f, channels);
  AppendLittleEndian<std::uint32_t>(f, rate);
  // Bytes per second, then bytes per frame: 44100 Hz, 2 channels and 16 bits give 176400 and 4.
  AppendLittleEndian<std::uint32_t>(f, rate * channels * bits / 8);
  AppendLittleEndian<std::uint16_t>(f, static_cast<std::uint16_t>(channels * bits / 8));
  AppendLittleEndian<std::uint16_t>(f, bits);
  return Chunk("fmt ", f);
}

RiffBytes SmplChunk(std::uint32_t start, std::uint32_t end) {
  // The fixed part is 36 bytes, with the loop count at offset 28; the six fields appended below
  // form the 24-byte loop record, 60 bytes in all.
  RiffBytes s(36, 0);
  s[28] = 1;                                // one loop
  AppendLittleEndian<std::uint32_t>(s, 0);  // cue id
  AppendLittleEndian<std::uint32_t>(s, 0);  // type: forward
  AppendLittleEndian<std::uint32_t>(s, start);
  AppendLittleEndian<std::uint32_t>(s, end);
  AppendLittleEndian<std::uint32_t>(s, 0);
  AppendLittleEndian<std::uint32_t>(s, 0);
  return Chunk("smpl", s);
}

RiffBytes Pcm16(const std::vector<std::int16_t>& samples) {
  RiffBytes out;
  for (const std::int16_t s : samples)
    AppendLittleEndian<std::uint16_t>(out, static_cast<std::uint16_t>(s));
  return out;
}

RiffBytes Float32(const std::vector<float>& samples) {
  RiffBytes out;
  for (const float s : samples) {
    std::uint32_t bits;
    // Copies the bit pattern instead of converting the value: 1.0f is written as 00 00 80 3F.
    std::memcpy(&bits, &s, 4);
    AppendLittleEndian<std::uint32_t>(out, bits);
  }
  return out;
}

// Nothing checks `data` against the tag, channels or bits, so the caller passes bytes already in
// that format, such as those from Pcm16 or Float32.
RiffBytes WavFile(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                  const RiffBytes& data,
                  std::optional<std::pair<std::uint32_t, std::uint32_t>> loop) {
  if (loop)
    return Riff("WAVE", {FmtChunk(tag, channels, rate, bits), Chunk("data", data),
                         SmplChunk(loop->first, loop->second)});
  return Riff("WAVE", {FmtChunk(tag, channels, rate, bits), Chunk("data", data)});
}

}  // namespace quillon::test
