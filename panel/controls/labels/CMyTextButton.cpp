/*
 * Colours a caption by the state of a watched parameter and drives that parameter from the mouse
 * and the space bar. The handlers only write the value; the colour is chosen in OnParameterChanged
 * from the parameter itself, not from the press.
 */
#include "panel/controls/labels/CMyTextButton.h"

#include "document/features/generic_parameter.h"
#include "platform/gui/VirtualKeys.h"

namespace quillon {

namespace {}

CMyTextButton::CMyTextButton(std::u16string text, const RECT& rect, std::uint32_t offColour,
                             std::uint32_t onColour)
    : CMyTextLabel(std::move(text), rect, false), offColour_(offColour), onColour_(onColour) {
  SetTextColour(offColour);
}

// Does not call the label's version, which would replace the caption with the parameter's display
// text. A value of exactly 0.5 counts as off.
void CMyTextButton::OnParameterChanged() {
  generic_parameter* parameter = GetParameter();
  const bool on = parameter && parameter->GetNormalized() > kOnThreshold;
  SetTextColour(on ? onColour_ : offColour_);
}

void CMyTextButton::Write(float normalised) {
  if (generic_parameter* parameter = GetParameter()) parameter->SetNormalized(normalised);
}

void CMyTextButton::HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  if (!TestFlags(vflag::kReadOnly)) {
    SetCapture();
    Write(1.0f);
  }
  CMyTextLabel::HandleLButtonDown(flags, x, y);
}

void CMyTextButton::HandleLButtonUp(std::uint32_t, std::int32_t, std::int32_t) {
  // A read-only button takes no capture on a press, so its release writes no 0.
  if (CaptureOwner() != this) return;
  ReleaseCapture();
  Write(0.0f);
}

void CMyTextButton::HandleKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t) {
  if (key == platform::vk::kSpace) Write(1.0f);
}

void CMyTextButton::HandleKeyUp(std::uint32_t key, std::uint32_t, std::uint32_t) {
  if (key == platform::vk::kSpace) Write(0.0f);
}

}  // namespace quillon
