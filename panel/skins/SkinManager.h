#pragma once
// Every skin of the process, shared by the plug-in instances in it: the skins projects store
// (the first skin of a name, ignoring case, wins), the font cache of their text styles, and the
// skins root on disk. The root starts empty, and with an empty root nothing is read from disk
// (a relative path would depend on the host's working folder). GUI thread.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "panel/skins/FontCache.h"
#include "panel/skins/SkinInfo.h"

namespace quillon::skins {

class SkinManager {
 public:
  SkinManager();
  ~SkinManager();
  SkinManager(const SkinManager&) = delete;
  SkinManager& operator=(const SkinManager&) = delete;

  // The process-wide manager, made on first use.
  static SkinManager& Instance();

  const std::filesystem::path& SkinsRoot() const { return root_; }
  void SetSkinsRoot(std::filesystem::path root) { root_ = std::move(root); }

  // Takes a project's stored skins; a name the manager already holds (ignoring case) is skipped.
  void AddStoredSkins(const std::vector<StoredSkin>& skins);
  // The skin of that name ignoring case, else "default", else the first skin; null without skins.
  SkinInfo* FindSkin(std::u16string_view name);
  std::size_t SkinCount() const { return skins_.size(); }

  CachedFont LookupFont(const TextStyle& style) { return fonts_.Lookup(style); }
  const FontCache& Fonts() const { return fonts_; }
  // The installed font families, asked for once.
  const std::vector<std::u16string>& InstalledFamilies();

 private:
  std::vector<std::unique_ptr<SkinInfo>> skins_;
  FontCache fonts_;
  std::filesystem::path root_;
  std::vector<std::u16string> families_;
  bool familiesRead_ = false;
};

}  // namespace quillon::skins
