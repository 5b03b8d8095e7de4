#pragma once
// The host's time info record (88 bytes, the VST 2 layout on 64-bit systems) and the clients the
// audio master hands it to every block.

#include <cstddef>
#include <cstdint>

namespace quillon {

struct HostTimeInfo {
  double samplePos = 0;
  double sampleRate = 0;
  double nanoSeconds = 0;
  double ppqPos = 0;
  double tempo = 0;
  double barStartPos = 0;
  double cycleStartPos = 0;
  double cycleEndPos = 0;
  std::int32_t timeSigNumerator = 0;
  std::int32_t timeSigDenominator = 0;
  std::int32_t smpteOffset = 0;
  std::int32_t smpteFrameRate = 0;
  std::int32_t samplesToNextClock = 0;
  std::int32_t flags = 0;
};

static_assert(sizeof(HostTimeInfo) == 88);
static_assert(offsetof(HostTimeInfo, ppqPos) == 24);
static_assert(offsetof(HostTimeInfo, tempo) == 32);
static_assert(offsetof(HostTimeInfo, barStartPos) == 40);
static_assert(offsetof(HostTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(HostTimeInfo, samplesToNextClock) == 80);
static_assert(offsetof(HostTimeInfo, flags) == 84);

// Flag bits and filter bits of the record.
inline constexpr std::int32_t kTimeTransportPlaying = 0x2;
inline constexpr std::int32_t kTimePpqPosValid = 0x200;
inline constexpr std::int32_t kTimeBarsValid = 0x800;

// A module that wants the host's time info every block (the patch automator). Audio thread.
class HostTimeInfoClient {
 public:
  virtual ~HostTimeInfoClient() = default;
  virtual void OnHostTimeInfo(const HostTimeInfo& info) = 0;
};

}  // namespace quillon
