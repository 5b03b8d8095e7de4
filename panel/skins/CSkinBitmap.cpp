/*
 * Loads skin images from BMP, PNG or project data and blends them into a drawing surface. An image
 * holds either 32-bit pixels, whose top byte is transparency (0 opaque, 255 invisible), or one
 * coverage byte per pixel that is tinted when drawn. Loading starts with Clear and, once the
 * buffers are filled, ends with Recount, which keeps a process-wide total of held bytes. The
 * drawing methods share Blit for clipping and differ in how they mix a pixel. The file loaders
 * answer true on failure.
 */
#include "panel/skins/CSkinBitmap.h"

#include <algorithm>
#include <atomic>
#include <cctype>

#include "document/skins/StoredSkins.h"
#include "panel/skins/GammaTables.h"
#include "platform/files/Files.h"
#include "platform/gfx/BmpRead.h"
#include "platform/gfx/PngRead.h"

namespace quillon::skins {

namespace {

// Black with transparency 255, which drawing leaves out.
constexpr std::uint32_t kInvisible = 0xFF000000;

// Shared by all images on all threads, hence atomic; Recount adds differences to it.
std::atomic<std::int64_t> gHeldPixelBytes = 0;

std::uint32_t Channel(std::uint32_t p, int shift) { return (p >> shift) & 0xFF; }

// Per channel, `over` onto `under` with T/256 of `under` showing (arithmetic shift of the signed
// difference).
std::uint32_t PlainMix(std::uint32_t over, std::uint32_t under, std::int32_t t) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::int32_t p = static_cast<std::int32_t>(Channel(over, shift));
    const std::int32_t d = static_cast<std::int32_t>(Channel(under, shift));
    // With 100 over 200 and t = 128, the result is 100 + (100 * 128 >> 8) = 150. The difference
    // may be negative, so the arithmetic is signed.
    out |= static_cast<std::uint32_t>(p + ((d - p) * t >> 8)) << shift;
  }
  return out;
}

std::uint32_t LinearMix(std::uint32_t over, std::uint32_t under, std::int32_t t) {
  const GammaTables& g = Gamma();
  // Rescales t from 0..255 to 0..16384 with rounding, so 255 maps to exactly 16384. Like t, it is
  // the share of `under`.
  const std::int32_t weight = (t * 16384 + 127) / 255;
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    out |= MixLinear(g, Channel(over, shift), Channel(under, shift), weight) << shift;
  return out;
}

// A skin pixel over a tile pixel: transparency 0 replaces it, 255 leaves it, between them Mix.
template <std::uint32_t (*Mix)(std::uint32_t, std::uint32_t, std::int32_t)>
void Over(std::uint32_t p, std::uint32_t& d) {
  const auto t = static_cast<std::int32_t>(p >> 24);
  if (t == 0)
    d = p & 0xFFFFFF;
  else if (t != 255)
    d = Mix(p, d, t);
}

bool IsPngPath(const std::filesystem::path& path) {
  // Lower-cased first, so ".PNG" counts too; LoadFile reads any other extension as a BMP.
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".png";
}

bool SizeAccepted(std::int32_t width, std::int32_t height) {
  // The sides are checked before the product, which is formed in 64 bits so that it cannot
  // overflow.
  return width > 0 && height > 0 && width <= platform::kMaxBmpSide &&
         height <= platform::kMaxBmpSide &&
         static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <
             platform::kMaxBmpPixels;
}

}  // namespace

CSkinBitmap::CSkinBitmap(std::u16string name, std::int32_t kind)
    : name_(std::move(name)), kind_(kind) {}

// Clearing also takes this image's bytes out of the shared total.
CSkinBitmap::~CSkinBitmap() { Clear(); }

std::int64_t CSkinBitmap::HeldPixelBytes() { return gHeldPixelBytes.load(); }

void CSkinBitmap::Recount() {
  const auto now = static_cast<std::int64_t>(pixels_.size() * 4 + bytes_.size());
  // Adds just the change since the last count: going from 4000 bytes to 1000 subtracts 3000, and a
  // repeated call adds 0.
  gHeldPixelBytes += now - counted_;
  counted_ = now;
}

void CSkinBitmap::Clear() {
  // The opaque copy was made from the old pixels. width_ and height_ keep their values, so readers
  // must test the buffers for emptiness, not the size.
  opaque_.reset();
  // Give the memory back, not only the contents.
  std::vector<std::uint32_t>().swap(pixels_);
  std::vector<std::uint8_t>().swap(bytes_);
  Recount();
}

