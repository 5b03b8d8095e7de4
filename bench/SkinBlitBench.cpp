// The skin blits over a whole paint tile (128 x 128 pixels of partly transparent image): plain,
// gamma-correct and tinted mask, and a PNG decode of a knob strip.

#include <benchmark/benchmark.h>

#include "document/skins/StoredSkins.h"
#include "panel/skins/CSkinBitmap.h"
#include "platform/gfx/PngRead.h"
#include "tests/support/ImageFiles.h"

namespace {

using namespace quillon;

// One running ramp fills the interleaved channels, so neighbouring channels differ. With colour
// type 6 (RGBA) the alpha of pixel p is (28p + 21) % 256, giving 21, 49, 77 and so on; it is never
// 0 or 255, so no pixel is fully clear or opaque. Grey samples run through all 256 values.
test::PngPicture Gradient(int colourType) {
  test::PngPicture picture;
  picture.width = 128, picture.height = 128, picture.colourType = colourType, picture.bitDepth = 8;
  const int channels = test::PngChannels(colourType);
  for (int i = 0; i < 128 * 128 * channels; ++i)
    picture.samples.push_back(static_cast<std::uint16_t>((i * 7) % 256));
  return picture;
}

// Both bitmaps are static and outlive each benchmark; the PNG is encoded and loaded only while the
// chosen one has no pixels, before timing begins.
skins::CSkinBitmap& Image(std::int32_t kind) {
  static skins::CSkinBitmap colour(u"colour", 0), mask(u"mask", skins::kCoverageKind);
  skins::CSkinBitmap& bitmap = kind == skins::kCoverageKind ? mask : colour;
  if (!bitmap.HasPixels()) {
    StoredSkinImage stored;
    stored.kind = kind;
    stored.bytes = test::EncodePng(Gradient(kind == skins::kCoverageKind ? 0 : 6));
    bitmap.LoadStored(stored);
  }
  return bitmap;
}

template <typename Draw>
void TileBench(benchmark::State& state, std::int32_t kind, Draw draw) {
  // The image is fetched here so that a first load stays outside the timed loop.
  const skins::CSkinBitmap& bitmap = Image(kind);
  platform::Surface tile(128, 128, platform::RowOrder::bottomUp);
  // The tile is filled once, so each draw lands on the result of the one before.
  tile.Fill(0x336699);
  platform::DC dc(tile);
  for (auto _ : state) {
    draw(bitmap, dc);
    benchmark::DoNotOptimize(tile.Bits());
  }
  // Items are pixels, 16384 per iteration.
  state.SetItemsProcessed(state.iterations() * 128 * 128);
}

void BM_BlendInto(benchmark::State& state) {
  TileBench(state, 0, [](const skins::CSkinBitmap& b, platform::DC& dc) {
    b.BlendInto(dc, 0, 0, 128, 128, 0, 0);
  });
}
void BM_BlendIntoLinear(benchmark::State& state) {
  TileBench(state, 0, [](const skins::CSkinBitmap& b, platform::DC& dc) {
    b.BlendIntoLinear(dc, 0, 0, 128, 128, 0, 0);
  });
}
void BM_TintInto(benchmark::State& state) {
  // The coverage kind makes Image return the mask, which the tint colour is drawn through.
  TileBench(state, skins::kCoverageKind, [](const skins::CSkinBitmap& b, platform::DC& dc) {
    b.TintInto(dc, 0, 0, 128, 128, 0, 0, 0x2080FF);
  });
}

void BM_DecodePng(benchmark::State& state) {
  const auto bytes = test::EncodePng(Gradient(6));
  for (auto _ : state) {
    // A new image per iteration keeps one decode from reusing the storage of the last.
    platform::DecodedImage image;
    benchmark::DoNotOptimize(platform::ReadPngMemory(bytes, image, platform::PixelDepth::bits32));
  }
  state.SetItemsProcessed(state.iterations() * 128 * 128);
}

BENCHMARK(BM_BlendInto);
BENCHMARK(BM_BlendIntoLinear);
BENCHMARK(BM_TintInto);
BENCHMARK(BM_DecodePng);

}  // namespace
