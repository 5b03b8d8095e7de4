/*
 * Holds the skins, fonts and font family names that the whole process shares. Projects register
 * skins through AddStoredSkins and panels get them from FindSkin; the skins call back for the
 * root, the built-in skin and the decoding of images. Locks nest in one order, images lock, skins
 * lock, root lock; taking the images lock while holding the skins lock could deadlock with a
 * thread that is decoding.
 */
#include "panel/skins/SkinManager.h"

#include <algorithm>

#include "engine/text/TextTransforms.h"
#include "platform/files/MessageLog.h"
#include "platform/text/TextCodec.h"

namespace quillon::skins {

SkinManager::SkinManager() = default;
SkinManager::~SkinManager() = default;

SkinManager& SkinManager::Instance() {
  static SkinManager manager;
  return manager;
}

std::filesystem::path SkinManager::SkinsRoot() const {
  std::lock_guard lock(rootLock_);
  return root_;
}

void SkinManager::SetSkinsRoot(std::filesystem::path root) {
  std::lock_guard lock(rootLock_);
  root_ = std::move(root);
}

std::size_t SkinManager::SkinCount() const {
  std::lock_guard lock(skinsLock_);
  return skins_.size();
}

void SkinManager::AddStoredSkins(const std::vector<StoredSkin>& skins) {
  std::lock_guard lock(skinsLock_);
  for (const StoredSkin& stored : skins) {
    const std::u16string name = ToLower(stored.name);
    bool held = false;
    // Skins added earlier in this same call are compared too, so of two equal names in one list
    // the first is kept.
    for (const auto& skin : skins_) held = held || ToLower(skin->Name()) == name;
    if (held) continue;
    auto skin = std::make_unique<SkinInfo>(*this, stored.name, 0);
    skin->AddStored(stored);
    skins_.push_back(std::move(skin));
  }
}

SkinInfo* SkinManager::FindSkin(std::u16string_view name) {
  const std::u16string wanted = ToLower(name);
  std::lock_guard lock(skinsLock_);
  SkinInfo* fallback = nullptr;
  for (const auto& skin : skins_) {
    const std::u16string own = ToLower(skin->Name());
    if (own == wanted) return skin.get();
    // A "default" skin replaces a fallback that was merely first in the list. With skins "blue"
    // and "Default", asking for "red" first notes "blue" and then settles on "Default".
    if (own == u"default" && (fallback == nullptr || ToLower(fallback->Name()) != u"default"))
      fallback = skin.get();
    if (fallback == nullptr) fallback = skin.get();
  }
  return fallback ? fallback : &BuiltIn();
}

SkinInfo& SkinManager::BuiltIn() {
  // Its styles come as a skin's styles from disk do; its images are drawn as they are first asked
  // for (SkinInfo::LoadBitmap).
  std::call_once(builtInMade_,
                 [this] { builtIn_ = std::make_unique<SkinInfo>(*this, u"default", 0); });
  return *builtIn_;
}

void SkinManager::DecodeWithinBudget(CAnimBitmap& bitmap) {
  const std::int64_t needed = bitmap.StoredPixelBytes();
  // With 250 MB held and 10 MB needed, 260 exceeds the 256 MB budget, so unused pixels are freed.
  // If that releases 20 MB, the second test sees 240 and the image is decoded.
  if (CSkinBitmap::HeldPixelBytes() + needed > kSkinImageBudget) {
    std::lock_guard lock(skinsLock_);
    for (const auto& skin : skins_) skin->DropUnlentPixels();
    // The built-in skin is not in skins_ and may not exist yet, since a cached project image can
    // get here before anyone has called BuiltIn.
    if (builtIn_) builtIn_->DropUnlentPixels();
  }
  if (CSkinBitmap::HeldPixelBytes() + needed <= kSkinImageBudget) {
    bitmap.Decode();
    return;
  }
  // The address identifies the image. This works because the skin caches keep their bitmaps, so an
  // address is not reused for another image.
  if (std::find(refusedLogged_.begin(), refusedLogged_.end(), &bitmap) != refusedLogged_.end())
    return;
  refusedLogged_.push_back(&bitmap);
  platform::AppendToMessageLog(platform::MessageLogPath(),
                               "The skin image \"" +
                                   platform::Utf16ToUtf8(bitmap.Name().substr(0, 64)) + "\" (" +
                                   std::to_string(needed >> 20) +
                                   " MB) is not shown: the skins' images would take more than " +
                                   std::to_string(kSkinImageBudget >> 20) + " MB.");
}

// The list is filled once and then left alone, so the reference can be read without a lock. Fonts
// installed later are not noticed until the process restarts.
const std::vector<std::u16string>& SkinManager::InstalledFamilies() {
  std::call_once(familiesRead_, [this] {
    for (const std::string& family : platform::InstalledFontFamilies())
      families_.push_back(platform::Utf8ToUtf16(family));
  });
  return families_;
}

}  // namespace quillon::skins
