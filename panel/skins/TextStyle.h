#pragma once
// A skin's text style: a category name with face, size, colours (window colours 0x00BBGGRR;
// background -1 for none) and flags. The same record a project stores.

#include <cstdint>
#include <string>

#include "document/skins/StoredSkins.h"

namespace quillon::skins {

using TextStyle = StoredTextStyle;

inline constexpr std::int32_t kStyleTransparent = 0x1;
inline constexpr std::int32_t kStyleCentred = 0x8;
inline constexpr std::int32_t kStyleRight = 0x10;
inline constexpr std::int32_t kStyleUnderline = 0x40;
inline constexpr std::int32_t kStyleBold = 0x80;
inline constexpr std::int32_t kStyleLight = 0x100;
inline constexpr std::int32_t kStyleItalic = 0x200;
// The bits that change the font.
inline constexpr std::int32_t kStyleFontBits = 0x3C0;
inline constexpr std::int32_t kNoBackground = -1;

// Arial 12 in `colour`, no background, transparent.
inline TextStyle MakeTextStyle(std::u16string category, std::uint32_t colour) {
  return {std::move(category), u"Arial",         12, static_cast<std::int32_t>(colour),
          kNoBackground,       kStyleTransparent};
}

// The style categories controls offer by number: 0 "normal" .. 6 "user 3"; others "normal".
std::u16string StyleCategoryName(std::int32_t number);
inline constexpr const char16_t* kStyleCategoryList =
    u"Normal,Heading 1,Heading 2,Heading 3,User 1, User 2, User 3";

}  // namespace quillon::skins
