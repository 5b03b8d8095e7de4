#pragma once
// What the panel shows in place of a module whose external library is missing: a 20 x 20 green
// box labelled "QNM Missing", so the panel keeps its layout and the user sees what is absent.
// A layout that keeps a larger rect gets it filled whole. GUI thread.

#include "panel/window/CPaintObject.h"

namespace quillon {

class qnm_gui_placeholder final : public CPaintObject {
 public:
  static constexpr std::uint32_t kGreen = 0x00AD00;  // RGB (0, 173, 0)
  static constexpr std::int32_t kSide = 20;

  qnm_gui_placeholder();

  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  VisualSize GetCalcSize() override { return {kSide, kSide}; }
  // Fills the client rect and writes the label, left and top, in the DC's font and colours.
  void PaintSelf(platform::DC& dc) override;
};

}  // namespace quillon
