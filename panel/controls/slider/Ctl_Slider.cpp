#include "panel/controls/slider/Ctl_Slider.h"

#include <algorithm>
#include <cmath>

#include "document/patchlink/PatchFields.h"
#include "engine/text/NumberText.h"
#include "panel/controls/base/ControlParameter.h"
#include "panel/controls/image/CMyBmpCtrl3.h"
#include "panel/controls/native/CMyButton.h"
#include "panel/controls/native/CMyEdit.h"
#include "panel/controls/native/CMySliderCtrl.h"
#include "panel/controls/slider/SliderFaces.h"
#include "panel/groups/CGroup.h"
#include "panel/pins/GuiPinDelegates.h"
#include "registry/IPlug.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(Ctl_Slider, CControl, 1)

namespace {
namespace slider {

constexpr std::int32_t kNormalizedDecimals = 3;
// The face stack: hint from the parent, owned by the parent, layout bit 0x4.
constexpr std::uint32_t kStackFlags = 0x80104;
constexpr std::int32_t kFaceTabIndex = 1;
constexpr std::int32_t kReadoutTabIndex = 2;
constexpr std::int32_t kReadoutMode = 3;
// Six characters of the style's average width: with five, a value such as "6.843" lost its last
// digit in fonts whose digits are wider than that average (DejaVu Sans, the default look's).
constexpr std::int32_t kReadoutChars = 6;

std::int16_t PlugInt16(const std::u16string& text) {
  return static_cast<std::int16_t>(StringToInt(text, 10));
}

}  // namespace slider
}  // namespace

Ctl_Slider::Ctl_Slider() : Ctl_Slider(nullptr) {}

Ctl_Slider::Ctl_Slider(Module_Info* type) : CControl(type) {
  valuePin_.AddDelegate(new GuiPinUpdateDelegate_D(
      [this](std::int32_t, std::int32_t, std::int32_t) {
        if (!writing_) NotifyFlag31(true);
      },
      0, 0));
}

Ctl_Slider::~Ctl_Slider() = default;

float Ctl_Slider::RangeField(std::int32_t field, float fallback) {
  return FloatField(ValueParameter(), field, -1, fallback);
}

float Ctl_Slider::Minimum() { return RangeField(patch_field::kRangeMinimum, kDefaultMinimum); }

float Ctl_Slider::Maximum() { return RangeField(patch_field::kRangeMaximum, kDefaultMaximum); }

float Ctl_Slider::StoredValue(std::int32_t patch) {
  return FloatField(ValueParameter(), patch_field::kValue, patch, 0.0f);
}

void Ctl_Slider::SetFloatValue(std::int32_t patch, float value) {
  // An infinite or undefined value would reach the DSP side and the host as it is.
  if (!std::isfinite(value)) return;
  writing_ = true;
  SetValueField(ValueParameter(), patch, value);
  writing_ = false;
  NotifyFlag31(true);
}

// A typed value stays within the range, as a drag does: past it the DSP side would play what the
// host cannot show.
void Ctl_Slider::SetFromText(std::int32_t patch, const std::u16string& text) {
  const float low = Minimum(), high = Maximum();
  const float value = StringToFloat(text);
  SetFloatValue(patch, !std::isfinite(value)
                           ? value
                           : std::clamp(value, std::min(low, high), std::max(low, high)));
}

float Ctl_Slider::GetFloatValue(std::int32_t patch) {
  const float value = StoredValue(patch);
  if (!IsSliderButtonLook(Appearance())) return value;
  const float minimum = Minimum(), maximum = Maximum();
  return value - minimum < maximum - value ? minimum : maximum;
}

float Ctl_Slider::GetNormalized() {
  if (GetDatatype() != kDtDouble) return CControl::GetNormalized();
  const float minimum = Minimum(), span = Maximum() - minimum;
  if (span == 0.0f) return 0.0f;
  const float x = (GetFloatValue(-1) - minimum) / span;
  return std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
}

void Ctl_Slider::SetNormalized(float x) {
  if (GetDatatype() != kDtDouble) return CControl::SetNormalized(x);
  const float minimum = Minimum();
  SetFloatValue(-1, minimum + (Maximum() - minimum) * x);
}

std::u16string Ctl_Slider::NormalizedToText(float x) {
  if (GetDatatype() != kDtDouble) return CControl::NormalizedToText(x);
  const float minimum = Minimum();
  return FloatToString(minimum + (Maximum() - minimum) * x, slider::kNormalizedDecimals);
}

std::int16_t Ctl_Slider::Appearance() {
  IPlug* plug = FindPlugByName(u"Appearance");
  return plug ? slider::PlugInt16(plug->GetValueText()) : 0;
}

bool Ctl_Slider::ShowsReadout() {
  IPlug* plug = FindPlugByName(u"Show Readout");
  return !plug || slider::PlugInt16(plug->GetValueText()) == 1;
}

// A bitmap face follows the parameter through the panel's patch automation: its position is the
// normalised value, its menu the parameter's controller menu.
CVisualOb* Ctl_Slider::MakeBitmapFace(CVisualOb* panel, const SliderFace& look) {
  auto* face = new CMyBmpCtrl3();
  face->latching = look.latching;
  face->FilenamePin().SetFromText(std::u16string(look.image));
  IGuiHostParameter* parameter = ValueParameter();
  BindToField(panel, parameter, patch_field::kNormalized, face->PositionPin());
  BindToField(panel, parameter, patch_field::kMenuItems, face->MenuItemsPin());
  BindToField(panel, parameter, patch_field::kMenuSelection, face->MenuSelectionPin());
  face->HintPin().SetFromText(GetHintText());
  return face;
}

CVisualOb* Ctl_Slider::MakeFace(CVisualOb* panel) {
  const SliderFace look = SliderFaceFor(Appearance());
  switch (look.kind) {
    case SliderFaceKind::bitmap:
      return MakeBitmapFace(panel, look);
    case SliderFaceKind::trackBar: {
      auto* face = new CMySliderCtrl();
      face->Attach(&Parameter());
      return face;
    }
    case SliderFaceKind::pushButton: {
      auto* face = new CMyButton();
      face->Attach(&Parameter());
      return face;
    }
    case SliderFaceKind::none:
      break;
  }
  return nullptr;
}

void Ctl_Slider::BuildPanelView(CVisualOb* panel) {
  BindToField(panel, ValueParameter(), patch_field::kValue, valuePin_);
  auto* stack = new CGroupStack();
  stack->SetSpacing(0, 0);
  stack->SetFlags(slider::kStackFlags, true);
  panel->AddOwnedChild(stack);
  if (CVisualOb* face = MakeFace(panel)) {
    stack->AddOwnedChild(face);
    face->SetTabIndex(slider::kFaceTabIndex);
  }
  if (!ShowsReadout()) return;
  auto* readout = new CMyEdit(slider::kReadoutMode);
  readout->SetWidthChars(slider::kReadoutChars);
  stack->AddOwnedChild(readout);
  readout->Attach(&Parameter());
  readout->SetTabIndex(slider::kReadoutTabIndex);
}

}  // namespace quillon
