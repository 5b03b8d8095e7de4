#pragma once
// The host controls: 25 named values that a pin receives from its enclosing structure or from the
// host instead of from a wire. A pin names one; the name becomes an id once. Read-only tables,
// any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

enum HostControlId : std::int32_t {
  kHcPatchCommands = 0,
  kHcMidiChannelIn = 1,
  kHcProgramNamesList = 2,
  kHcProgram = 3,
  kHcProgramName = 4,
  kHcVoiceTrigger = 5,
  kHcVoiceGate = 6,
  kHcVoicePitch = 7,
  kHcVoiceVelocityKeyOn = 8,
  kHcVoiceVelocityKeyOff = 9,
  kHcVoiceAftertouch = 10,
  kHcVoiceVirtualVoiceId = 11,
  kHcVoiceActive = 12,
  kHcPlaceholder = 13,
  kHcVoiceAllocationMode = 14,
  kHcBender = 15,
  kHcHoldPedal = 16,
  kHcChannelPressure = 17,
  kHcTimeBpm = 18,
  kHcTimeSongPosition = 19,
  kHcTimeTransportPlaying = 20,
  kHcPolyphony = 21,
  kHcReserveVoices = 22,
  kHcOversamplingRate = 23,
  kHcOversamplingFilter = 24,
  kHostControlCount = 25,
};

// The id of the entry whose name equals the text exactly; -1 for an empty or unknown name.
std::int32_t LookupHostControl(std::u16string_view name);
// The entry's name; empty outside 0..24.
std::u16string HostControlName(std::int32_t id);
// The entry's datatype code; -1 outside 0..24.
std::int32_t HostControlDatatype(std::int32_t id);
// The entry's default automation code ((type << 24) | number); -1 for none and outside 0..24.
std::int32_t HostControlAutomation(std::int32_t id);
// Settings of a structure rather than values of the program: 14, 21, 22, 23 and 24.
bool IsContainerSettingHostControl(std::int32_t id);

}  // namespace quillon