bool CSkinBitmap::LoadFile(const std::filesystem::path& path, std::int32_t keyX,
                           std::int32_t keyY) {
  // Done before the file is looked up, so a failed load leaves no earlier pixels behind.
  Clear();
  const auto found = platform::FindIgnoringCase(path);
  if (!found || !platform::FileExists(*found)) return true;
  if (!IsPngPath(*found)) return LoadBmp(*found, keyX, keyY);
  platform::DecodedImage image;
  const auto depth =
      kind_ == kCoverageKind ? platform::PixelDepth::bits8 : platform::PixelDepth::bits32;
  // An undecodable PNG counts as missing, so the skin can look in its "default" folder.
  if (platform::ReadPngFile(*found, image, depth) != platform::PngResult::ok) return true;
  width_ = image.width;
  height_ = image.height;
  pixels_ = std::move(image.pixels);
  bytes_ = std::move(image.bytes);
  Recount();
  return false;
}

bool CSkinBitmap::LoadBmp(const std::filesystem::path& path, std::int32_t keyX, std::int32_t keyY) {
  // ReadBmpPixels has several exits; counting here covers all of them.
  const bool failed = ReadBmpPixels(path, keyX, keyY);
  Recount();
  return failed;
}

bool CSkinBitmap::ReadBmpPixels(const std::filesystem::path& path, std::int32_t keyX,
                                std::int32_t keyY) {
  platform::BmpImage image;
  // An empty answer means the BMP was read.
  if (!platform::ReadBmpFile(path, image).empty()) return true;
  width_ = image.width;
  height_ = image.height;
  if (kind_ == kCoverageKind) {
    bytes_.resize(image.pixels.size());
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
      const std::uint32_t p = image.pixels[i];
      // Coverage is the mean of the three channels: 30, 60 and 90 give 60.
      bytes_[i] = static_cast<std::uint8_t>((Channel(p, 16) + Channel(p, 8) + Channel(p, 0)) / 3);
    }
    return false;
  }
  pixels_ = std::move(image.pixels);
  std::filesystem::path maskPath = path;
  maskPath.replace_extension();
  // "knob.bmp" looks for "knob_mask.bmp". A readable mask takes precedence over the colour key.
  maskPath += "_mask.bmp";
  platform::BmpImage mask;
  const auto maskFound = platform::FindIgnoringCase(maskPath);
  if (maskFound && platform::ReadBmpFile(*maskFound, mask).empty()) {
    // T is the mask's red; where a smaller mask does not reach, the image stays opaque.
    for (std::int32_t y = 0; y < std::min(height_, mask.height); ++y)
      for (std::int32_t x = 0; x < std::min(width_, mask.width); ++x)
        pixels_[static_cast<std::size_t>(y) * width_ + x] |=
            Channel(mask.pixels[static_cast<std::size_t>(y) * mask.width + x], 16) << 24;
  } else if (keyX >= 0 && keyX < width_ && keyY >= 0 && keyY < height_) {
    // Copied by value, because the loop below overwrites the key pixel itself.
    const std::uint32_t key = pixels_[static_cast<std::size_t>(keyY) * width_ + keyX];
    for (std::uint32_t& p : pixels_)
      if (p == key) p = kInvisible;
  }
  return false;
}

void CSkinBitmap::LoadStored(const StoredSkinImage& stored) {
  Clear();
  ReadStoredPixels(stored);
  Recount();
}

void CSkinBitmap::ReadStoredPixels(const StoredSkinImage& stored) {
  // The record's kind replaces the one given to the constructor, and it selects the decoding depth
  // below.
  kind_ = stored.kind;
  width_ = stored.width;
  height_ = stored.height;
  if (!stored.rawPixels) {
    platform::DecodedImage image;
    const auto depth =
        kind_ == kCoverageKind ? platform::PixelDepth::bits8 : platform::PixelDepth::bits32;
    // On failure both buffers stay empty, although the size from the record is already set.
    if (platform::ReadPngMemory(stored.bytes, image, depth) != platform::PngResult::ok) return;
    width_ = image.width;
    height_ = image.height;
    pixels_ = std::move(image.pixels);
    bytes_ = std::move(image.bytes);
    return;
  }
  // Raw pixels are 32-bit words; the stored size decides the buffer, not the stored count.
  if (kind_ == kCoverageKind || !SizeAccepted(width_, height_)) return;
  // Pixels the record does not supply stay invisible: a 10 x 10 image with 200 bytes gets 50
  // words, its first five rows.
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), kInvisible);
  const std::size_t count = std::min(pixels_.size(), stored.bytes.size() / 4);
  // Words are stored low byte first, so the fourth byte is the transparency.
  for (std::size_t i = 0; i < count; ++i)
    pixels_[i] =
        static_cast<std::uint32_t>(stored.bytes[4 * i] | stored.bytes[4 * i + 1] << 8 |
                                   stored.bytes[4 * i + 2] << 16 | stored.bytes[4 * i + 3] << 24);
}

