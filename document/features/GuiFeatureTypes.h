#pragma once
// The typed feature behind a GUI pin of a document module, by the pin's datatype: enum (int16
// with its item list), text (with a file extension), bool, float (with a range), int32. Wires
// between GUI pins of two document modules join a control of one of these to a variable of the
// same type; a wire between pins of different types carries nothing. MakeGuiVariable and
// MakeGuiControl make the owner-notifying kind (variable_addin, control_addin), or null for a
// datatype without a document feature (MIDI, audio, double, blob). GUI thread only.

#include <cstdint>
#include <string>

#include "document/features/FeatureAddins.h"

namespace quillon {

using EnumVariable = variable_addin<std::int16_t, MetaData_enum>;
using EnumControl = control_addin<std::int16_t, MetaData_enum>;
using TextVariable = variable_addin<std::u16string, MetaData_filename>;
using TextControl = control_addin<std::u16string, MetaData_filename>;
using BoolVariable = variable_addin<bool, MetaData_none>;
using BoolControl = control_addin<bool, MetaData_none>;
using FloatVariable = variable_addin<float, MetaData_ranged<float>>;
using FloatControl = control_addin<float, MetaData_ranged<float>>;
using IntVariable = variable_addin<std::int32_t, MetaData_none>;
using IntControl = control_addin<std::int32_t, MetaData_none>;

// What a module names for one of its GUI pins: its own value (an output) or the control it owns
// (an input). Neither is owned by the binding.
struct GuiPinBinding {
  generic_feature* variable = nullptr;
  generic_control* control = nullptr;
};

generic_feature* MakeGuiVariable(std::int32_t datatype, has_features* owner);
generic_control* MakeGuiControl(std::int32_t datatype, has_features* owner);

// Sets a value of one of the types above from a pin's default text (numbers as the pin texts
// read them, a bool true for a non-zero integer), telling its owner and observers. False, with
// nothing changed, for any other feature.
bool SetGuiValueFromText(generic_feature* feature, const std::u16string& text);

// The item list of an enum feature (empty for any other feature).
std::u16string EnumListOf(const generic_feature* feature);

// The value of one of the types above as a pin's value text (integers for enum, bool and int,
// the text itself, a float in general notation); false, with `out` untouched, for anything else.
bool GuiValueText(const generic_feature* feature, std::u16string& out);

// A new value of the plug datatype's type (as MakeGuiVariable) holding the pin's default text
// (read as SetGuiValueFromText does), with an enum list or a file extension as its metadata;
// nobody is told. Null for a datatype without one.
generic_feature* MakeGuiVariableWith(std::int32_t datatype, has_features* owner,
                                     const std::u16string& defaultText,
                                     const std::u16string& metadata);

}  // namespace quillon
