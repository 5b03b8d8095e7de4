#pragma once
// The natural size of the native controls that fit a number: "8888.8" in the style's font, the
// height plus `edges` system edges. GUI thread only.

#include <string>

#include "panel/visual/CVisualOb.h"

namespace quillon {

VisualSize SampleTextSize(skins::SkinInfo* skin, const std::u16string& style, std::int32_t edges);

}  // namespace quillon
