/*
 * Shows a parameter on a vertical track bar and writes the user's scrolling back to it. Position 0
 * is at the top, so both directions turn the scale round: OnParameterChanged on the way in, the
 * onScroll callback on the way out.
 */
#include "panel/controls/native/CMySliderCtrl.h"

#include <cmath>

#include "document/features/generic_parameter.h"

namespace quillon {

namespace {
// The callback's factor 0.01 is the reciprocal of this range, so the two have to change together.
constexpr std::int32_t kTop = 100;
constexpr std::int32_t kTicks = 10;
}  // namespace

CMySliderCtrl::CMySliderCtrl() : CNativeControl(bar_) {
  SetFlags(vflag::kCentreInColumn, true);
  bar_.SetRange(0, kTop);
  bar_.SetTicFreq(kTicks);
  // Position 25 writes (100 - 25) * 0.01 = 0.75.
  bar_.onScroll = [this](platform::ScrollCode, std::int32_t position) {
    if (generic_parameter* p = GetParameter())
      p->SetNormalized(static_cast<float>(bar_.RangeMax() - position) * 0.01f);
  };
}

void CMySliderCtrl::OnParameterChanged() {
  generic_parameter* p = GetParameter();
  if (!p || !Wnd()) return;
  // Adding 0.5 before truncating rounds to the nearest position: 0.75 gives 25, and 0.333 gives
  // 67.2, so 67.
  bar_.SetPos(static_cast<std::int32_t>(std::trunc(kTop - kTop * p->GetNormalized() + 0.5f)));
}

void CMySliderCtrl::Show() {
  CreateControlWindow();
  CWndOb::Show();
  // Comes last because it returns early while there is no window.
  OnParameterChanged();
}

VisualSize CMySliderCtrl::CalcSize(std::int32_t, std::int32_t) {
  StoreCalcSize(GetMinimumSize());
  return GetCalcSize();
}

void CMySliderCtrl::MsgSetFocus() {
  CNativeControl::MsgSetFocus();
  if (CVisualOb* parent = GetParent()) parent->OnChildActivated(this, true, false);
}

}  // namespace quillon
