#pragma once
// The document of the "Slider" module: knobs, vertical and horizontal sliders and on/off buttons
// editing one float parameter with a range. The value lives in the module's patch parameter (the
// one behind its "patchValue" plug, pin 13) for the patch asked (-1: the current one); the
// control keeps no copy. Every write goes on from the parameter to the DSP side and the host,
// then tells the faces (code 31, data 0).
//
// The button looks (4, 5, 6, 8, 9) read the value as the nearer end of the range (a tie reads as
// the maximum). Normalised = (value - min) / (max - min) within 0..1 (0 for an empty range). A
// value that is not finite is refused; the parameter keeps what it had.
//
// The face is chosen by the "Appearance" plug (SliderFaces.h), with a read-out under it unless a
// "Show Readout" plug reads other than 1. While a panel shows the control, the control follows
// the parameter's value through that panel's patch automation, so that a change from a face, the
// host or the DSP side reaches every watcher (code 31, data 0).
//
// Persistent as "Ctl_Slider", schema 1: the CUG record, then the panel rectangle.
// GUI thread only.

#include <cstdint>
#include <string>

#include "panel/controls/base/CControl.h"
#include "panel/pins/GuiPinIn.h"

namespace quillon {

struct SliderFace;

class Ctl_Slider : public CControl {
  QUILLON_DECLARE_DYNAMIC(Ctl_Slider)

 public:
  static constexpr std::int32_t kValuePin = 13;
  static constexpr float kDefaultMinimum = 0.0f;
  static constexpr float kDefaultMaximum = 10.0f;

  Ctl_Slider();
  explicit Ctl_Slider(Module_Info* type);
  ~Ctl_Slider() override;

  void Serialize(platform::CArchive& ar) override { SerializeWithRect(ar, true); }
  void BuildPanelView(CVisualOb* panel) override;

  void SetFloatValue(std::int32_t patch, float value) override;
  // Any datatype: the text as a float (unparsable text reads as 0).
  void SetFromText(std::int32_t patch, const std::u16string& text) override;
  float GetFloatValue(std::int32_t patch) override;

  float GetNormalized() override;
  void SetNormalized(float x) override;
  // min + (max - min) x in fixed notation with 3 decimals.
  std::u16string NormalizedToText(float x) override;

  // "Appearance" as a decimal int16; 0 without the plug.
  std::int16_t Appearance();
  // False only when a "Show Readout" plug reads (as a decimal int16) other than 1.
  bool ShowsReadout();
  float Minimum();
  float Maximum();
  // The patch parameter that holds the value; null outside a structure with patch memory.
  IGuiHostParameter* ValueParameter() { return ParameterOfPlug(kValuePin); }

 private:
  CVisualOb* MakeFace(CVisualOb* panel);
  CVisualOb* MakeBitmapFace(CVisualOb* panel, const SliderFace& look);
  float StoredValue(std::int32_t patch);
  float RangeField(std::int32_t field, float fallback);

  // Bound to the value field by the panel's automation; its changes are the parameter's.
  GuiPinIn<float> valuePin_;
  bool writing_ = false;
};

}  // namespace quillon
