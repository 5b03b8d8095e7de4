#pragma once
// The look the plug-in brings itself, so that a project without a skin of its own (or a skin that
// lacks an image or its text styles) still draws a panel: a textured background, knobs, sliders,
// buttons, an LED, a peak meter and a rotary switch as film strips, a joystick's handle, and text
// styles in the system's DejaVu faces. The images are drawn here, in code, each on its first ask:
// an instance whose editor never shows one never pays for drawing it. Any thread.

#include <cstdint>
#include <string_view>
#include <vector>

#include "document/skins/StoredSkins.h"
#include "panel/skins/TextStyle.h"

namespace quillon::skins {

// The text styles of the skin "default" (drawing nothing).
const std::vector<TextStyle>& DefaultSkinStyles();
// The image `name` (without extension) of the skin "default" as a project would store it: raw
// 32-bit pixels with their layout, drawn on the first ask and kept. Null for a name it lacks.
const StoredSkinImage* DefaultSkinImage(std::u16string_view name);
// How many of its images the process has drawn so far.
std::int32_t DefaultSkinImagesDrawn();

}  // namespace quillon::skins
