#pragma once
// The demo project: a polyphonic synthesizer voice ("Midi to CV" -> "Oscillator" -> "SV Filter"
// -> "VCA" shaped by "ADSR") with a panel that shows what the plug-in is: a keyboard that plays
// the voice, "Cutoff" and "Resonance" knobs on the filter and a "Volume" slider on the envelope's
// level, drawn in the plug-in's own default look (the project stores no skin). One thread.

#include <cstdint>
#include <vector>

#include "platform/gfx/RectPoint.h"
#include "tools/projectwriter/DocumentRecords.h"

namespace quillon::demo {

inline constexpr std::int32_t kEditorWidth = 400;
inline constexpr std::int32_t kEditorHeight = 300;
// Where the panel's controls stand.
inline constexpr platform::RECT kCutoffRect{30, 40, 130, 150};
inline constexpr platform::RECT kResonanceRect{150, 40, 250, 150};
inline constexpr platform::RECT kVolumeRect{290, 20, 350, 190};
inline constexpr platform::RECT kKeysRect{20, 210, 380, 270};

std::vector<std::uint8_t> WriteDemoProject();

// A built-in module type's record with the pins the module registry lists for it.
projectwriter::TypeRecord& RegisteredType(projectwriter::DocumentRecords& r,
                                          const std::u16string& id, std::int32_t flags);
// The module's plug over its type's pin of that name and direction (0 in, 1 out).
projectwriter::PlugRecord& RegisteredPin(const projectwriter::ModuleRecord& m,
                                         const std::u16string& name, std::int32_t direction);

}  // namespace quillon::demo
