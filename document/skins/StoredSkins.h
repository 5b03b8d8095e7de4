#pragma once
// The skins a project stores: per skin its name, its images (PNG bytes, or raw 32-bit pixels in
// very old files, with the layout the panel's controls use) and its text styles, kept as read for
// the panel. Read from the project archive when the header's skin flag is 1:
//   int32 skin count; per skin: wide name; "CAnimBitmap" objects up to a null reference; a list
//   count and that many "SkinFontInfo" objects.
// The archive's "CSkinBitmap", "CAnimBitmap" and "SkinFontInfo" records are registered here.
// GUI thread, under the construction lock.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/archive/CObject.h"

namespace quillon {

namespace platform {
class CArchive;
}

struct StoredSkinImage {
  std::u16string name;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t kind = 0;            // 1: 8-bit coverage mask
  bool rawPixels = false;           // bytes are 32-bit pixels (files of version 94960 and older)
  std::vector<std::uint8_t> bytes;  // else PNG data
  // Layout, in stored order: segment count, mouse response, handle range end and start, handle
  // rectangle (left, top, right, bottom), frame width and height, last frame, type.
  std::array<std::int32_t, 12> layout{};
  std::array<std::int32_t, 4> padding{};  // left, right, top, bottom (from version 95061)
};

struct StoredTextStyle {
  std::u16string category;
  std::u16string face;
  std::int32_t size = 0;  // pixels; read no larger than platform::kMaxFontPixelHeight
  std::int32_t colour = 0;
  std::int32_t background = -1;
  std::int32_t flags = 1;
};

struct StoredSkin {
  std::u16string name;
  std::vector<StoredSkinImage> images;
  std::vector<StoredTextStyle> styles;
};

class CSkinBitmap : public platform::CObject {
  QUILLON_DECLARE_DYNAMIC(CSkinBitmap)

 public:
  void Serialize(platform::CArchive& ar) override;
  StoredSkinImage image;
};

class CAnimBitmap final : public CSkinBitmap {
  QUILLON_DECLARE_DYNAMIC(CAnimBitmap)

 public:
  void Serialize(platform::CArchive& ar) override;
};

class SkinFontInfo final : public platform::CObject {
  QUILLON_DECLARE_DYNAMIC(SkinFontInfo)

 public:
  void Serialize(platform::CArchive& ar) override;
  StoredTextStyle style;
};

// Reads the skins that follow a skin flag of 1 (copies: the records stay with the archive).
// Archive errors propagate.
std::vector<StoredSkin> ReadStoredSkins(platform::CArchive& ar);

}  // namespace quillon
