/*
 * Sets up the volt meter's label with empty text, a zero rectangle, a black background and its
 * layout flags.
 */
#include "panel/controls/meters/VoltMeterLabel.h"

namespace quillon {

namespace {

constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kLabelFlags = vflag::kKeepWidth | vflag::kFillColumn;

}  // namespace

VoltMeterLabel::VoltMeterLabel() : CMyTextLabel(u"", RECT{0, 0, 0, 0}, false) {
  SetFlags(kLabelFlags, true);
  SetBackgroundColour(kBlack);
}

}  // namespace quillon
