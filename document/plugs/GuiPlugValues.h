#pragma once
// The value of a GUI plug as module code reads and writes it: through the plug's bound value (an
// output) or the value its GUI control follows (an input, only while the control is bound), for
// the datatypes with a GUI holder (enum as a 16-bit value, text, bool, float, int). Writes tell
// the observers only when the value changed; an input's control is not told of its own write.
// Every function answers false, and touches nothing, when the plug has no such holder.
// GUI thread only.

#include <cstdint>
#include <string>

#include "registry/IPlug.h"

namespace quillon {

// Enum, bool and int as an int32, float as a float, into `out` (4 bytes).
bool ReadGuiPlugNumber(IPlug& plug, void* out);
// Enum, bool and int from `integer`, float from `number`.
bool WriteGuiPlugNumber(IPlug& plug, std::int32_t integer, float number);
bool ReadGuiPlugText(IPlug& plug, std::u16string& out);
// A text plug's text.
bool WriteGuiPlugText(IPlug& plug, const std::u16string& text);
// An output's enum list (enum) or file extension (text); an enum input's through the value its
// control follows.
bool WriteGuiPlugMetadata(IPlug& plug, const std::u16string& text);

}  // namespace quillon
