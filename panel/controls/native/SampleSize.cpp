/*
 * Measures a fixed sample number in a style's font to give number fields a common natural size.
 */
#include "panel/controls/native/SampleSize.h"

#include "panel/skins/SkinInfo.h"
#include "platform/gui/controls/ControlCore.h"

namespace quillon {

VisualSize SampleTextSize(skins::SkinInfo* skin, const std::u16string& style, std::int32_t edges) {
  // Without a skin or a font the extent is zero, which leaves width 0 and only the edges as
  // height.
  const std::shared_ptr<platform::Font> font = skin ? skin->GetFontByName(style) : nullptr;
  const platform::POINT extent = font ? font->TextExtent(u"8888.8") : platform::POINT{};
  return {extent.x, extent.y + edges * platform::controls::kEdge};
}

}  // namespace quillon
