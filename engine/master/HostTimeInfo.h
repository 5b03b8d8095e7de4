#pragma once
// The host's time info record as the engine sees it (the VST 2 record, 88 bytes) and the clients
// the audio master hands it to every block.

#include <cstdint>

#include "platform/vst2/Records.h"

namespace quillon {

using HostTimeInfo = vst2::VstTimeInfo;

// Flag bits and filter bits of the record that the engine uses.
inline constexpr std::int32_t kTimeTransportPlaying = vst2::kVstTransportPlaying;
inline constexpr std::int32_t kTimePpqPosValid = vst2::kVstPpqPosValid;
inline constexpr std::int32_t kTimeBarsValid = vst2::kVstBarsValid;

// A module that wants the host's time info every block (the patch automator). Audio thread.
class HostTimeInfoClient {
 public:
  virtual ~HostTimeInfoClient() = default;
  virtual void OnHostTimeInfo(const HostTimeInfo& info) = 0;
};

}  // namespace quillon
