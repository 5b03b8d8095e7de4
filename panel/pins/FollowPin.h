#pragma once
// Joins a GUI input pin to an output pin: the input leaves what it followed and follows the
// output's value from now on. False (nothing changed) when `input` is not an input control or
// `output` is not a value feature the input's type can follow. GUI thread only.

namespace quillon {

class IGuiPin;

bool FollowPin(IGuiPin& input, IGuiPin& output);

}  // namespace quillon
