#pragma once
// A skin image with the layout panel controls use: a film strip of equal frames top to bottom (a
// knob, a slider, a button's states), a handle inside a background, or a bar graph of segments.
// The layout comes from the descriptor file beside the image or from the project. Whatever its
// source, the frame, the last frame and the handle rectangle are kept inside the image, so a
// control that draws frame `lastFrame` stays inside the pixels. Shared through CountedRef, by
// panels on any GUI thread (the count is atomic; the pixels are fixed once lent).

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "panel/skins/CSkinBitmap.h"
#include "panel/skins/CountedRef.h"
#include "platform/gfx/RectPoint.h"

namespace quillon::skins {

struct LayoutDescriptor;

enum class AnimType : std::int32_t { slider = 0, knob = 1, button = 2, barGraph = 3 };

class CAnimBitmap final : public CSkinBitmap {
 public:
  CAnimBitmap(std::u16string name, std::int32_t kind);

  // Reads "<path without extension>.txt" (defaults when missing), then the image, then derives
  // the frames. True when the image does not load (the layout read stays).
  bool ReadDescriptor(const std::filesystem::path& path);
  void LoadStored(const StoredSkinImage& stored) override;
  // Keeps a project's image to decode when a panel first needs it (Decode): a project's skins
  // cost their stored bytes until then, and a host's scan of the plug-in decodes nothing.
  void KeepStored(const StoredSkinImage& stored);
  bool HasStored() const { return stored_ != nullptr; }
  // The bytes the kept image takes once decoded, from its stored header (0 when that is damaged).
  std::int64_t StoredPixelBytes() const;
  // Decodes the kept image (again, after DropPixels); false when it does not decode.
  bool Decode();
  // Frees the decoded pixels of a kept image; Decode brings them back.
  void DropPixels();

  platform::POINT GetHandleRange() const { return {handleRangeStart, handleRangeEnd}; }
  platform::POINT GetPaddedFrameSize() const {
    return {frameSize.x + padding[0] + padding[1], frameSize.y + padding[2] + padding[3]};
  }
  platform::POINT GetPaddingOffset() const { return {padding[0], padding[2]}; }

  void AddRef() { references_.fetch_add(1, std::memory_order_relaxed); }
  bool Release() { return references_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  std::int32_t References() const { return references_.load(std::memory_order_acquire); }

  std::int32_t segmentCount = 5;
  std::int32_t mouseResponse = -1;  // 0 vertical, 1 horizontal, 2 button, 3 rotary, 4 stepping
  std::int32_t handleRangeEnd = 50;
  std::int32_t handleRangeStart = 0;
  platform::RECT handleRect{0, 0, 10, 10};
  platform::POINT frameSize{10, 10};
  std::int32_t lastFrame = -1;
  std::int32_t type = static_cast<std::int32_t>(AnimType::knob);
  std::array<std::int32_t, 4> padding{};  // left, right, top, bottom

 private:
  void Apply(const LayoutDescriptor& d);
  // Frames from a frame size the descriptor set: clamped to the image, as many as fit.
  void FitFrames();
  void KeepInsideImage();

  std::atomic<std::int32_t> references_ = 0;
  std::shared_ptr<const StoredSkinImage>
      stored_;  // panels of editors on several threads share images
};

using AnimRef = CountedRef<CAnimBitmap>;

}  // namespace quillon::skins
