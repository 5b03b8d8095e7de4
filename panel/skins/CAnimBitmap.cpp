/*
 * Fills in the frame layout of a skin image and manages when its pixels are decoded.
 * ReadDescriptor takes the layout from a text file beside the image, and LoadStored takes it from
 * a project record; when loading from a file succeeds, and after LoadStored, KeepInsideImage fits
 * the layout to the pixels. For delayed decoding, KeepStored comes first, then Decode, and
 * DropPixels and Decode may alternate after that.
 */
#include "panel/skins/CAnimBitmap.h"

#include <algorithm>
#include <string>

#include "document/skins/StoredSkins.h"
#include "panel/skins/LayoutDescriptor.h"
#include "platform/files/Files.h"
#include "platform/gfx/PngRead.h"

namespace quillon::skins {

namespace {

// Descriptors are a few lines; anything longer is not one.
constexpr std::int64_t kMaxDescriptorBytes = 64 * 1024;

// Answers an empty string when the file is missing or cannot be opened. A longer file is cut at
// the limit, and the text shrinks to what was really read, with a failed read counting as 0 bytes.
std::string ReadSmallText(const std::filesystem::path& path) {
  const auto found = platform::FindIgnoringCase(path);
  platform::File file;
  if (!found || !file.Open(*found, platform::FileMode::read)) return {};
  std::string text(
      static_cast<std::size_t>(std::clamp<std::int64_t>(file.Size(), 0, kMaxDescriptorBytes)),
      '\0');
  text.resize(static_cast<std::size_t>(
      std::max<std::int64_t>(file.Read(text.data(), static_cast<std::int64_t>(text.size())), 0)));
  return text;
}

// The layout in stored order: segment count, mouse response, handle range end and start, handle
// rectangle, frame width and height, last frame, type.
enum StoredLayout {
  // These values index StoredSkinImage::layout, so their order is the stored format. The range end
  // comes before its start.
  kSegments,
  kResponse,
  kRangeEnd,
  kRangeStart,
  kLeft,
  kTop,
  kRight,
  kBottom,
  kFrameW,
  kFrameH,
  kLast,
  kType
};

}  // namespace

CAnimBitmap::CAnimBitmap(std::u16string name, std::int32_t kind)
    : CSkinBitmap(std::move(name), kind) {}

void CAnimBitmap::Apply(const LayoutDescriptor& d) {
  // Values the descriptor leaves out keep what the object already holds.
  if (d.type) type = *d.type;
  if (d.frameSize) frameSize = {(*d.frameSize)[0], (*d.frameSize)[1]};
  // The descriptor lists top, bottom, left, right, while the field holds left, right, top, bottom:
  // 1, 2, 3, 4 becomes 3, 4, 1, 2.
  if (d.padding) padding = {(*d.padding)[2], (*d.padding)[3], (*d.padding)[0], (*d.padding)[1]};
  if (d.handleRect)
    handleRect = {(*d.handleRect)[0], (*d.handleRect)[1], (*d.handleRect)[2], (*d.handleRect)[3]};
  if (d.handleRange) handleRangeStart = (*d.handleRange)[0], handleRangeEnd = (*d.handleRange)[1];
  if (d.mouseResponse) mouseResponse = *d.mouseResponse;
  if (d.segmentCount) segmentCount = *d.segmentCount;
}

bool CAnimBitmap::ReadDescriptor(const std::filesystem::path& path) {
  std::filesystem::path textPath = path;
  textPath.replace_extension(".txt");
  const LayoutDescriptor d = ParseLayoutDescriptor(ReadSmallText(textPath));
  Apply(d);
  // -1 lies outside any image, which turns the colour key off.
  const std::int32_t keyX = d.transparentPixel ? (*d.transparentPixel)[0] : -1;
  const std::int32_t keyY = d.transparentPixel ? (*d.transparentPixel)[1] : -1;
  if (LoadFile(path, keyX, keyY)) return true;
  if (d.frameSize) {
    FitFrames();
  } else {
    // Without a given frame size the whole image is one frame.
    frameSize = {Width(), Height()};
    lastFrame = 0;
  }
  KeepInsideImage();
  return false;
}

void CAnimBitmap::FitFrames() {
  frameSize = {std::min(frameSize.x, Width()), std::min(frameSize.y, Height())};
  // A height of 310 with frames of 100 gives 3 frames, so the last is 2 and the 10 spare rows are
  // not used.
  lastFrame = frameSize.y > 0 ? Height() / frameSize.y - 1 : 0;
}

void CAnimBitmap::LoadStored(const StoredSkinImage& stored) {
  // The pixels come first, because KeepInsideImage needs the decoded size. If decoding fails, the
  // frame and handle collapse to 0.
  CSkinBitmap::LoadStored(stored);
  const auto& v = stored.layout;
  segmentCount = v[kSegments];
  mouseResponse = v[kResponse];
  handleRangeEnd = v[kRangeEnd];
  handleRangeStart = v[kRangeStart];
  handleRect = {v[kLeft], v[kTop], v[kRight], v[kBottom]};
  frameSize = {v[kFrameW], v[kFrameH]};
  lastFrame = v[kLast];
  type = v[kType];
  padding = stored.padding;
  KeepInsideImage();
}

void CAnimBitmap::KeepStored(const StoredSkinImage& stored) {
  stored_ = std::make_shared<const StoredSkinImage>(stored);
}

std::int64_t CAnimBitmap::StoredPixelBytes() const {
  if (!stored_) return 0;
  std::int64_t w = stored_->width, h = stored_->height;
  if (!stored_->rawPixels) {
    // A PNG's own header decides its size, not the record's width and height.
    const auto size = platform::PngImageSize(stored_->bytes);
    if (!size) return 0;
    w = size->x, h = size->y;
  }
  if (w <= 0 || h <= 0) return 0;
  // An image of 200 x 100 counts 20000 bytes as coverage and 80000 otherwise.
  return w * h * (stored_->kind == kCoverageKind ? 1 : 4);
}

bool CAnimBitmap::Decode() {
  if (stored_) LoadStored(*stored_);
  return HasPixels();
}

void CAnimBitmap::DropPixels() {
  // Without a kept copy Decode could not restore the pixels, so they stay.
  if (stored_) Clear();
}

void CAnimBitmap::KeepInsideImage() {
  const std::int32_t w = HasPixels() ? Width() : 0;
  const std::int32_t h = HasPixels() ? Height() : 0;
  frameSize = {std::clamp(frameSize.x, 0, w), std::clamp(frameSize.y, 0, h)};
  const std::int32_t frames = frameSize.y > 0 ? h / frameSize.y : 0;
  // Depends on the frame height clamped above; with no whole frame the last frame is 0.
  lastFrame = std::clamp(lastFrame, 0, std::max(frames - 1, 0));
  handleRect = {std::clamp(handleRect.left, 0, w), std::clamp(handleRect.top, 0, h),
                std::clamp(handleRect.right, 0, w), std::clamp(handleRect.bottom, 0, h)};
  for (std::int32_t& p : padding) p = std::max(p, 0);
}

}  // namespace quillon::skins
