/*
 * Converts values between pairs of GUI pins through update delegates that the constructors attach.
 * An input's delegate converts its value and publishes it quietly on the output; an output's
 * delegate converts back and writes to the feature the input follows. The automation text
 * converter works in the first direction only, and the float converter also remembers what its
 * text reads as.
 */
#include "panel/controls/guimodules/FacelessConverters.h"

#include <array>
#include <string_view>

#include "engine/midi/MidiControllers.h"
#include "engine/text/EnumList.h"
#include "engine/text/NumberText.h"
#include "panel/pins/GuiPinDelegates.h"

namespace quillon {
namespace {

constexpr std::int32_t kTypeWaiting = -2;
constexpr std::int32_t kTypeController = 2;
constexpr std::int32_t kTypeRpn = 3;
constexpr std::int32_t kTypeNrpn = 4;

struct NamedType {
  std::int32_t type;
  std::u16string_view text;
};
// Controller and RPN types are missing here because AutomationCodeText handles them first, as
// their text also needs the number.
constexpr std::array kNamedTypes{
    NamedType{kTypeWaiting, u"<waiting...>"},
    NamedType{-1, u"<none>"},
    NamedType{5, u"SYSEX"},
    NamedType{6, u"Bender"},
    NamedType{7, u"Channel Pressure"},
    NamedType{19, u"Pitch"},
    NamedType{20, u"Key Gate (On/Off)"},
    NamedType{21, u"Velocity-KeyOn"},
    NamedType{22, u"Velocity-KeyOff"},
    NamedType{23, u"Poly Aftertouch"},
    NamedType{24, u"Key Trigger"},
    NamedType{25, u"Poly Voice Active"},
    NamedType{27, u"Poly Virtual VoiceId"},
};

// The input's value written upstream, so that the input's own delegates do not hear of it.
template <class T>
void WriteUpstream(GuiPinIn<T>& pin, const T& value) {
  pin.Feature()->SetValue(value, &pin);
}

}  // namespace

// Code 0x03000026 splits into type 3 and number 0x26 = 38 and gives "RPN 38". Bits 16 to 23 belong
// to neither part and are ignored.
std::u16string AutomationCodeText(std::int32_t code) {
  // The code is signed, so the shift keeps the sign: 0xFE000000 gives -2, the waiting type.
  const std::int32_t type = code >> 24;
  const std::int32_t number = code & 0xFFFF;
  if (type == kTypeController) return EnumValueToText(MidiCcEnumList, number);
  if (type == kTypeRpn) return u"RPN " + IntToString(number);
  if (type == kTypeNrpn) return u"NRPN " + IntToString(number);
  for (const NamedType& named : kNamedTypes)
    if (named.type == type) return std::u16string(named.text);
  return u"ERROR: CT" + IntToString(type);
}

ui_conv_automation_text::ui_conv_automation_text() {
  code_.Connect(*this, 0, new GuiPinUpdateDelegate_A([this] {
    text_.SetValueQuiet(AutomationCodeText(code_.GetValue()));
  }));
}

ui_conv_bool_int::ui_conv_bool_int() {
  in_.Connect(*this, 0,
              new GuiPinUpdateDelegate_A([this] { out_.SetValueQuiet(in_.GetValue() ? 1 : 0); }));
  // Any nonzero int counts as true, so 5 written into the output sends true upstream.
  out_.Connect(*this, 1,
               new GuiPinUpdateDelegate_A([this] { WriteUpstream(in_, out_.GetValue() != 0); }));
}

ui_conv_float_text::ui_conv_float_text() {
  in_.Connect(*this, 0, new GuiPinUpdateDelegate_A([this] { Show(); }));
  out_.Connect(*this, 1, new GuiPinUpdateDelegate_A([this] { TakeText(); }));
  // A new number of decimals only redraws the text; the input's value stays as it is.
  decimals_.Connect(*this, 2, new GuiPinUpdateDelegate_A([this] { Show(); }));
}

void ui_conv_float_text::Show() {
  out_.SetValueQuiet(FloatToString(in_.GetValue(), decimals_.GetValue()));
  // Reads the text back instead of keeping the input's value, since the text may hold fewer
  // digits.
  shown_ = StringToFloat(out_.GetValue());
}

// Guards the input's precision: if 0.3333 is shown as "0.33", entering "0.33" again equals shown_
// and returns, so the input keeps 0.3333. Entering "0.34" differs and goes upstream.
void ui_conv_float_text::TakeText() {
  const float typed = StringToFloat(out_.GetValue());
  if (typed == shown_) return;
  WriteUpstream(in_, typed);
}

ui_conv_int_text::ui_conv_int_text() {
  in_.Connect(*this, 0, new GuiPinUpdateDelegate_A([this] {
    out_.SetValueQuiet(IntToString(in_.GetValue()));
  }));
  out_.Connect(*this, 1, new GuiPinUpdateDelegate_A([this] {
    WriteUpstream(in_, StringToInt(out_.GetValue(), 10));
  }));
}

}  // namespace quillon
