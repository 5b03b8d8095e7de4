#pragma once
// A 32-bit pixel buffer (0x00RRGGBB words). A bottom-up surface stores its last row first, as a
// bottom-up device-independent bitmap does, so row y starts at word (height - 1 - y) * width;
// code that writes pixels directly (the paint tile's skin blits) relies on that addressing.
// Not thread-safe; the GUI thread owns every surface it paints.

#include <cstdint>
#include <vector>

namespace quillon::platform {

enum class RowOrder { topDown, bottomUp };

class Surface {
 public:
  Surface(std::int32_t width, std::int32_t height, RowOrder order = RowOrder::topDown);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  RowOrder Order() const { return order_; }
  // The pixel memory in storage order (for direct writes).
  std::uint32_t* Bits() { return pixels_.data(); }
  const std::uint32_t* Bits() const { return pixels_.data(); }
  // Row y counted from the top, whatever the storage order. y must lie inside.
  std::uint32_t* Row(std::int32_t y) { return pixels_.data() + RowIndex(y) * width_; }
  const std::uint32_t* Row(std::int32_t y) const { return pixels_.data() + RowIndex(y) * width_; }
  std::uint32_t Pixel(std::int32_t x, std::int32_t y) const { return Row(y)[x]; }
  void Fill(std::uint32_t colour);

 private:
  std::size_t RowIndex(std::int32_t y) const {
    return static_cast<std::size_t>(order_ == RowOrder::bottomUp ? height_ - 1 - y : y);
  }

  std::int32_t width_;
  std::int32_t height_;
  RowOrder order_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace quillon::platform
