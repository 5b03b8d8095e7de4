/*
 * Finds the images and text styles of one skin. LoadBitmap takes the manager's images lock and
 * searches the cache, then the skin folders, then the built-in skin, whose own search tries its
 * drawn images before the folders. What comes out is cached even when it has no pixels, so a
 * failed search is not repeated. Styles sit in one list where the first match wins; AddStored
 * therefore puts the project's styles ahead of those the constructor has already read.
 */
#include "panel/skins/SkinInfo.h"

#include <algorithm>

#include "engine/text/TextTransforms.h"
#include "panel/skins/DefaultSkin.h"
#include "panel/skins/GlobalStyles.h"
#include "panel/skins/SkinManager.h"
#include "platform/files/Files.h"
#include "platform/text/TextCodec.h"

namespace quillon::skins {

namespace {

constexpr std::int64_t kMaxStyleFileBytes = 256 * 1024;
constexpr std::u16string_view kDefaultSkin = u"default";

// The text before the last "." of the name.
std::u16string WithoutExtension(std::u16string_view name) {
  const std::size_t dot = name.rfind(u'.');
  return std::u16string(dot == std::u16string_view::npos ? name : name.substr(0, dot));
}

// A file that cannot be opened, or a negative size or read count, gives empty text, which callers
// treat like an empty file. Text beyond kMaxStyleFileBytes is cut off.
std::string ReadStyleFile(const std::filesystem::path& path) {
  platform::File file;
  if (!file.Open(path, platform::FileMode::read)) return {};
  std::string text(
      static_cast<std::size_t>(std::clamp<std::int64_t>(file.Size(), 0, kMaxStyleFileBytes)), '\0');
  // Cuts off the zero bytes left over when fewer bytes arrive than the size promised.
  text.resize(static_cast<std::size_t>(
      std::max<std::int64_t>(file.Read(text.data(), static_cast<std::int64_t>(text.size())), 0)));
  return text;
}

}  // namespace

std::u16string StyleCategoryName(std::int32_t number) {
  static const char16_t* const kNames[] = {u"normal", u"heading 1", u"heading 2", u"heading 3",
                                           u"user 1", u"user 2",    u"user 3"};
  return number >= 0 && number < 7 ? kNames[number] : kNames[0];
}

SkinInfo::SkinInfo(SkinManager& owner, std::u16string name, std::int32_t index)
    : owner_(owner), name_(std::move(name)), index_(index) {
  ReadTextStyles();
}

// Call this before the skin is handed out: FindStyle lends references into styles_, and inserting
// at the front would invalidate them. The images are only recorded here; LoadBitmapLocked decodes
// them when they are asked for.
void SkinInfo::AddStored(const StoredSkin& stored) {
  for (const StoredSkinImage& image : stored.images) {
    AnimRef bitmap(new CAnimBitmap(image.name, image.kind));
    bitmap->KeepStored(image);
    bitmaps_.push_back(std::move(bitmap));
  }
  styles_.insert(styles_.begin(), stored.styles.begin(), stored.styles.end());
}

void SkinInfo::ReadTextStyles() {
  const std::filesystem::path root = owner_.SkinsRoot();
  const std::u16string folder = platform::LastPathComponent(name_);
  std::optional<std::filesystem::path> path;
  if (!root.empty() && !folder.empty())
    path = platform::FindIgnoringCase(root / platform::NativePath(folder) / "global.txt");
  // The default file is read only when the skin has none of its own. The two are not merged, so a
  // category missing from the skin's own file is not looked up in the default one.
  if (!root.empty() && !path) path = platform::FindIgnoringCase(root / "default" / "global.txt");
  if (!path) {
    // Without a "default" folder, the plug-in's own default styles stand in for its global.txt.
    const std::vector<TextStyle>& own = DefaultSkinStyles();
    styles_.insert(styles_.end(), own.begin(), own.end());
    return;
  }
  std::vector<TextStyle> read = ParseGlobalStyles(ReadStyleFile(*path), owner_.InstalledFamilies());
  styles_.insert(styles_.end(), read.begin(), read.end());
}

// True means the image was found and ends the caller's search; a zero or false result from
// ReadDescriptor counts as success, hence the negation at the end.
bool SkinInfo::LoadFromFolder(CAnimBitmap& bitmap, const std::u16string& folder,
                              const std::u16string& file) const {
  const std::filesystem::path root = owner_.SkinsRoot();
  if (root.empty()) return false;
  // A skin called "global" has its images directly in the root, not in a subfolder.
  const std::filesystem::path dir =
      folder == u"global" ? root : root / platform::NativePath(folder);
  std::filesystem::path path = dir / platform::NativePath(file);
  // A name whose own extension exists on disk is used as it stands. Otherwise "knob.tga" or plain
  // "knob" becomes "knob.png", and "knob.bmp" if there is no such .png.
  if (!path.has_extension() || !platform::FindIgnoringCase(path)) {
    const std::u16string stem = WithoutExtension(file);
    path = dir / platform::NativePath(stem + u".png");
    if (!platform::FindIgnoringCase(path)) path = dir / platform::NativePath(stem + u".bmp");
  }
  return !bitmap.ReadDescriptor(path);
}

AnimRef SkinInfo::LoadBitmap(std::u16string_view name, std::int32_t kind) {
  // Names come from project data: only the last component is looked for, inside the skin.
  const std::u16string file = platform::LastPathComponent(name);
  const std::u16string key = WithoutExtension(file);
  // A name such as ".png" has nothing before its dot, so there is no key to cache it under.
  if (key.empty()) return {};
  std::lock_guard lock(owner_.ImagesLock());
  return LoadBitmapLocked(file, key, kind);
}

// The caller holds the images lock. This is apart from LoadBitmap because it calls itself on the
// built-in skin, and a std::mutex must not be locked twice by one thread.
AnimRef SkinInfo::LoadBitmapLocked(const std::u16string& file, const std::u16string& key,
                                   std::int32_t kind) {
  for (const AnimRef& cached : bitmaps_)
    if (cached->Name() == key && cached->Kind() == kind) {
      // Pixels may be absent because the image was never decoded, was dropped to save memory, or
      // did not fit the budget; each new request tries again. An entry with neither pixels nor
      // stored data is a remembered failure and gives null.
      if (!cached->HasPixels() && cached->HasStored()) owner_.DecodeWithinBudget(*cached);
      return cached->HasPixels() ? cached : AnimRef{};
    }
  SkinInfo& builtIn = owner_.BuiltIn();
  if (this == &builtIn) {
    // The plug-in's own image, drawn now, ahead of the skins folder, as a project's image is.
    const StoredSkinImage* drawn = DefaultSkinImage(key);
    if (drawn != nullptr && drawn->kind == kind) {
      AnimRef bitmap(new CAnimBitmap(key, kind));
      bitmap->KeepStored(*drawn);
      bitmaps_.push_back(bitmap);
      owner_.DecodeWithinBudget(*bitmap);
      return bitmap->HasPixels() ? bitmap : AnimRef{};
    }
  }
  AnimRef bitmap(new CAnimBitmap(key, kind));
  const std::u16string own = platform::LastPathComponent(name_);
  // The skin's own folder comes first, then "default". An empty skin name goes straight to
  // "default", and the default skin does not search its folder twice.
  if (own.empty() || !LoadFromFolder(*bitmap, own, file))
    if (own != kDefaultSkin) LoadFromFolder(*bitmap, std::u16string(kDefaultSkin), file);
  // The test against builtIn stops the recursion: the built-in skin has nothing further to ask. On
  // success this skin caches the same bitmap object, not a copy.
  if (!bitmap->HasPixels() && this != &builtIn) {
    // The plug-in's own image of that name, shared with its skin.
    if (AnimRef own = builtIn.LoadBitmapLocked(file, key, kind)) bitmap = own;
  }
  bitmaps_.push_back(bitmap);
  return bitmap->HasPixels() ? bitmap : AnimRef{};
}

void SkinInfo::DropUnlentPixels() {
  // The cache itself holds one reference, so a count of 1 means nobody else uses the image. Images
  // without stored data keep their pixels, because they could not be decoded again from memory.
  for (const AnimRef& cached : bitmaps_)
    if (cached->References() == 1 && cached->HasStored()) cached->DropPixels();
}

// The first match wins, which is how a project's style beats one of the same category from disk.
// The reference points into styles_ or to a static default, so it is valid as long as the list
// does not change.
const TextStyle& SkinInfo::FindStyle(std::u16string_view category) const {
  static const TextStyle kDefault = MakeTextStyle(u"", 0);
  const std::u16string wanted = ToLower(category);
  for (const TextStyle& style : styles_)
    if (ToLower(style.category) == wanted) return style;
  return kDefault;
}

std::shared_ptr<platform::Font> SkinInfo::GetFontByName(std::u16string_view category) {
  return owner_.LookupFont(FindStyle(category)).font;
}

platform::POINT SkinInfo::GetTextMetrics(std::u16string_view category) {
  const CachedFont cached = owner_.LookupFont(FindStyle(category));
  return {cached.averageWidth, cached.averageHeight};
}

}  // namespace quillon::skins
