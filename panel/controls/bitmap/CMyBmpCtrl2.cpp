/*
 * Keeps a position from 0 to 1 and turns it into a pixel offset into the skin image, which
 * painting and hit testing then use. Presses, drags and keys go through MoveTo, which stores the
 * position and writes it to animationPosition. OnFeatureChanged takes a feature's change and
 * recomputes the offset, so the picture follows the feature whoever wrote it. Show and
 * GetMinimumSize load the image on demand; while image_ is null the control keeps a fixed size and
 * paints a placeholder.
 */
#include "panel/controls/bitmap/CMyBmpCtrl2.h"

#include <algorithm>
#include <cmath>

#include "panel/controls/bitmap/BitmapDrag.h"
#include "engine/module/PinDatatype.h"
#include "panel/controls/bitmap/BitmapFace.h"
#include "panel/skins/SkinInfo.h"
#include "panel/visual/PanelState.h"
#include "panel/visual/VisualFlags.h"
#include "platform/gfx/Rects.h"
#include "platform/gui/VirtualKeys.h"

namespace quillon {

namespace {
namespace bmp_ctrl2 {
namespace response = bitmap_face::response;
using bitmap_face::ClampUnit;
using skins::AnimType;

constexpr VisualSize kSizeWithoutImage{20, 20};
constexpr std::uint8_t kInvisible = 255;
}  // namespace bmp_ctrl2
}  // namespace

CMyBmpCtrl2::CMyBmpCtrl2() { SetFlags(vflag::kImageControl, true); }

// Answers true for index 0 to 3 and false beyond, so a caller can count up until it fails. The
// descriptions carry pointers to this object's own members.
bool CMyBmpCtrl2::DescribeFeature(std::int32_t index, FeatureDescription& out) {
  switch (index) {
    case 0:
      out.Set(u"Animation Position", &animationPosition, kDtFloat, u"", 1, 0);
      return true;
    case 1:
      out.Set(u"Filename", &filename, kDtText, u"bmp", 0, 0);
      return true;
    case 2:
      out.Set(u"Mouse Down", &mouseDown, kDtBool, u"", 0, 0);
      return true;
    case 3:
      out.Set(u"Frame Count", &frameCount, kDtInt, u"", 1, 0);
      return true;
    default:
      return false;
  }
}

void CMyBmpCtrl2::OnFeatureChanged(generic_feature* feature) {
  if (feature == &animationPosition) {
    position_ = bmp_ctrl2::ClampUnit(animationPosition.GetValue());
    if (image_) UpdateOffset();
  } else if (feature == &filename && TestFlags(vflag::kVisible)) {
    // LoadImage returns at once while an image is held, so the old one has to be dropped first.
    // The offset depends on the new image's type and frame height, and the parent hears of it
    // because the minimum size may differ.
    image_.Reset();
    LoadImage();
    frameOffset_ = ComputeOffset();
    if (CVisualOb* parent = GetParent()) parent->OnChildRectChanged(this);
    Invalidate(false);
  }
}

std::int32_t CMyBmpCtrl2::Response() const {
  return image_ ? image_->mouseResponse : bmp_ctrl2::response::kNone;
}

// Does nothing once an image is held; while there is none, each call tries again. The frame count
// is the last index plus one, so lastFrame 63 gives 64, and 0 stands for no image.
void CMyBmpCtrl2::LoadImage() {
  if (image_) return;
  if (!filename.GetValue().empty())
    if (skins::SkinInfo* skin = GetSkin()) image_ = skin->LoadBitmap(filename.GetValue(), 0);
  frameCount.SetValue(image_ ? image_->lastFrame + 1 : 0, nullptr);
}

bool CMyBmpCtrl2::IsMouseTarget() {
  if (!image_) return true;
  return image_->type != static_cast<std::int32_t>(bmp_ctrl2::AnimType::barGraph) &&
         image_->mouseResponse != bmp_ctrl2::response::kNone;
}

void CMyBmpCtrl2::Show() {
  LoadImage();
  CPaintObject::Show();
  // MoveTo on a hidden control changes position_ without writing the feature, so the feature's
  // value replaces it here before the offset is computed.
  position_ = bmp_ctrl2::ClampUnit(animationPosition.GetValue());
  frameOffset_ = ComputeOffset();
}

bool CMyBmpCtrl2::HitTest(POINT point) {
  if (!CPaintObject::HitTest(point)) return false;
  if (!image_) return true;
  // The image is drawn inside its padding, so the point is first made relative to the frame;
  // points in the padding miss.
  const platform::POINT origin = image_->GetPaddingOffset();
  const std::int32_t c = point.x - origin.x, r = point.y - origin.y;
  if (c < 0 || r < 0 || c >= image_->frameSize.x || r >= image_->frameSize.y) return false;
  switch (static_cast<bmp_ctrl2::AnimType>(image_->type)) {
    case bmp_ctrl2::AnimType::knob:
      // The strip stacks its frames vertically, and adding frameOffset_ to the row tests the frame
      // now showing. A top byte of 255 counts as a miss, and lower values hit.
      return (image_->PixelAt(c, r + frameOffset_) >> 24) < bmp_ctrl2::kInvisible;
    case bmp_ctrl2::AnimType::barGraph:
      return image_->PixelAt(c, r) != 0;
    default:
      return false;
  }
}

VisualSize CMyBmpCtrl2::GetMinimumSize() {
  LoadImage();
  if (!image_) return bmp_ctrl2::kSizeWithoutImage;
  const platform::POINT padded = image_->GetPaddedFrameSize();
  return {padded.x, padded.y};
}

VisualSize CMyBmpCtrl2::CalcSize(std::int32_t, std::int32_t) {
  StoreCalcSize(GetMinimumSize());
  return GetCalcSize();
}

// Gives the pixel row where the current frame starts for a film strip, or the extent of the lit
// part for a bar graph. Other image types and a null image give 0.
std::int32_t CMyBmpCtrl2::ComputeOffset() const {
  if (!image_) return 0;
  const float p = position_;
  switch (static_cast<bmp_ctrl2::AnimType>(image_->type)) {
    case bmp_ctrl2::AnimType::knob:
      // Rounds to the nearest frame: lastFrame 63 at position 0.5 gives 31.5 + 0.5, so frame 32,
      // and with frames 40 pixels high the offset is 1280.
      return static_cast<std::int32_t>(
                 std::floor(static_cast<float>(image_->lastFrame) * p + 0.5f)) *
             image_->frameSize.y;
    case bmp_ctrl2::AnimType::barGraph: {
      const platform::POINT range = image_->GetHandleRange();
      // Truncates instead of rounding, so a segment counts when the position has fully reached it:
      // segmentCount 9 at 0.58 gives 5.8, hence 5.
      const auto lit = static_cast<std::int32_t>(static_cast<float>(image_->segmentCount + 1) * p);
      return lit * range.y + range.x - 1;
    }
    default:
      return 0;
  }
}

// Small moves often land on the same frame; comparing offsets first saves a repaint for those.
void CMyBmpCtrl2::UpdateOffset() {
  const std::int32_t offset = ComputeOffset();
  if (offset == frameOffset_) return;
  frameOffset_ = offset;
  Invalidate(false);
}

void CMyBmpCtrl2::MoveTo(float position) {
  const float p = bmp_ctrl2::ClampUnit(position);
  // An equal position ends here, so a repeated key or a drag held at a limit does not write the
  // feature again.
  if (p == position_) return;
  position_ = p;
  if (TestFlags(vflag::kVisible)) animationPosition.SetValue(p, nullptr);
}

void CMyBmpCtrl2::PaintSelf(platform::DC& dc) {
  if (!TestFlags(vflag::kVisible)) return;
  if (!image_) {
    bitmap_face::PaintMissingImage(dc, GetClientRect());
    return;
  }
  const platform::POINT origin = image_->GetPaddingOffset();
  if (image_->type == static_cast<std::int32_t>(bmp_ctrl2::AnimType::knob))
    bitmap_face::PaintFilmStrip(*image_, dc, origin, frameOffset_,
                                &skins::CSkinBitmap::BlendIntoLinear);
  else if (image_->type == static_cast<std::int32_t>(bmp_ctrl2::AnimType::barGraph))
    bitmap_face::PaintBarGraph(*image_, dc, origin, frameOffset_,
                               &skins::CSkinBitmap::BlendIntoLinear);
}

void CMyBmpCtrl2::HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  mouseDown.SetValue(true, nullptr);
  if (image_ && !TestFlags(vflag::kReadOnly)) {
    SetCapture();
    switch (Response()) {
      case bmp_ctrl2::response::kButton:
        MoveTo(position_ == 0.0f ? 1.0f : 0.0f);
        break;
      case bmp_ctrl2::response::kStepping: {
        const std::int32_t last = image_->lastFrame;
        // MoveTo does not touch frameOffset_ itself; it changes when OnFeatureChanged hears of the
        // written position. The loop compares it with this start value to see whether the picture
        // moved.
        const std::int32_t start = frameOffset_;
        // A single frame has nowhere to step to; frames that look alike end after one round.
        for (std::int32_t tries = 0; last > 0 && tries <= last && frameOffset_ == start; ++tries) {
          // Rounds the position to its frame and goes one on, wrapping after the last: with last =
          // 3, position 0.667 gives frame 2, then 3 and position 1.0, and the next press gives 4,
          // which becomes 0.
          std::int32_t k =
              static_cast<std::int32_t>(static_cast<float>(last) * position_ + 0.5f) + 1;
          if (k > last) k = 0;
          MoveTo(static_cast<float>(k) / static_cast<float>(last));
        }
        break;
      }
      default:
        // Starts a drag: the press point goes into the panel's shared state, and the vote left
        // from an earlier drag is cleared.
        Panel().mousePoint = {x, y};
        vote_ = 0.0f;
        break;
    }
  }
  CPaintObject::HandleLButtonDown(flags, x, y);
}

