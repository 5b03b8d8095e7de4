#pragma once
// One image of a skin: 32-bit pixels 0xTTRRGGBB (T = 255 - alpha; 0 opaque, 255 never drawn), or
// for kind 1 one coverage byte a pixel, rows top first. Loaded from a PNG or BMP file (a BMP takes
// its transparency from "<name>_mask.bmp" beside it, or from a key colour) or from a skin image
// stored in a project, and blended straight into a surface through a device context: plainly,
// gamma-correctly, or (kind 1) as a tinted mask. Every blit is clipped to the device context's
// clip box and to the image itself. GUI thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gfx/DC.h"
#include "platform/gfx/Surface.h"

namespace quillon {
struct StoredSkinImage;
}

namespace quillon::skins {

inline constexpr std::int32_t kCoverageKind = 1;

class CSkinBitmap {
 public:
  CSkinBitmap(std::u16string name, std::int32_t kind);
  virtual ~CSkinBitmap();
  CSkinBitmap(const CSkinBitmap&) = delete;
  CSkinBitmap& operator=(const CSkinBitmap&) = delete;

  // True on failure (missing file, an image that does not decode, a refused size); the bitmap is
  // then left without pixels. keyX < 0: no key colour.
  bool LoadFile(const std::filesystem::path& path, std::int32_t keyX, std::int32_t keyY);
  // Takes a stored image: PNG data (its own size replaces the stored one) or, from the oldest
  // files, raw pixels, of which at most width x height are used (the rest stay invisible).
  virtual void LoadStored(const StoredSkinImage& stored);

  void BlendInto(platform::DC& dc, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                 std::int32_t srcX, std::int32_t srcY) const;
  void BlendIntoLinear(platform::DC& dc, std::int32_t x, std::int32_t y, std::int32_t w,
                       std::int32_t h, std::int32_t srcX, std::int32_t srcY) const;
  // `colour` is a window colour 0x00BBGGRR.
  void TintInto(platform::DC& dc, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                std::int32_t srcX, std::int32_t srcY, std::uint32_t colour) const;

  // 0 outside the image or without pixels of that kind.
  std::uint32_t PixelAt(std::int32_t x, std::int32_t y) const;
  std::uint8_t BytePixelAt(std::int32_t x, std::int32_t y) const;
  bool HasPixels() const { return !pixels_.empty() || !bytes_.empty(); }
  // The pixel memory every skin image of the process holds, in bytes (the images' budget).
  static std::int64_t HeldPixelBytes();

  // An opaque copy: the colour where T = 0, black elsewhere (the panel background). Made once, by
  // whichever panel's thread asks first.
  const platform::Surface& GetGdiBitmap();

  const std::u16string& Name() const { return name_; }
  std::int32_t Kind() const { return kind_; }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }

 protected:
  void Clear();

 private:
  // Brings the process-wide count up to date with the pixels this image now holds.
  void Recount();

  template <typename Mix>
  void Blit(platform::DC& dc, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
            std::int32_t srcX, std::int32_t srcY, Mix mix) const;
  bool LoadBmp(const std::filesystem::path& path, std::int32_t keyX, std::int32_t keyY);
  bool ReadBmpPixels(const std::filesystem::path& path, std::int32_t keyX, std::int32_t keyY);
  void ReadStoredPixels(const StoredSkinImage& stored);

  std::u16string name_;
  std::int32_t kind_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<std::uint32_t> pixels_;  // 32-bit kinds
  std::vector<std::uint8_t> bytes_;    // kind 1
  std::int64_t counted_ = 0;           // this image's share of HeldPixelBytes
  std::mutex opaqueLock_;
  std::unique_ptr<platform::Surface> opaque_;
};

}  // namespace quillon::skins
