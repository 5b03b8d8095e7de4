#pragma once
// The title bar of a module's frame: a text label that observes its module (the builder attaches
// it to the module's notifier), shows the module's title (notice 10), takes the system's caption
// colours on the structure view (active while the module is selected, inactive otherwise; the
// panel keeps the label's own) and marks a disabled module with a small icon at its right end.
// Notice 19 (disabled) and 44 (the module's option byte) set style bits 0x2 and 0x20 from the
// data's first byte; only 0x2 has an icon in the library, so 0x20 shows nothing. At least 6
// pixels wide, plus the small-icon width while the icon shows. Flags 0x2010 (fill the group
// column, context menu to the parent). GUI thread only.

#include <cstdint>

#include "panel/controls/labels/CMyTextLabel.h"

namespace quillon {

class CUG;

class CUGWndTitle : public CMyTextLabel {
 public:
  static constexpr std::uint32_t kInitialFlags = 0x2010;
  static constexpr std::uint32_t kDisabledBit = 0x2;
  static constexpr std::uint32_t kOptionBit = 0x20;
  static constexpr std::int32_t kDisabledChanged = 19;
  static constexpr std::int32_t kMinimumWidth = 6;

  // Empty text; the module is observed once the builder attaches the label to it.
  explicit CUGWndTitle(CUG* module);

  // Sets or clears the disabled marker (0x2) and repaints.
  void SetStyleFlag2(bool on) { SetStyleBit(kDisabledBit, on); }

  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;
  // The label's Show, then the caption colours for the module's selection.
  void Show() override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  void PaintSelf(platform::DC& dc) override;

  CUG* Module() const { return module_; }

 private:
  void TakeCaptionColours();

  CUG* module_;  // null once the module went
};

}  // namespace quillon
