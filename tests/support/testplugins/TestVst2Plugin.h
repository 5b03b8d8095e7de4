#pragma once
// What tests need to know of the small VST 2 test plug-in (TestVst2Plugin.cpp), a stereo gain
// built on our AudioEffectX: its parameter indexes, its unique id and its statistics query.
//
// Behaviour: 2 inputs, 2 outputs, 3 parameters, 2 programs, programs as chunks, an editor.
// - Output = input x 2 x "Gain"; every note-on in the block's events adds velocity / 127 to
//   output 0 at its delta frame; the block's events are then echoed to the host unchanged.
// - "Throw" at 0.5 or more makes process and processReplacing write 1.0 and then throw.
// - Bad parameter or program indexes reach std::vector::at, which throws.
// - The factory answers null for host version 0 and throws for a negative version.
// - Program 1 sets "Gain" to 0.25 through setParameterAutomated and calls updateDisplay.
// - Chunks: 'QTB1' (bank) or 'QTP1' (program) and the three parameter values as floats, 16 bytes.

#include <cstdint>

namespace quillon::test::testplugin {

inline constexpr std::int32_t kUniqueId = 0x516E5431;  // 'QnT1'

enum Param : std::int32_t { kGain = 0, kLongName = 1, kThrow = 2, kNumParams = 3 };

// effVendorSpecific with index kStatsIndex and one of Stat as value answers that statistic.
inline constexpr std::int32_t kStatsIndex = 0x73746174;  // 'stat'

enum Stat : std::intptr_t {
  kMidiEventsReceived,
  kSysexEventsReceived,
  kTempoMilli,  // the last block's host tempo x 1000; -1 when the host gave no time info
  kSampleRate,
  kBlockSize,
  kResumes,
  kSuspends,
  kIdleCalls,
};

}  // namespace quillon::test::testplugin