void CMyBmpCtrl2::HandleLButtonUp(std::uint32_t, std::int32_t, std::int32_t) {
  if (!bitmap_face::EndDrag(*this)) return;
  mouseDown.SetValue(false, nullptr);
  // A button falls back to 0 even when the press had just toggled it off; MoveTo then finds
  // nothing to change.
  if (Response() == bmp_ctrl2::response::kButton) MoveTo(0.0f);
}

void CMyBmpCtrl2::HandleMouseMove(std::uint32_t, std::int32_t x, std::int32_t y) {
  constexpr bitmap_face::DragRules kRules{0.005f, 0.01f, 0.9f, 0.1f, true};
  // DragStep may yield no position, and then nothing moves. vote_ is handed over so that it lasts
  // from one mouse move to the next.
  if (const auto p = bitmap_face::DragStep(*this, Response(), {x, y}, position_, vote_, kRules))
    MoveTo(*p);
}

void CMyBmpCtrl2::HandleKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  const std::int32_t r = Response();
  if (r == bmp_ctrl2::response::kVertical || r == bmp_ctrl2::response::kHorizontal ||
      r == bmp_ctrl2::response::kRotary) {
    if (const std::int32_t delta = bitmap_face::ArrowDelta(key))
      MoveTo(position_ + static_cast<float>(delta) * 0.01f);
  } else if (r == bmp_ctrl2::response::kButton && key == platform::vk::kSpace) {
    // Auto-repeat of a held space bar asks for 1 again and is dropped by MoveTo; HandleKeyUp
    // brings the button back to 0.
    MoveTo(1.0f);
  }
  CPaintObject::HandleKeyDown(key, repeat, flags);
}

void CMyBmpCtrl2::HandleKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  if (Response() == bmp_ctrl2::response::kButton && key == platform::vk::kSpace) MoveTo(0.0f);
  CPaintObject::HandleKeyUp(key, repeat, flags);
}

}  // namespace quillon
