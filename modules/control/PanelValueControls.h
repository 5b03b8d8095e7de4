#pragma once
// The modules behind three panel controls, each turning its control's patch value (arriving on
// its "patchValue" input) into a signal:
//   "List Entry" (ug_combobox): the chosen index on "Choice", at the time of the change;
//   "Slider" (ug_slider): the value in volts on the audio output "Signal Out", in engine units
//     (10 V is 1.0). The first value (time 0) is taken at once; a later one ramps linearly over
//     4 samples for the button looks and floor(rate) / 32 samples for the others;
//   "Text Entry" (ug_text_entry): the whole text on "Text Out".
// "Lo Value", "Hi Value", "Show Readout" and the looks belong to the panel; only the slider's look
// chooses its ramp. The modules sleep between changes; the slider wakes while it ramps.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread (a text is copied into the output's own string: no allocation beyond its growth).

#include <cstdint>
#include <string>

#include "engine/module/SmoothedOutput.h"
#include "modules/control/ug_control.h"

namespace quillon {

class ug_combobox : public ug_control {
 public:
  ug_combobox();
  ug_base* Create() override { return new ug_combobox; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

 private:
  std::int16_t choice_ = 0;
  std::int16_t patchValue_ = 0;
};

class ug_slider : public ug_control {
 public:
  // Looks whose change ramps over kButtonRamp samples: Button, Button (toggle), Plain Button,
  // Small Button.
  static constexpr std::int32_t kButtonRamp = 4;
  static bool IsButtonLook(std::int32_t look) {
    return look == 4 || look == 5 || look == 6 || look == 8;
  }

  ug_slider();
  ug_base* Create() override { return new ug_slider; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void Resume() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

  // Process function: the smoothed output until it has settled.
  void ProcessOutput(std::int32_t offset, std::int32_t count);

 private:
  void SetOutput(bool ramp);

  SmoothedOutput output_{SmoothedOutput::kLinear, kButtonRamp};
  float value_ = 0.0f;
  float lowValue_ = 0.0f;
  float highValue_ = 10.0f;
  std::int16_t appearance_ = 0;
  float patchValue_ = 0.0f;
  bool hasOutput_ = false;
};

class ug_text_entry : public ug_control {
 public:
  ug_text_entry();
  ug_base* Create() override { return new ug_text_entry; }
  void ListInterface(PinList& pins) override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

 private:
  std::u16string text_;
  std::u16string patchValue_;
};

}  // namespace quillon
