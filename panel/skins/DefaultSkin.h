#pragma once
// The look the plug-in brings itself, so that a project without a skin of its own (or a skin that
// lacks an image or its text styles) still draws a panel: a textured background, knobs, sliders,
// buttons, an LED, a peak meter and a rotary switch as film strips, a joystick's handle, and text
// styles in the system's DejaVu faces. The images are drawn here, in code, when the skin is first
// made. Any thread.

#include "document/skins/StoredSkins.h"

namespace quillon::skins {

// The skin "default" as a project would store it: images as raw 32-bit pixels with their layout.
const StoredSkin& DefaultSkin();

}  // namespace quillon::skins
