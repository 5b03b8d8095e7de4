#pragma once
// The documents of the panel displays "LED Indicator", "Peak Meter" and "Volt Meter", and of the
// faceless push button. The displays show the value the DSP side writes into the patch parameter
// behind the module's pin 6 ("patchValue"); with one patch each, a program change leaves them as
// they were.
//
// LED and peak meter: a read-only image control ("led", "bar_graph1") whose position is the
// parameter's normalised field. Volt meter: a black text label with the value text (4 significant
// digits, below 0.001 as 0), following the parameter while its face exists.
//
// Persistent, schema 1: the displays read the CUG record, then the panel rectangle; the push
// button reads nothing. GUI thread only.

#include <cstdint>

#include "panel/controls/base/CControl.h"

namespace quillon {

// The common part of the three displays.
class Ctl_Display : public CControl {
  QUILLON_DECLARE_DYNAMIC(Ctl_Display)

 public:
  static constexpr std::int32_t kValuePin = 6;

  Ctl_Display();
  explicit Ctl_Display(Module_Info* type);

  void Serialize(platform::CArchive& ar) override { SerializeWithRect(ar, true); }
  float GetFloatValue(std::int32_t patch) override;
  // The parameter behind pin 6; null outside a structure with patch memory.
  IGuiHostParameter* ValueParameter() { return ParameterOfPlug(kValuePin); }

 protected:
  // The value as stored (current program: the displays have one).
  float StoredValue();
  // A read-only image on field 15 of the value parameter, owned by `panel`.
  void BuildImageFace(CVisualOb* panel, const char16_t* image);
};

class Ctl_LED : public Ctl_Display {
  QUILLON_DECLARE_DYNAMIC(Ctl_LED)

 public:
  Ctl_LED() = default;
  explicit Ctl_LED(Module_Info* type) : Ctl_Display(type) {}
  void BuildPanelView(CVisualOb* panel) override { BuildImageFace(panel, u"led"); }
};

class Ctl_PeakMeter : public Ctl_Display {
  QUILLON_DECLARE_DYNAMIC(Ctl_PeakMeter)

 public:
  Ctl_PeakMeter() = default;
  explicit Ctl_PeakMeter(Module_Info* type) : Ctl_Display(type) {}
  // The stored level x 0.01.
  float GetFloatValue(std::int32_t patch) override;
  void BuildPanelView(CVisualOb* panel) override { BuildImageFace(panel, u"bar_graph1"); }
};

class Ctl_VoltMeter : public Ctl_Display {
  QUILLON_DECLARE_DYNAMIC(Ctl_VoltMeter)

 public:
  Ctl_VoltMeter() = default;
  explicit Ctl_VoltMeter(Module_Info* type) : Ctl_Display(type) {}
  void BuildPanelView(CVisualOb* panel) override;
};

class Ctl_PushButton : public CControl {
  QUILLON_DECLARE_DYNAMIC(Ctl_PushButton)

 public:
  Ctl_PushButton() = default;
  explicit Ctl_PushButton(Module_Info* type) : CControl(type) {}
};

}  // namespace quillon
