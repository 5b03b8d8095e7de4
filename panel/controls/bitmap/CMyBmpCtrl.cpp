/*
 * Shows one value as a slider, knob or bar graph image and changes it by mouse and keys. The value
 * is kept from 0 to 100, while the mapper works from 0 to 1. Input goes through MoveTo, which
 * hands the value to the mapper when there is one; the picture then changes when SetPosition
 * brings a value back. Painting uses the stored frameOffset_, so a change of value shows only
 * after the offset has been computed again.
 */
#include "panel/controls/bitmap/CMyBmpCtrl.h"

#include <algorithm>
#include <cmath>

#include "panel/controls/bitmap/BitmapDrag.h"
#include "panel/skins/SkinInfo.h"
#include "panel/visual/PanelState.h"
#include "platform/gui/VirtualKeys.h"

namespace quillon {

namespace {
namespace response = bitmap_face::response;
using skins::AnimType;

constexpr VisualSize kSizeWithoutImage{20, 20};

float Clamp100(float v) { return std::clamp(v, 0.0f, 100.0f); }
}  // namespace

CMyBmpCtrl::CMyBmpCtrl(std::u16string imageName, std::unique_ptr<control_mapper_bmc> mapper)
    : imageName_(std::move(imageName)), mapper_(std::move(mapper)) {
  SetFlags(kInitialFlags, true);
  if (mapper_) mapper_->SetControl(this);
}

CMyBmpCtrl::~CMyBmpCtrl() {
  // Members are destroyed after this body, so the mapper is still alive here and drops its pointer
  // to the control before the control is gone.
  if (mapper_) mapper_->SetControl(nullptr);
}

std::u16string CMyBmpCtrl::GetHintText() { return mapper_ ? mapper_->GetText() : std::u16string{}; }

bool CMyBmpCtrl::IsMouseTarget() {
  if (!image_) return true;
  return image_->type != static_cast<std::int32_t>(AnimType::barGraph) &&
         image_->mouseResponse != response::kNone;
}

void CMyBmpCtrl::LoadImage() {
  // A loaded image is kept; a failed load is tried again at the next call.
  if (image_) return;
  if (skins::SkinInfo* skin = GetSkin()) image_ = skin->LoadBitmap(imageName_, 0);
}

void CMyBmpCtrl::Show() {
  LoadImage();
  if (!image_) return;
  // Assigned directly, not through MoveTo, so that showing the control writes nothing back to the
  // mapper.
  value_ = (mapper_ ? mapper_->GetForControl() : 0.0f) * 100.0f;
  CPaintObject::Show();
  frameOffset_ = ComputeOffset();
}

VisualSize CMyBmpCtrl::GetMinimumSize() {
  LoadImage();
  if (!image_) return kSizeWithoutImage;
  const platform::POINT padded = image_->GetPaddedFrameSize();
  return {padded.x, padded.y};
}

VisualSize CMyBmpCtrl::CalcSize(std::int32_t, std::int32_t) {
  StoreCalcSize(GetMinimumSize());
  return GetCalcSize();
}

// The inward path: it never calls the mapper, so an answer to MoveTo cannot start another round.
// While hidden only the value is stored.
void CMyBmpCtrl::SetPosition(float normalised) {
  value_ = normalised * 100.0f;
  if (TestFlags(vflag::kVisible)) UpdateOffset();
}

// The outward path. An equal value stops here, and a hidden control stores the value without
// telling the mapper.
void CMyBmpCtrl::MoveTo(float value) {
  if (value == value_) return;
  value_ = value;
  if (!TestFlags(vflag::kVisible)) return;
  if (mapper_)
    mapper_->SetFromControl(value * 0.01f);
  else
    UpdateOffset();
}

void CMyBmpCtrl::UpdateOffset() {
  const std::int32_t offset = ComputeOffset();
  // Neighbouring values often share a frame, and those cause no repaint.
  if (offset == frameOffset_) return;
  frameOffset_ = offset;
  Invalidate(false);
}

// Spreads the switch positions over the sweep, both in fractions of a turn. With 3 positions,
// sweep 0.75, start 0.625 and 100 frames, 0 gives frame 63, 0.5 gives a full turn and so frame 0,
// and 1 wraps from 1.375 to 0.375, frame 38. Needs a loaded image.
std::int32_t CMyBmpCtrl::SwitchFrame() {
  const float h = mapper_ ? mapper_->GetForControl() : 0.0f;
  const std::int32_t p = switchPositions;
  // The small subtraction keeps 1 in the last position: 2.99999 floors to 2 of 2, where 3 would
  // give 1.5.
  const float m =
      p >= 2 ? std::floor((static_cast<float>(p) - 0.00001f) * h) / static_cast<float>(p - 1)
             : 0.0f;
  float o = switchSweep * m + switchStart;
  if (o < 0) o += 1;
  if (o > 1) o -= 1;
  o = std::clamp(o, 0.0f, 1.0f);
  const std::int32_t frame =
      static_cast<std::int32_t>(static_cast<float>(image_->lastFrame + 1) * o + 0.5f);
  // The strip covers one full turn: past the last frame is the first again.
  return frame > image_->lastFrame ? 0 : frame;
}

std::int32_t CMyBmpCtrl::ComputeOffset() {
  if (!image_) return 0;
  const float v = value_;
  const float n = std::clamp(v * 0.01f, 0.0f, 1.0f);
  const std::int32_t iv = std::clamp(static_cast<std::int32_t>(v + 0.5f), 0, 100);
  const platform::POINT range = image_->GetHandleRange();
  const float lo = static_cast<float>(range.x), hi = static_cast<float>(range.y);
  switch (static_cast<AnimType>(image_->type)) {
    case AnimType::slider:
      // A vertical slider has its zero at the high end: for a range of 10 to 110, value 25 lies at
      // 85, and at 35 when horizontal.
      return image_->mouseResponse == response::kVertical
                 ? static_cast<std::int32_t>(hi - (hi - lo) * static_cast<float>(iv) * 0.01f)
                 : static_cast<std::int32_t>(lo + (hi - lo) * static_cast<float>(iv) * 0.01f);
    case AnimType::knob: {
      const std::int32_t frame =
          switchSweep != 0.0f ? SwitchFrame() : (image_->lastFrame * iv + 50) / 100;
      return frame * image_->frameSize.y;
    }
    case AnimType::barGraph: {
      // Here the range is a start and a pitch, not two limits. With 10 segments, start 4 and pitch
      // 6, value 50 lights 5 steps: 3 + 30 = 33 pixels.
      const auto lit = static_cast<std::int32_t>(static_cast<float>(image_->segmentCount + 1) * n);
      return range.x - 1 + lit * range.y;
    }
    default:
      return 0;
  }
}

void CMyBmpCtrl::PaintSelf(platform::DC& dc) {
  if (!TestFlags(vflag::kVisible) || !image_) return;
  const platform::POINT origin = image_->GetPaddingOffset();
  switch (static_cast<AnimType>(image_->type)) {
    case AnimType::slider:
      bitmap_face::PaintSlider(*image_, dc, origin, frameOffset_);
      return;
    case AnimType::knob:
      bitmap_face::PaintFilmStrip(*image_, dc, origin, frameOffset_,
                                  &skins::CSkinBitmap::BlendInto);
      return;
    case AnimType::barGraph:
      bitmap_face::PaintBarGraph(*image_, dc, origin, frameOffset_, &skins::CSkinBitmap::BlendInto);
      return;
    default:
      return;
  }
}

// Moves to the next frame's value and goes on while the picture stays the same, until the start
// value comes round again. With lastFrame 3 the values run 0, 33, 66, 100 and back to 0.
void CMyBmpCtrl::StepFrame() {
  const std::int32_t last = image_->lastFrame;
  // A single frame has nowhere to step to.
  if (last <= 0) return;
  const float startValue = std::trunc(value_);
  const std::int32_t startOffset = frameOffset_;
  // Bounded: frames that all look alike (or a mapper that never answers) end after one round.
  for (std::int32_t tries = 0; tries <= last; ++tries) {
    const std::int32_t v =
        std::min(static_cast<std::int32_t>(std::trunc(std::max(value_, 0.0f))), 100);
    // Rounds the value to its current frame before adding one: 33 gives 149 / 100 = 1, so the next
    // is 2.
    std::int32_t k = (last * v + 50) / 100 + 1;
    if (k > last) k = 0;
    MoveTo(static_cast<float>(k * 100 / last));
    if (value_ == startValue || frameOffset_ != startOffset) return;
  }
}

void CMyBmpCtrl::HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  if (image_ && !TestFlags(vflag::kReadOnly)) {
    // DragStep and EndDrag act only for the holder of the capture, so this must come first.
    SetCapture();
    switch (Response()) {
      case response::kButton:
        MoveTo(latching ? (value_ == 0.0f ? 100.0f : 0.0f) : 100.0f);
        break;
      case response::kStepping:
        StepFrame();
        break;
      default:
        Panel().mousePoint = {x, y};
        // A neutral vote, so the last drag does not influence how this one begins.
        vote_ = 0.0f;
        break;
    }
  }
  CPaintObject::HandleLButtonDown(flags, x, y);
}

