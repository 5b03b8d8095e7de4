#pragma once
// Applies a skin's text style to a device context while a control draws text, and puts back what
// it replaced. A null skin draws in the default style. GUI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/gfx/DC.h"

namespace quillon::skins {

class SkinInfo;

class TextStyleScope {
 public:
  // Font, colour, transparent background; alignment -1 means left and top.
  void Begin(SkinInfo* skin, platform::DC& dc, std::u16string_view category,
             std::int32_t alignment);
  // By category number; alignment -1 means the style's own (centre wins over right); the style's
  // background, opaque, when it has one (white otherwise).
  void BeginByCategory(SkinInfo* skin, platform::DC& dc, std::int32_t number,
                       std::int32_t alignment);
  void End() {}
  // Puts back every value Begin replaced.
  void Restore(platform::DC& dc);

 private:
  struct Saved {
    std::shared_ptr<platform::Font> font;
    std::uint32_t textColour = 0;
    platform::BackgroundMode mode = platform::BackgroundMode::opaque;
    std::uint32_t align = 0;
    std::optional<std::uint32_t> bkColour;
  };
  std::optional<Saved> saved_;
};

}  // namespace quillon::skins
