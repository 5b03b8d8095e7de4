#pragma once
// Writes a surface as an 8-bit RGB PNG (through libpng), so a person can look at what a test
// painted. Answers an empty text on success, else what went wrong. Any thread.

#include <string>

#include "platform/gfx/Surface.h"

namespace quillon::platform {

std::string WritePng(const Surface& surface, const std::string& path);

}  // namespace quillon::platform
