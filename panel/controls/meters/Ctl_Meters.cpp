#include "panel/controls/meters/Ctl_Meters.h"

#include <cstring>

#include "panel/controls/image/CMyBmpCtrl3.h"
#include "panel/controls/meters/VoltMeterLabel.h"
#include "panel/patchauto/PatchAutomationDecorator_ui.h"
#include "panel/pins/GuiPatchAutomator.h"
#include "patches/CPatchManager.h"
#include "patches/PatchParameter_base.h"
#include "registry/IPlug.h"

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

PatchParameter_base* Ctl_Display::ValueParameter() {
  IPatchManager* manager = GetPatchManager();
  if (!manager) return nullptr;
  IPlug* plug = FindPlugById(kValuePin);
  const std::int32_t id = plug && plug->GetParameterId() >= 0 ? plug->GetParameterId() : 0;
  return dynamic_cast<PatchParameter_base*>(manager->FindParameter(*this, id));
}

float Ctl_Display::StoredValue() {
  PatchParameter_base* parameter = ValueParameter();
  if (!parameter) return 0.0f;
  const FieldBytes bytes = parameter->GetField(patch_field::kValue, 0, -1);
  float value = 0.0f;
  if (bytes && bytes->size() == sizeof value) std::memcpy(&value, bytes->data(), sizeof value);
  return value;
}

float Ctl_Display::GetFloatValue(std::int32_t /*patch*/) { return StoredValue(); }

void Ctl_Display::BuildImageFace(CVisualOb* panel, const char16_t* image) {
  auto* face = new CMyBmpCtrl3;
  face->FilenamePin().SetFromText(image);
  if (PatchParameter_base* parameter = ValueParameter())
    if (GuiPatchAutomator* automator = FindPatchAutomator(panel))
      automator->AddPin(parameter->GetHandle(), patch_field::kNormalized, face->PositionPin(),
                        false);
  panel->AddOwnedChild(face);
  // Displays only: a press changes nothing.
  face->SetFlags(vflag::kReadOnly, true);
}

float Ctl_PeakMeter::GetFloatValue(std::int32_t patch) {
  return Ctl_Display::GetFloatValue(patch) * kPeakMeterScale;
}

void Ctl_VoltMeter::BuildPanelView(CVisualOb* panel) {
  auto* label = new VoltMeterLabel(dynamic_cast<CPatchManager*>(GetPatchManager()));
  panel->AddOwnedChild(label);
  label->Attach(&Parameter());
  label->FollowParameter(ValueParameter());
}

}  // namespace quillon
