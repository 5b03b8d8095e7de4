/*
 * Allocates a surface's pixel words, zeroed, and fills them with one colour; a negative side
 * counts as 0, giving an empty buffer.
 */
#include "platform/gfx/Surface.h"

#include <algorithm>

namespace quillon::platform {

Surface::Surface(std::int32_t width, std::int32_t height, RowOrder order)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      order_(order),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0u) {}

void Surface::Fill(std::uint32_t colour) { std::fill(pixels_.begin(), pixels_.end(), colour); }

}  // namespace quillon::platform
