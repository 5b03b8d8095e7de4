#pragma once
// A sub-structure's panel shown as an auto-sizing group inside its parent's panel, and the GUI
// module "Container". Its size is the union of its children less an 8-pixel band (the margins of
// their frames), scrolled so that the union's corner is its own; it follows its children as
// they move. The first layout remembers where the content sits on the panel (in the group and in
// the structure); a later layout that finds it elsewhere moves it back, and tells the
// structure's other views (code 62) to scroll by the same delta.
//
// Four bool pins: 0 "Controls on Parent" (out), 1 "Controls on Module", 2 "Controls on Parent",
// 3 "Ignore Program Change" (in). On a panel the group shows when pin 0 (while something follows
// it) or else pin 2 is true, in a structure view when pin 1 is; a hidden group paints nothing,
// is never hit, and its descendants' windows wait 10000 pixels away. GUI thread only.

#include <cstdint>

#include "document/docob/CDocOb.h"
#include "panel/frames/control_group.h"
#include "panel/pins/GuiPinIn.h"
#include "panel/pins/GuiPinOut.h"
#include "panel/pins/HasGuiPins.h"

namespace quillon {

namespace visual_code {
// From a structure to its views: its panel moved by a delta (PackDelta) on its parent's panel.
inline constexpr std::int32_t kPanelShift = 62;
}  // namespace visual_code

// A delta in one notification argument: x in the low 16 bits, y in the high (each clamped to the
// 16-bit range, far beyond any panel).
std::int32_t PackDelta(platform::POINT d);
platform::POINT UnpackDelta(std::int32_t data);

class control_group_auto_size final : public control_group, public HasGuiPins {
 public:
  static constexpr std::int32_t kPinControlsOnParentOut = 0, kPinControlsOnModule = 1,
                                kPinControlsOnParentIn = 2, kPinIgnoreProgramChange = 3;
  static constexpr std::int32_t kBand = 8;
  static constexpr std::int32_t kAway = 10000;
  static constexpr std::int32_t kUnplaced = -99999;
  // Auto-size, not hit-testable (besides owned).
  static constexpr std::uint32_t kInitialFlags = 0x201000;

  // `structure` may be null (the GUI module); the origin is the one the structure stored.
  control_group_auto_size(CContainer* structure, std::int32_t originX, std::int32_t originY);

  void Show() override;
  // The children with the viewport moved by minus the content origin; nothing while hidden.
  void Paint(platform::DC& dc) override;
  // 62 from the structure on a panel: the content and its windows scroll by the delta.
  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  void InvalidateRect(const RECT& rect) override;
  POINT GetScrollOffset() override { return origin_; }
  void RemoveChild(CVisualOb* child) override;
  void OnChildRectChanged(CVisualOb*) override { UpdateLayout(); }
  CVisualOb* FindObjectAt(std::int32_t x, std::int32_t y, bool* hit = nullptr) override;
  std::int32_t GetViewType() override { return kPanelView; }
  void ConstrainChild(CVisualOb*) override {}

  void UpdateShown();
  void UpdateVisibility();
  void UpdateLayout();
  void OnControlsOnParentChanged();

  bool IsShown() const { return shown_; }
  POINT StoredOrigin() const { return stored_; }
  GuiPinOut<bool>& ControlsOnParentOut() { return controlsOnParentOut_; }
  GuiPinIn<bool>& ControlsOnModule() { return controlsOnModule_; }
  GuiPinIn<bool>& ControlsOnParentIn() { return controlsOnParentIn_; }
  GuiPinIn<bool>& IgnoreProgramChange() { return ignoreProgramChange_; }

 private:
  // The children's union less the band (empty: nothing).
  RECT ContentArea(bool natural);
  CVisualOb* PanelViewAbove();
  void SendAway(bool away);

  GuiPinOut<bool> controlsOnParentOut_;
  GuiPinIn<bool> controlsOnModule_;
  GuiPinIn<bool> controlsOnParentIn_;
  GuiPinIn<bool> ignoreProgramChange_;
  POINT origin_{};
  POINT stored_;
  bool shown_ = true;
  bool layingOut_ = false;
  bool shifting_ = false;
};

}  // namespace quillon
