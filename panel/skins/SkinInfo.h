#pragma once
// One skin: a name, the images it lends (cached by name and kind, each lent through a counted
// reference) and its text styles. A project's stored images and styles come first; the skins
// folder on disk (when the manager has a root) adds images the project lacks and styles after
// the project's, so a stray file never shadows what the project stores. Any GUI thread: the styles
// are fixed once the skin is handed out; the image cache is kept under the manager's images lock.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "panel/skins/CAnimBitmap.h"
#include "panel/skins/TextStyle.h"
#include "platform/gfx/Font.h"

namespace quillon::skins {

class SkinManager;

class SkinInfo {
 public:
  // Reads the skin's "global.txt" from disk, if the manager has a skins root.
  SkinInfo(SkinManager& owner, std::u16string name, std::int32_t index);

  const std::u16string& Name() const { return name_; }
  std::int32_t Index() const { return index_; }

  // The project's images and styles for this skin, ahead of any read from disk.
  void AddStored(const StoredSkin& stored);

  // The image `name` (any extension; only its last path component counts) of `kind`, or null.
  // Last of all the plug-in's own default skin is asked (SkinManager::BuiltIn).
  // A project's image is decoded on the first ask, within the manager's budget. From the cache,
  // else from "<root>/<skin>/" and then "<root>/default/" as .png or .bmp with
  // its descriptor. A name that failed is remembered and not tried again.
  AnimRef LoadBitmap(std::u16string_view name, std::int32_t kind);

  // The style whose category equals `category` ignoring case, else the default style (Arial 12,
  // black, transparent).
  const TextStyle& FindStyle(std::u16string_view category) const;
  const TextStyle& StyleByCategory(std::int32_t number) const {
    return FindStyle(StyleCategoryName(number));
  }
  std::shared_ptr<platform::Font> GetFontByName(std::u16string_view category);
  // The average character width and height of the style's font (0 x 0 without a face).
  platform::POINT GetTextMetrics(std::u16string_view category);
  const std::vector<TextStyle>& Styles() const { return styles_; }
  // Frees the decoded pixels of the project's images that no panel holds (only the cache does);
  // they decode again when asked for. Under the manager's images lock.
  void DropUnlentPixels();

 private:
  void ReadTextStyles();
  AnimRef LoadBitmapLocked(const std::u16string& file, const std::u16string& key,
                           std::int32_t kind);
  bool LoadFromFolder(CAnimBitmap& bitmap, const std::u16string& folder,
                      const std::u16string& file) const;

  SkinManager& owner_;
  std::u16string name_;
  std::int32_t index_;
  std::vector<AnimRef> bitmaps_;
  std::vector<TextStyle> styles_;
};

}  // namespace quillon::skins
