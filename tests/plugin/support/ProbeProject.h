#pragma once
// The probe plug-in (quillon.so's libraries plus the "Parameter Probe" module of
// ParameterProbe.cpp) and a project for it: a top structure "Probe" whose probe module writes its
// "Level" (a published patch parameter, "Cutoff", 0..100, program p holding p / 4) to outer audio
// output 0, the host's tempo to output 1 and its transport to output 2, with a "QN Patch Automator" placed so that the host
// sees the project's programs. Test thread only.

#include <cstdint>
#include <vector>

namespace quillon::test {

inline constexpr std::int32_t kProbeLevel = 0;         // float in, patch parameter
inline constexpr std::int32_t kProbeTempo = 1;         // float in, host control "Time/BPM"
inline constexpr std::int32_t kProbeTransport = 2;     // bool in, "Time/TransportPlaying"
inline constexpr std::int32_t kProbeLevelOut = 3;      // audio out, Level / 100
inline constexpr std::int32_t kProbeTempoOut = 4;      // audio out, BPM / 1000
inline constexpr std::int32_t kProbeTransportOut = 5;  // audio out, 1 while playing
// A Level of exactly this makes the probe throw on the audio thread.
inline constexpr float kProbeThrowingLevel = 100.0f;
// A Level that moves to exactly this asks the engine for a rebuild.
inline constexpr float kProbeRestartLevel = 25.0f;

struct ProbeProjectOptions {
  std::int32_t programCount = 4;
  bool publicProgram = false;  // the Program host control is a host parameter (after the Cutoff)
  bool midiPrograms = false;   // the host's MIDI reaches the automator: program changes select
};

std::vector<std::uint8_t> WriteProbeProject(const ProbeProjectOptions& options = {});

}  // namespace quillon::test
