#include "panel/skins/SkinManager.h"

#include "engine/text/TextTransforms.h"
#include "platform/text/TextCodec.h"

namespace quillon::skins {

SkinManager::SkinManager() = default;
SkinManager::~SkinManager() = default;

SkinManager& SkinManager::Instance() {
  static SkinManager manager;
  return manager;
}

void SkinManager::AddStoredSkins(const std::vector<StoredSkin>& skins) {
  for (const StoredSkin& stored : skins) {
    const std::u16string name = ToLower(stored.name);
    bool held = false;
    for (const auto& skin : skins_) held = held || ToLower(skin->Name()) == name;
    if (held) continue;
    auto skin = std::make_unique<SkinInfo>(*this, stored.name, 0);
    skin->AddStored(stored);
    skins_.push_back(std::move(skin));
  }
}

SkinInfo* SkinManager::FindSkin(std::u16string_view name) {
  const std::u16string wanted = ToLower(name);
  SkinInfo* fallback = nullptr;
  for (const auto& skin : skins_) {
    const std::u16string own = ToLower(skin->Name());
    if (own == wanted) return skin.get();
    if (own == u"default" && (fallback == nullptr || ToLower(fallback->Name()) != u"default"))
      fallback = skin.get();
    if (fallback == nullptr) fallback = skin.get();
  }
  return fallback;
}

const std::vector<std::u16string>& SkinManager::InstalledFamilies() {
  if (!familiesRead_) {
    for (const std::string& family : platform::InstalledFontFamilies())
      families_.push_back(platform::Utf8ToUtf16(family));
    familiesRead_ = true;
  }
  return families_;
}

}  // namespace quillon::skins
