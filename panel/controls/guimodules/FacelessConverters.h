#pragma once
// Faceless converters between GUI pin types, made and wired by the objects that show patch
// parameters (they are not module types). Each joins an input pin (following a value elsewhere)
// and an output pin (observed by what shows it) both ways: a change of the input is converted
// and published on the output (SetValueQuiet); a value written into the output from the far side
// is converted back and written upstream through the input. Unattached pins follow their null
// features, so a converter without partners converts nothing. GUI thread only.
//
//   ui_conv_automation_text  0: int automation code in; the text output is reached directly
//   ui_conv_bool_int         0: bool in; 1: int out
//   ui_conv_float_text       0: float in; 1: text out; 2: int decimal places in
//   ui_conv_int_text         0: int in; 1: text out

#include <cstdint>
#include <string>

#include "panel/pins/GuiPinIn.h"
#include "panel/pins/GuiPinOut.h"
#include "panel/pins/HasGuiPins.h"
#include "panel/visual/NonVisualOb.h"

namespace quillon {

// The text of an automation code: its top byte (signed) is the controller type, its low 16 bits
// the controller number: "<waiting...>", "<none>", the MIDI controller's entry text, "RPN 38",
// ..., "ERROR: CT26" for a type outside the table.
std::u16string AutomationCodeText(std::int32_t code);

class ui_conv_automation_text final : public NonVisualOb, public HasGuiPins {
 public:
  ui_conv_automation_text();
  GuiPinIn<std::int32_t>& Code() { return code_; }
  GuiPinOut<std::u16string>& Text() { return text_; }

 private:
  GuiPinIn<std::int32_t> code_;
  GuiPinOut<std::u16string> text_;
};

class ui_conv_bool_int final : public NonVisualOb, public HasGuiPins {
 public:
  ui_conv_bool_int();

 private:
  GuiPinIn<bool> in_;
  GuiPinOut<std::int32_t> out_;
};

class ui_conv_float_text final : public NonVisualOb, public HasGuiPins {
 public:
  ui_conv_float_text();

 private:
  void Show();
  void TakeText();

  GuiPinIn<float> in_;
  GuiPinOut<std::u16string> out_;
  GuiPinIn<std::int32_t> decimals_;
  // What the shown text reads as: typing an equal number back changes nothing.
  float shown_ = 0.0f;
};

class ui_conv_int_text final : public NonVisualOb, public HasGuiPins {
 public:
  ui_conv_int_text();

 private:
  GuiPinIn<std::int32_t> in_;
  GuiPinOut<std::u16string> out_;
};

}  // namespace quillon
