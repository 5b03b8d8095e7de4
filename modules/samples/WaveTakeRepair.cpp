#include "modules/samples/WaveTakeRepair.h"

#include <algorithm>
#include <array>

#include "modules/samples/WaveFileHeader.h"
#include "platform/files/LittleEndian.h"

namespace quillon {

bool RepairWaveTake(platform::LeftoverFile& file) {
  std::array<std::uint8_t, kWaveHeaderBytes> header{};
  if (file.ReadAt(0, header.data(), kWaveHeaderBytes) != kWaveHeaderBytes) return false;
  const auto channels = platform::LoadLittleEndian<std::uint16_t>(header.data() + 22);
  const auto rate = platform::LoadLittleEndian<std::uint32_t>(header.data() + 24);
  const auto bits = platform::LoadLittleEndian<std::uint16_t>(header.data() + 34);
  if ((channels != 1 && channels != 2) || (bits != 16 && bits != 32) ||
      header != WaveFileHeader(channels, bits, static_cast<float>(rate), 0))
    return false;
  const std::int64_t frameBytes = channels * bits / 8;
  const std::int64_t frames =
      std::min(file.Size() - kWaveHeaderBytes, kLargestWaveData) / frameBytes;
  if (frames <= 0) return false;
  const auto whole = WaveFileHeader(channels, bits, static_cast<float>(rate), frames);
  return file.WriteAt(0, whole.data(), kWaveHeaderBytes) &&
         file.Truncate(kWaveHeaderBytes + frames * frameBytes);
}

}  // namespace quillon