// Cuts the rectangle to the clip box, then to the image, and calls mix with a source index and the
// target pixel. Both cuts must come before the loops, which index without checks.
template <typename Mix>
void CSkinBitmap::Blit(platform::DC& dc, std::int32_t x, std::int32_t y, std::int32_t w,
                       std::int32_t h, std::int32_t srcX, std::int32_t srcY, Mix mix) const {
  const platform::RECT clip = dc.ClipBox();
  h = std::min(h, clip.bottom - y);
  w = std::min(w, clip.right - x);
  if (h < 0 || w < 0) return;
  if (x < clip.left) {
    // With clip.left 10, x 4 and w 20, the width becomes 14, srcX grows by 6 and x becomes 10. The
    // min stops a rectangle wholly left of the clip at width 0.
    const std::int32_t a = std::min(clip.left, x + w);
    w = x + w - a;
    srcX += a - x;
    x = a;
  }
  if (y < clip.top) {
    const std::int32_t a = std::min(clip.top, y + h);
    h -= a - y;
    srcY += a - y;
    y = a;
  }
  // The source region stays inside the image.
  if (srcX < 0) x -= srcX, w += srcX, srcX = 0;
  // A source start of -3 moves the target down 3 rows and drops 3 rows, so the rest keeps its
  // place.
  if (srcY < 0) y -= srcY, h += srcY, srcY = 0;
  // A start past the image's edge makes this negative, and the test below then draws nothing.
  w = std::min(w, width_ - srcX);
  h = std::min(h, height_ - srcY);
  if (w <= 0 || h <= 0) return;
  const platform::POINT origin = dc.ViewportOrg();
  platform::Surface& target = dc.Target();
  for (std::int32_t j = 0; j < h; ++j) {
    // The clip box and x, y are relative to the viewport, while rows belong to the surface, so the
    // origin is added here.
    std::uint32_t* row = target.Row(origin.y + y + j) + origin.x + x;
    const std::size_t source = static_cast<std::size_t>(srcY + j) * width_ + srcX;
    for (std::int32_t i = 0; i < w; ++i) mix(source + i, row[i]);
  }
}

void CSkinBitmap::BlendInto(platform::DC& dc, std::int32_t x, std::int32_t y, std::int32_t w,
                            std::int32_t h, std::int32_t srcX, std::int32_t srcY) const {
  // A coverage image or a cleared one has no 32-bit pixels but may still have a size, so Blit
  // would index an empty buffer.
  if (pixels_.empty()) return;
  Blit(dc, x, y, w, h, srcX, srcY,
       [this](std::size_t at, std::uint32_t& d) { Over<PlainMix>(pixels_[at], d); });
}

void CSkinBitmap::BlendIntoLinear(platform::DC& dc, std::int32_t x, std::int32_t y, std::int32_t w,
                                  std::int32_t h, std::int32_t srcX, std::int32_t srcY) const {
  if (pixels_.empty()) return;
  Blit(dc, x, y, w, h, srcX, srcY,
       [this](std::size_t at, std::uint32_t& d) { Over<LinearMix>(pixels_[at], d); });
}

void CSkinBitmap::TintInto(platform::DC& dc, std::int32_t x, std::int32_t y, std::int32_t w,
                           std::int32_t h, std::int32_t srcX, std::int32_t srcY,
                           std::uint32_t colour) const {
  if (bytes_.empty()) return;
  // The colour has red in its low byte and pixels have it in bits 16 to 23, so 0x0000FF becomes
  // 0xFF0000.
  const std::uint32_t k = Channel(colour, 0) << 16 | Channel(colour, 8) << 8 | Channel(colour, 16);
  Blit(dc, x, y, w, h, srcX, srcY, [this, k](std::size_t at, std::uint32_t& d) {
    // Coverage is the opposite of transparency: 255 writes the colour, 0 leaves the target, and
    // 200 mixes with a transparency of 55.
    const std::int32_t s = bytes_[at];
    if (s == 255)
      d = k;
    else if (s != 0)
      d = LinearMix(k, d, 255 - s);
  });
}

std::uint32_t CSkinBitmap::PixelAt(std::int32_t x, std::int32_t y) const {
  // Outside the image the answer is 0, which is also the value of an opaque black pixel.
  if (pixels_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

std::uint8_t CSkinBitmap::BytePixelAt(std::int32_t x, std::int32_t y) const {
  if (bytes_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return bytes_[static_cast<std::size_t>(y) * width_ + x];
}

const platform::Surface& CSkinBitmap::GetGdiBitmap() {
  // The copy is built on first use, and the lock keeps two threads from building it at once. The
  // reference is valid until Clear.
  std::lock_guard lock(opaqueLock_);
  if (opaque_) return *opaque_;
  // The size can outlive the pixels, so this decides both the surface size and whether the loop
  // runs.
  const bool any = !pixels_.empty();
  opaque_ = std::make_unique<platform::Surface>(any ? width_ : 0, any ? height_ : 0,
                                                platform::RowOrder::bottomUp);
  for (std::int32_t y = 0; any && y < height_; ++y)
    for (std::int32_t x = 0; x < width_; ++x) {
      const std::uint32_t p = pixels_[static_cast<std::size_t>(y) * width_ + x];
      // Any transparency at all, even 1, turns the pixel black here; nothing is blended.
      opaque_->Row(y)[x] = (p >> 24) == 0 ? p : 0;
    }
  return *opaque_;
}

}  // namespace quillon::skins
