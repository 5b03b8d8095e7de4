// Any bytes as a skin image: the PNG reader (both pixel depths) and the BMP reader either refuse
// them, leaving the caller's image alone, or give exactly width x height pixels within the limits;
// a decoded image then blends into a paint tile through a skin bitmap; as a project's skin image
// it decodes when first asked for, within the images' budget.
//
// A PNG whose header claims more than kDecodedPixels (yet no more than the readers take) is not
// decoded: a few kilobytes of deflate make 16 M pixels, whose conversion under the fuzzer's
// instrumentation took seconds a unit; every path it would take is the same for a smaller image.
// Claims past the readers' limits still go to them, which refuse them before any decoding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "document/skins/StoredSkins.h"
#include "panel/skins/CSkinBitmap.h"
#include "panel/skins/SkinManager.h"
#include "platform/gfx/BmpRead.h"
#include "platform/gfx/PngRead.h"

namespace {

void CheckSize(std::int32_t width, std::int32_t height, std::size_t count) {
  if (width <= 0 || height <= 0 ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) != count ||
      count >= quillon::platform::kMaxPngPixels)
    std::abort();
}

constexpr std::uint64_t kDecodedPixels = std::uint64_t{1} << 21;

bool TooLargeToDecode(std::span<const std::uint8_t> bytes) {
  // Sides past kMaxPngSide give no size.
  const auto size = quillon::platform::PngImageSize(bytes);
  if (!size) return false;
  const std::uint64_t pixels =
      static_cast<std::uint64_t>(size->x) * static_cast<std::uint64_t>(size->y);
  return pixels > kDecodedPixels && pixels < quillon::platform::kMaxPngPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const std::span<const std::uint8_t> bytes(data, size);
  if (TooLargeToDecode(bytes)) return 0;
  for (auto depth : {platform::PixelDepth::bits32, platform::PixelDepth::bits8}) {
    platform::DecodedImage image;
    image.width = -7;
    const platform::PngResult result = platform::ReadPngMemory(bytes, image, depth);
    if (result != platform::PngResult::ok) {
      if (image.width != -7 || !image.pixels.empty() || !image.bytes.empty()) std::abort();
      continue;
    }
    CheckSize(image.width, image.height,
              depth == platform::PixelDepth::bits8 ? image.bytes.size() : image.pixels.size());
  }
  platform::BmpImage bmp;
  bmp.width = -7;
  if (platform::ReadBmpMemory(bytes, bmp).empty())
    CheckSize(bmp.width, bmp.height, bmp.pixels.size());
  else if (bmp.width != -7 || !bmp.pixels.empty())
    std::abort();

  StoredSkinImage stored;
  stored.bytes.assign(data, data + size);
  skins::CSkinBitmap bitmap(u"fuzz", 0);
  bitmap.LoadStored(stored);
  platform::Surface tile(128, 128, platform::RowOrder::bottomUp);
  platform::DC dc(tile);
  dc.SetViewportOrg({-3, 5});
  bitmap.BlendInto(dc, -2, -2, 200, 200, 0, 0);
  bitmap.BlendIntoLinear(dc, 10, 10, 20, 20, 1, 1);

  stored.name = u"fuzz";
  skins::SkinManager manager;
  manager.AddStoredSkins({{u"Fuzz", {stored}, {}}});
  if (const skins::AnimRef lent = manager.FindSkin(u"fuzz")->LoadBitmap(u"fuzz.png", 0)) {
    if (lent->Width() <= 0 || lent->Height() <= 0) std::abort();
    lent->BlendInto(dc, 0, 0, 128, 128, 0, 0);
  }
  if (skins::CSkinBitmap::HeldPixelBytes() > skins::kSkinImageBudget) std::abort();
  return 0;
}
