/*
 * Carries values set on panel controls into the graph. Pins are bound to fields, and a state
 * change on the patch value plug, recognised by its index, starts the work. The list and text
 * modules copy the value to their output field and send that pin at once; the slider scales it and
 * lets a smoothed output produce the samples over the following blocks.
 */
#include "modules/control/PanelValueControls.h"

namespace quillon {
namespace {

// These indexes follow the order in which ListInterface adds pins, so adding or moving a pin means
// changing them. In the slider the output is 6, its own four inputs are 7 to 10, and the patch
// value is 12.
constexpr std::int32_t kValueOut = 6;
constexpr std::int32_t kListPatchValue = 9;
constexpr std::int32_t kSliderPatchValue = 12;
constexpr std::int32_t kTextPatchValue = 8;
constexpr ModuleFlags kPanelControl = ModuleFlag::onStructure | ModuleFlag::onPanel;
constexpr const char16_t* kAppearanceNotes = u"Sets the appearance of the control";

}  // namespace

QUILLON_REGISTER_MODULE(ug_combobox, u"List Entry", 407, 32828, kPanelControl);
QUILLON_REGISTER_MODULE(ug_slider, u"Slider", 405, 32828, kPanelControl);
QUILLON_REGISTER_MODULE(ug_text_entry, u"Text Entry", 406, 32828, kPanelControl);

ug_combobox::ug_combobox() {
  SetProcessFunction(&ug_base::SleepProcess);
  AddFlags(DspFlag::neverSuspend);
}

void ug_combobox::ListInterface(PinList& pins) {
  ListControlHead(pins);
  pins.EnumOut(u"Choice", &choice_)
      .Flags(PinFlag::autoConfigureParameter)
      .Notes(u"Connect this to any input needing a list of values");
  pins.EnumIn(u"Appearance")
      .Default(u"0")
      .List(
          u"Combo Box=0, LED Stack, Labeled LED Stack, Selector, Button Stack, Rotary Switch, "
          u"Rotary (No Text), "
          u"Up/Down Select")
      .Flags(PinFlag::minimised)
      .Notes(kAppearanceNotes);
  ListControlTail(pins, &patchValue_);
}

std::int32_t ug_combobox::Open() {
  ug_base::Open();
  // Set after the base's Open, so that this choice is the one that stands.
  SetProcessFunction(&ug_base::SleepProcess);
  return 0;
}

void ug_combobox::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t) {
  if (plug->index != kListPatchValue) return;
  // The output field has to hold the new choice before its pin is sent.
  choice_ = patchValue_;
  if (UPlug* out = Plug(kValueOut)) SendPinValue(Clock(), out);
}

ug_slider::ug_slider() {
  SetProcessFunction(&ug_base::SleepProcess);
  AddFlags(DspFlag::neverSuspend);
}

void ug_slider::ListInterface(PinList& pins) {
  ListControlHead(pins);
  pins.AudioOut(u"Signal Out").Flags(PinFlag::autoConfigureParameter);
  pins.FloatIn(u"Lo Value", &lowValue_).Default(u"0").Flags(PinFlag::isPrivate);
  pins.FloatIn(u"Hi Value", &highValue_).Default(u"10").Flags(PinFlag::isPrivate);
  // The list numbers its entries from -1, which makes Vert Slider 1 and Button 4. IsButtonLook
  // tests these numbers, so a new entry in the middle would change which looks get the short ramp.
  pins.EnumIn(u"Appearance", &appearance_)
      .Default(u"1")
      .List(
          u"None=-1,Plain Slider, Vert Slider, Horiz Slider, Knob, Button, Button (toggle),Plain "
          u"Button, "
          u"Small Knob, Small Button, Small Button (Toggle)")
      .Flags(PinFlag::minimised)
      .Notes(kAppearanceNotes);
  pins.BoolIn(u"Show Readout")
      .Default(u"1")
      .Flags(PinFlag::minimised)
      .Notes(u"Adds text readout of value");
  ListControlTail(pins, &patchValue_);
}

std::int32_t ug_slider::Open() {
  ug_base::Open();
  // A module whose document lists fewer plugs than its pins (a damaged project) has no output.
  hasOutput_ = Plug(kValueOut) != nullptr;
  if (hasOutput_) output_.Open(Plug(kValueOut));
  // With an output the module starts awake, so the first blocks are written before it may sleep.
  // Without one there is nothing to write.
  SetProcessFunction(hasOutput_ ? &ug_slider::ProcessOutput : &ug_base::SleepProcess);
  return 0;
}

void ug_slider::Resume() {
  ug_base::Resume();
  output_.Resume();
}

void ug_slider::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t) {
  if (plug->index != kSliderPatchValue) return;
  // Volts to engine units: 7.5 V becomes 0.75.
  value_ = patchValue_ * 0.1f;
  // The value the setter sends at start-up is taken at once.
  SetOutput(time > 0);
}

// Hands value_ to the smoothed output and wakes the module. Zero samples means a jump; at a rate
// of 44100 the longer ramp is 44100 / 32 = 1378 samples, about 31 ms.
void ug_slider::SetOutput(bool ramp) {
  if (!hasOutput_) return;
  std::int32_t samples = 0;
  if (ramp)
    samples =
        IsButtonLook(appearance_) ? kButtonRamp : static_cast<std::int32_t>(SampleRate()) / 32;
  output_.SetValueRamped(Clock(), value_, samples);
  SetProcessFunction(&ug_slider::ProcessOutput);
}

void ug_slider::ProcessOutput(std::int32_t offset, std::int32_t count) {
  // Starts as true, so the output has to clear it to keep the module awake during a ramp.
  bool canSleep = true;
  output_.Process(offset, count, canSleep);
  if (canSleep) SetProcessFunction(&ug_base::SleepProcess);
}

ug_text_entry::ug_text_entry() { SetProcessFunction(&ug_base::SleepProcess); }

void ug_text_entry::ListInterface(PinList& pins) {
  ListControlHead(pins);
  pins.TextOut(u"Text Out", &text_).Default(u"0").Flags(PinFlag::autoConfigureParameter);
  ListControlTail(pins, &patchValue_);
}

void ug_text_entry::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t) {
  // Changes on the other plugs send nothing.
  if (plug->index != kTextPatchValue) return;
  text_ = patchValue_;
  // A project that lists too few plugs has no output here; the text is then stored but not sent.
  if (UPlug* out = Plug(kValueOut)) SendPinValue(Clock(), out);
}

}  // namespace quillon
