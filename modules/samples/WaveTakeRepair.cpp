#include "modules/samples/WaveTakeRepair.h"

#include <algorithm>
#include <array>

#include "modules/samples/WaveFileHeader.h"
#include "platform/files/LittleEndian.h"

namespace quillon {

bool RepairWaveTake(platform::LeftoverFile& file, std::int32_t channels, std::int32_t bits,
                    float sampleRate) {
  std::array<std::uint8_t, kWaveHeaderBytes> header{};
  if (file.ReadAt(0, header.data(), kWaveHeaderBytes) != kWaveHeaderBytes) return false;
  if (header != decltype(header){}) {
    channels = platform::LoadLittleEndian<std::uint16_t>(header.data() + 22);
    bits = platform::LoadLittleEndian<std::uint16_t>(header.data() + 34);
    sampleRate = static_cast<float>(platform::LoadLittleEndian<std::uint32_t>(header.data() + 24));
    if ((channels != 1 && channels != 2) || (bits != 16 && bits != 32) ||
        header != WaveFileHeader(channels, bits, sampleRate, 0))
      return false;
  } else if ((channels != 1 && channels != 2) || (bits != 16 && bits != 32)) {
    return false;
  }
  const std::int64_t frameBytes = channels * bits / 8;
  const std::int64_t frames =
      std::min(file.Size() - kWaveHeaderBytes, kLargestWaveData) / frameBytes;
  if (frames <= 0) return false;
  const auto whole = WaveFileHeader(channels, bits, sampleRate, frames);
  return file.WriteAt(0, whole.data(), kWaveHeaderBytes) &&
         file.Truncate(kWaveHeaderBytes + frames * frameBytes);
}

}  // namespace quillon
