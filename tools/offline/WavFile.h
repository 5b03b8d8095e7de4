#pragma once
// A WAV file of 32-bit float samples (format 3), interleaved, as the offline host writes it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillon::tools {

struct WavData {
  std::int32_t channels = 0;
  std::int32_t sampleRate = 0;
  std::vector<float> samples;  // interleaved, frames x channels
  std::int64_t Frames() const {
    return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0;
  }
};

// Written beside `path` and renamed over it whole: false with a reason when it cannot be, and then
// a file there stays as it was and nothing is left beside it.
bool WriteWav(const std::filesystem::path& path, const WavData& wav, std::string& error);
// The file's bytes (header and data), as WriteWav writes them.
std::vector<std::uint8_t> WavBytes(const WavData& wav);

}  // namespace quillon::tools
