/*
 * Puts a style's font, colours, alignment and background mode into a device context and keeps the
 * values they replace. Call Begin or BeginByCategory before drawing and Restore afterwards with
 * the same context; End does nothing. There is room for one set of saved values, so each Begin
 * needs its Restore before the next.
 */
#include "panel/skins/TextStyleScope.h"

#include "panel/skins/SkinManager.h"

namespace quillon::skins {

namespace {

// Returns a reference either into the skin's list or to a static default, so callers can read
// colours and flags even when there is no skin.
const TextStyle& StyleOf(SkinInfo* skin, std::u16string_view category) {
  static const TextStyle kDefault = MakeTextStyle(u"", 0);
  return skin ? skin->FindStyle(category) : kDefault;
}

std::shared_ptr<platform::Font> FontOf(const TextStyle& style) {
  return SkinManager::Instance().LookupFont(style).font;
}

}  // namespace

void TextStyleScope::Begin(SkinInfo* skin, platform::DC& dc, std::u16string_view category,
                           std::int32_t alignment) {
  const TextStyle& style = StyleOf(skin, category);
  Saved saved;
  saved.font = dc.SelectFont(skin ? skin->GetFontByName(category) : FontOf(style));
  // Only -1 is special; any other value is passed on as the context's own alignment bits.
  saved.align = dc.SetTextAlign(alignment == -1 ? platform::kTextAlignLeft | platform::kTextAlignTop
                                                : static_cast<std::uint32_t>(alignment));
  saved.textColour = dc.SetTextColor(static_cast<std::uint32_t>(style.colour));
  saved.mode = dc.SetBkMode(platform::BackgroundMode::transparent);
  saved_ = std::move(saved);
}

void TextStyleScope::BeginByCategory(SkinInfo* skin, platform::DC& dc, std::int32_t number,
                                     std::int32_t alignment) {
  const std::u16string category = StyleCategoryName(number);
  const TextStyle& style = StyleOf(skin, category);
  std::uint32_t align = static_cast<std::uint32_t>(alignment);
  // The style's flags matter only when the caller leaves the choice open. Flags 0x18 hold both
  // centred (0x8) and right (0x10), and centred is tested first.
  if (alignment == -1)
    align = (style.flags & kStyleCentred) ? platform::kTextAlignCenter
            : (style.flags & kStyleRight) ? platform::kTextAlignRight
                                          : platform::kTextAlignLeft;
  const bool hasBackground = style.background != kNoBackground;
  Saved saved;
  saved.font = dc.SelectFont(skin ? skin->GetFontByName(category) : FontOf(style));
  saved.align = dc.SetTextAlign(align);
  saved.textColour = dc.SetTextColor(static_cast<std::uint32_t>(style.colour));
  // Begin leaves the background colour alone, which is why the saved one is optional and Restore
  // puts it back only if it was set here.
  saved.bkColour =
      dc.SetBkColor(hasBackground ? static_cast<std::uint32_t>(style.background) : 0xFFFFFFu);
  saved.mode = dc.SetBkMode(hasBackground ? platform::BackgroundMode::opaque
                                          : platform::BackgroundMode::transparent);
  saved_ = std::move(saved);
}

void TextStyleScope::Restore(platform::DC& dc) {
  // Without a preceding Begin there is nothing to put back. The reset at the end makes a second
  // Restore harmless in the same way.
  if (!saved_) return;
  dc.SetBkMode(saved_->mode);
  dc.SetTextColor(saved_->textColour);
  if (saved_->bkColour) dc.SetBkColor(*saved_->bkColour);
  dc.SetTextAlign(saved_->align);
  dc.SelectFont(std::move(saved_->font));
  saved_.reset();
}

}  // namespace quillon::skins
