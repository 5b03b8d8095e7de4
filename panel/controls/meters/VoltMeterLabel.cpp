#include "panel/controls/meters/VoltMeterLabel.h"

#include "patches/CPatchManager.h"
#include "patches/PatchParameter_base.h"

namespace quillon {

namespace {

constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kLabelFlags = vflag::kKeepWidth | vflag::kFillColumn;

}  // namespace

VoltMeterLabel::VoltMeterLabel(CPatchManager* manager)
    : CMyTextLabel(u"", RECT{0, 0, 0, 0}, false), manager_(manager) {
  SetFlags(kLabelFlags, true);
  SetBackgroundColour(kBlack);
  if (manager_) manager_->RegisterGuiClient(this);
}

VoltMeterLabel::~VoltMeterLabel() {
  if (manager_) manager_->UnregisterGuiClient(this);
}

void VoltMeterLabel::FollowParameter(PatchParameter_base* parameter) {
  handle_ = parameter ? parameter->GetHandle() : -1;
}

void VoltMeterLabel::OnParameterFieldChanged(std::int32_t handle, std::int32_t field,
                                             std::int32_t /*voice*/, const void* /*data*/,
                                             std::int32_t /*size*/) {
  if (handle_ >= 0 && handle == handle_ && field == patch_field::kValue) OnParameterChanged();
}

}  // namespace quillon
