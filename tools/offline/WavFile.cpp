/*
 * Lays out a whole WAV file in memory, a 44-byte header and then the samples, and hands it to
 * ReplaceFile in one piece. Numbers are written byte by byte, lowest first, so the layout does not
 * depend on the machine's byte order.
 */
#include "tools/offline/WavFile.h"

#include <cstring>

#include "platform/files/ReplaceFile.h"

namespace quillon::tools {
namespace {

constexpr std::uint16_t kFormatFloat = 3;

void Put(std::vector<std::uint8_t>& out, const void* bytes, std::size_t size) {
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  out.insert(out.end(), b, b + size);
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

std::vector<std::uint8_t> WavBytes(const WavData& wav) {
  const auto dataBytes = static_cast<std::uint32_t>(wav.samples.size() * sizeof(float));
  const auto channels = static_cast<std::uint16_t>(wav.channels);
  const auto rate = static_cast<std::uint32_t>(wav.sampleRate);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  Put(out, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
  Put32(out, 36 + dataBytes);
  Put(out, "WAVE", 4);
  Put(out, "fmt ", 4);
  Put32(out, 16);
  Put16(out, kFormatFloat);
  Put16(out, channels);
  Put32(out, rate);
  // Bytes per second, then bytes per frame: 44100 Hz in stereo gives 352800 and 8.
  Put32(out, rate * channels * sizeof(float));
  Put16(out, static_cast<std::uint16_t>(channels * sizeof(float)));
  Put16(out, 32);
  Put(out, "data", 4);
  Put32(out, dataBytes);
  for (float s : wav.samples) {
    std::uint32_t bits = 0;
    // Copies the bit pattern without converting the value: 1.0f is 3F800000 and is stored as 00 00
    // 80 3F.
    std::memcpy(&bits, &s, sizeof bits);
    Put32(out, bits);
  }
  return out;
}

bool WriteWav(const std::filesystem::path& path, const WavData& wav, std::string& error) {
  // A render written over an earlier one keeps its permissions.
  std::error_code ignored;
  // The overload with an error code does not throw for a missing file; its type is then not
  // regular, and the mode falls back to 0644.
  const std::filesystem::file_status earlier = std::filesystem::status(path, ignored);
  const mode_t mode = earlier.type() == std::filesystem::file_type::regular
                          ? static_cast<mode_t>(earlier.permissions())
                          : 0644;
  const platform::ReplaceResult written = platform::ReplaceFile(path, WavBytes(wav), mode);
  if (!written) error = written.error;
  return static_cast<bool>(written);
}

}  // namespace quillon::tools
