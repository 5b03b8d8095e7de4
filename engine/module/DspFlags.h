#pragma once
// A DSP module's own flags (the word EventProcessor holds; distinct from the module type's
// ModuleFlags): how polyphony spreads through it, how voices and sleep treat it, what kind of
// module it is to the graph builder. Library properties and archived types carry the same word;
// it becomes a set with FromBits there.

#include <cstdint>

#include "engine/module/FlagSet.h"

namespace quillon {

enum class DspFlag : std::uint32_t {
  containerIo = 0x1,  // a structure's IO module (read by nobody)
  noVoiceMutes = 0x2,
  perVoice = 0x4,
  polyVisited = 0x10,
  polyPathEnd = 0x20,  // a voice allocator: the polyphony walk ends here
  polyStop = 0x40,     // polyphony and voice ids do not spread through it
  suspended = 0x80,    // its voice is off
  open = 0x100,
  neverSuspend = 0x200,
  noteSourceSetsMuteMode = 0x400,  // the voice mutes under this note source take mode 1
  adder = 0x800,
  selected = 0x1000,
  runsEarly = 0x2000,
  switchModule = 0x4000,      // both switches (read by the drum trigger only)
  clonedPerVoice = 0x100000,  // a note source whose per-voice modules are cloned into every voice
  voiceMute = 0x200000,
  defaultSetter = 0x400000,  // an input it alone feeds counts as unconnected
};
template <>
inline constexpr bool kIsFlagSet<DspFlag> = true;
using DspFlags = FlagSet<DspFlag>;

}  // namespace quillon
