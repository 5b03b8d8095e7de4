/*
 * The display documents read the patch parameter behind their value pin and give the panel a face
 * that shows it. StoredValue fetches the raw number and GetFloatValue is what each class reports
 * of it, while BuildPanelView ties the face to the same parameter.
 */
#include "panel/controls/meters/Ctl_Meters.h"

#include "document/patchlink/PatchFields.h"
#include "panel/controls/image/CMyBmpCtrl3.h"
#include "panel/controls/meters/VoltMeterLabel.h"
#include "panel/controls/base/ControlParameter.h"

namespace quillon {

QUILLON_IMPLEMENT_DYNAMIC(Ctl_Display, CControl)
QUILLON_IMPLEMENT_SERIAL(Ctl_LED, Ctl_Display, 1)
QUILLON_IMPLEMENT_SERIAL(Ctl_PeakMeter, Ctl_Display, 1)
QUILLON_IMPLEMENT_SERIAL(Ctl_VoltMeter, Ctl_Display, 1)
QUILLON_IMPLEMENT_SERIAL(Ctl_PushButton, CControl, 1)

namespace {

constexpr float kPeakMeterScale = 0.01f;

}  // namespace

Ctl_Display::Ctl_Display() : Ctl_Display(nullptr) {}

Ctl_Display::Ctl_Display(Module_Info* type) : CControl(type) { SetPatchCountField(1); }

float Ctl_Display::StoredValue() {
  return FloatField(ValueParameter(), patch_field::kValue, -1, 0.0f);
}

float Ctl_Display::GetFloatValue(std::int32_t /*patch*/) { return StoredValue(); }

void Ctl_Display::BuildImageFace(CVisualOb* panel, const char16_t* image) {
  auto* face = new CMyBmpCtrl3;
  face->FilenamePin().SetFromText(image);
  BindToField(panel, ValueParameter(), patch_field::kNormalized, face->PositionPin());
  panel->AddOwnedChild(face);
  // Displays only: a press changes nothing.
  face->SetFlags(vflag::kReadOnly, true);
}

float Ctl_PeakMeter::GetFloatValue(std::int32_t patch) {
  // A stored level of 50 is reported as 0.5. The image is unaffected, as BuildImageFace binds it
  // to the normalised field.
  return Ctl_Display::GetFloatValue(patch) * kPeakMeterScale;
}

void Ctl_VoltMeter::BuildPanelView(CVisualOb* panel) {
  auto* label = new VoltMeterLabel;
  panel->AddOwnedChild(label);
  // Two parameters are at work: the control's own is attached to the label, while the one behind
  // the value pin only tells it when to refresh.
  label->Attach(&Parameter());
  label->FollowParameter(*this, ValueParameter());
}

}  // namespace quillon