void CMyBmpCtrl::HandleLButtonUp(std::uint32_t, std::int32_t, std::int32_t) {
  // The release comes first and also guards the reset: a button-up without the capture leaves the
  // value alone.
  if (bitmap_face::EndDrag(*this) && Momentary()) MoveTo(0.0f);
}

void CMyBmpCtrl::HandleMouseMove(std::uint32_t, std::int32_t x, std::int32_t y) {
  // Half a unit a pixel makes 200 pixels the full range. A full turn at full reach is about 126
  // units, so about 290 degrees cover it. The vote stays between -1 and 1.
  constexpr bitmap_face::DragRules kRules{0.5f, 1.0f, 0.75f, 0.25f, false};
  if (const auto v = bitmap_face::DragStep(*this, Response(), {x, y}, value_, vote_, kRules))
    MoveTo(Clamp100(*v));
}

void CMyBmpCtrl::HandleKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  const std::int32_t delta = bitmap_face::ArrowDelta(key);
  switch (Response()) {
    case response::kVertical:
    case response::kHorizontal:
    case response::kRotary:
      // Arrow keys move by one unit of the 0 to 100 scale and stop at its ends.
      if (delta != 0) MoveTo(Clamp100(value_ + static_cast<float>(delta)));
      break;
    case response::kButton:
      if (key == platform::vk::kSpace) MoveTo(latching ? (value_ == 0.0f ? 100.0f : 0.0f) : 100.0f);
      break;
    default:
      break;
  }
  CPaintObject::HandleKeyDown(key, repeat, flags);
}

void CMyBmpCtrl::HandleKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  if (Momentary() && key == platform::vk::kSpace) MoveTo(0.0f);
  CPaintObject::HandleKeyUp(key, repeat, flags);
}

}  // namespace quillon
