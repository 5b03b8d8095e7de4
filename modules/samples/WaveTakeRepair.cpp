#include "modules/samples/WaveTakeRepair.h"

#include <algorithm>
#include <array>

#include "modules/samples/WaveFileHeader.h"
#include "platform/files/LittleEndian.h"

namespace quillon {

platform::LeftoverRepair RepairWaveTake(platform::File& file) {
  using platform::LeftoverRepair;
  std::array<std::uint8_t, kWaveHeaderBytes> header{};
  if (file.ReadAt(0, header.data(), kWaveHeaderBytes) != kWaveHeaderBytes)
    return LeftoverRepair::notOurs;
  const std::int32_t channels = platform::LoadLittleEndian<std::uint16_t>(header.data() + 22);
  const std::int32_t bits = platform::LoadLittleEndian<std::uint16_t>(header.data() + 34);
  const auto rate =
      static_cast<float>(platform::LoadLittleEndian<std::uint32_t>(header.data() + 24));
  if ((channels != 1 && channels != 2) || (bits != 16 && bits != 32))
    return LeftoverRepair::notOurs;
  const std::int64_t frameBytes = channels * bits / 8;
  const std::int64_t dataBytes = file.Size() - kWaveHeaderBytes;
  // Finished, its header in, but not yet named: whole as it is when the header counts the file.
  if (header != WaveFileHeader(channels, bits, rate, 0)) {
    return file.IsMarkedWhole() && dataBytes % frameBytes == 0 &&
                   header == WaveFileHeader(channels, bits, rate, dataBytes / frameBytes)
               ? LeftoverRepair::whole
               : LeftoverRepair::notOurs;
  }
  const std::int64_t frames = std::min(dataBytes, kLargestWaveData) / frameBytes;
  if (frames <= 0) return LeftoverRepair::empty;
  // A crash from here on leaves a file the next recovery knows, whichever header it holds; a file
  // that cannot take the mark is left as it is for a later start.
  if (!file.MarkWhole()) return LeftoverRepair::notOurs;
  const auto whole = WaveFileHeader(channels, bits, rate, frames);
  return file.Truncate(kWaveHeaderBytes + frames * frameBytes) &&
                 file.WriteAt(0, whole.data(), kWaveHeaderBytes)
             ? LeftoverRepair::whole
             : LeftoverRepair::notOurs;
}

}  // namespace quillon
