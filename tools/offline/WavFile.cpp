#include "tools/offline/WavFile.h"

#include <cstring>
#include <fstream>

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
  Put32(out, 36 + dataBytes);
  Put(out, "WAVE", 4);
  Put(out, "fmt ", 4);
  Put32(out, 16);
  Put16(out, kFormatFloat);
  Put16(out, channels);
  Put32(out, rate);
  Put32(out, rate * channels * sizeof(float));
  Put16(out, static_cast<std::uint16_t>(channels * sizeof(float)));
  Put16(out, 32);
  Put(out, "data", 4);
  Put32(out, dataBytes);
  for (float s : wav.samples) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &s, sizeof bits);
    Put32(out, bits);
  }
  return out;
}

bool WriteWav(const std::filesystem::path& path, const WavData& wav, std::string& error) {
  const std::vector<std::uint8_t> bytes = WavBytes(wav);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file)
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace quillon::tools
