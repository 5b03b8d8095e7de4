#pragma once
// Every skin of the process, shared by the plug-in instances in it: the skins projects store
// (the first skin of a name, ignoring case, wins), the font cache of their text styles, and the
// skins root on disk. The root starts empty, and with an empty root nothing is read from disk
// (a relative path would depend on the host's working folder). Any GUI thread: the instances of
// one process may run their editors on GUI threads of their own, so the skin list, the images
// the skins lend and the font cache each keep a lock.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "panel/skins/FontCache.h"
#include "panel/skins/SkinInfo.h"

namespace quillon::skins {

// The most pixel memory the skin images of the process hold at once: room for the backgrounds
// and control images of several large panels.
inline constexpr std::int64_t kSkinImageBudget = std::int64_t{256} << 20;

class SkinManager {
 public:
  SkinManager();
  ~SkinManager();
  SkinManager(const SkinManager&) = delete;
  SkinManager& operator=(const SkinManager&) = delete;

  // The process-wide manager, made on first use.
  static SkinManager& Instance();

  std::filesystem::path SkinsRoot() const;
  void SetSkinsRoot(std::filesystem::path root);

  // Takes a project's stored skins; a name the manager already holds (ignoring case) is skipped.
  void AddStoredSkins(const std::vector<StoredSkin>& skins);
  // The skin of that name ignoring case, else "default", else the first skin; without skins from
  // projects, the plug-in's own default skin. Never null.
  SkinInfo* FindSkin(std::u16string_view name);
  // The plug-in's own "default" skin (DefaultSkin.h), made on first use: the last resort for
  // images and text styles that neither a project nor the skins folder has.
  SkinInfo& BuiltIn();
  std::size_t SkinCount() const;

  CachedFont LookupFont(const TextStyle& style) { return fonts_.Lookup(style); }
  const FontCache& Fonts() const { return fonts_; }
  // The installed font families, asked for once.
  const std::vector<std::u16string>& InstalledFamilies();
  // Held while a skin's image cache is read or changed, and while images are decoded.
  std::mutex& ImagesLock() { return imagesLock_; }
  // Decodes a project's image if the pixels of every skin image stay within kSkinImageBudget,
  // first freeing images no panel holds; otherwise leaves it undecoded (not drawn) and says so in
  // the log, once. Under ImagesLock.
  void DecodeWithinBudget(CAnimBitmap& bitmap);

 private:
  mutable std::mutex skinsLock_;
  std::vector<std::unique_ptr<SkinInfo>> skins_;  // only ever grows: skins handed out stay
  FontCache fonts_;
  mutable std::mutex rootLock_;
  std::filesystem::path root_;
  std::once_flag builtInMade_;
  std::unique_ptr<SkinInfo> builtIn_;
  std::once_flag familiesRead_;
  std::vector<std::u16string> families_;
  std::mutex imagesLock_;
  std::vector<const CAnimBitmap*> refusedLogged_;  // under imagesLock_
};

}  // namespace quillon::skins
