// A project's skin images cost their stored bytes until a panel asks for them: reading a skin of a
// hundred large images decodes none, and panels holding them all keep the decoded pixels within
// the images' budget; the images no panel holds any more make room for the next ones.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/skins/SkinManager.h"
#include "tests/support/ImageFiles.h"

namespace quillon {
namespace {

using skins::CSkinBitmap;

constexpr std::int32_t kSide = 2048;  // 16 MB a decoded image
constexpr int kImages = 100;

std::u16string ImageName(int i) {
  return u"large " + std::u16string(1, u'a' + i / 26) + std::u16string(1, u'a' + i % 26);
}

StoredSkin LargeSkin() {
  test::PngPicture png;
  png.width = kSide, png.height = kSide, png.colourType = 0, png.bitDepth = 8;
  png.samples.assign(static_cast<std::size_t>(kSide) * kSide, 77);
  StoredSkinImage image;
  image.bytes = test::EncodePng(png);  // a few kilobytes: one grey
  image.layout = {5, -1, 50, 0, 0, 0, 10, 10, kSide, kSide, 0, 1};
  StoredSkin skin{u"Large", {}, {}};
  for (int i = 0; i < kImages; ++i) {
    image.name = ImageName(i);
    skin.images.push_back(image);
  }
  return skin;
}

TEST(SkinImageBudget, ImagesDecodeWhenAskedForAndStayWithinTheBudget) {
  const std::int64_t before = CSkinBitmap::HeldPixelBytes();
  skins::SkinManager manager;
  manager.AddStoredSkins({LargeSkin()});
  EXPECT_EQ(CSkinBitmap::HeldPixelBytes(), before);  // read, not decoded

  skins::SkinInfo& skin = *manager.FindSkin(u"large");
  constexpr std::int64_t kImageBytes = std::int64_t{kSide} * kSide * 4;
  const int fit = static_cast<int>((skins::kSkinImageBudget - before) / kImageBytes);
  ASSERT_GT(fit, 2);
  ASSERT_LT(fit, kImages);

  // A panel that holds every image: the first that fit are drawn, the rest are not.
  std::vector<skins::AnimRef> panel;
  for (int i = 0; i < kImages; ++i) panel.push_back(skin.LoadBitmap(ImageName(i), 0));
  EXPECT_LE(CSkinBitmap::HeldPixelBytes(), skins::kSkinImageBudget);
  for (int i = 0; i < kImages; ++i) EXPECT_EQ(static_cast<bool>(panel[i]), i < fit) << i;
  ASSERT_TRUE(panel[0]);
  EXPECT_EQ(panel[0]->PixelAt(kSide - 1, kSide - 1), 0x004D4D4Du);
  EXPECT_EQ(panel[0]->lastFrame, 0);

  // That panel closes; the next one shows the last images, decoded in place of the first.
  panel.clear();
  for (int i = kImages - fit; i < kImages; ++i) {
    const skins::AnimRef image = skin.LoadBitmap(ImageName(i), 0);
    ASSERT_TRUE(image) << i;
    panel.push_back(image);
  }
  EXPECT_LE(CSkinBitmap::HeldPixelBytes(), skins::kSkinImageBudget);
  EXPECT_FALSE(skin.LoadBitmap(ImageName(0), 0));  // not while the second panel holds its share
  // An image a panel let go decodes again, the same as before.
  panel.clear();
  const skins::AnimRef again = skin.LoadBitmap(ImageName(0), 0);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->PixelAt(0, 0), 0x004D4D4Du);
}

}  // namespace
}  // namespace quillon
