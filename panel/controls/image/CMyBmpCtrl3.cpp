/*
 * Shows one frame of a skin image according to a position from 0 to 1 and lets mouse and keyboard
 * change it. Input handlers hand a new position to SetPosition, which writes the pin and then runs
 * OnGuiPinUpdate; that reads the pin back, and UpdateOffset turns the position into frameOffset_,
 * the pixel offset that painting and hit testing share. LoadImageFromPin fetches the image on
 * demand, from Show, CalcSize or a changed file name, and until there is one the position pin is
 * not followed.
 */
#include "panel/controls/image/CMyBmpCtrl3.h"

#include <algorithm>
#include <cmath>

#include "engine/module/PinDatatype.h"
#include "engine/text/EnumList.h"
#include "panel/controls/bitmap/BitmapDrag.h"
#include "panel/controls/bitmap/BitmapFace.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "panel/skins/SkinInfo.h"
#include "panel/visual/PanelState.h"
#include "platform/gui/VirtualKeys.h"
#include "registry/ClassFactories.h"
#include "registry/InterfaceObject.h"

namespace quillon {

namespace {
namespace bmp_ctrl3 {
namespace response = bitmap_face::response;
using bitmap_face::ClampUnit;
using skins::AnimType;

constexpr VisualSize kSizeWithoutImage{20, 20};
constexpr std::uint8_t kInvisible = 255;
// Menu items answer 41301 + their value; the commands of GUI objects end at 42299.
constexpr std::int32_t kFirstItemCommand = menu_command::kFirstRunning;
constexpr std::int32_t kLastItemCommand = 42299;
// 42299 - 41301 = 998: an item with a higher value would get a command past the range that
// OnContextCommand accepts.
constexpr std::int32_t kHighestItemValue = kLastItemCommand - kFirstItemCommand;
constexpr std::int32_t kMostItemsLooked = 65536;

constexpr PinFlags kPrivate = PinFlag::isPrivate;

bool ImagePin(std::int32_t index, StaticPinRecord& pin) {
  // The range is checked here because ImagePinRecord's default branch answers a record for
  // whatever index it is given.
  if (index < 0 || index >= image_pin::kCount) return false;
  pin = ImagePinRecord(index, u"knob_sm");
  return true;
}

CVisualOb* NewImage(Module_Info&) { return new CMyBmpCtrl3(); }

}  // namespace bmp_ctrl3
}  // namespace

QUILLON_REGISTER_GUI_CLASS("CMyBmpCtrl3", &bmp_ctrl3::NewImage, &bmp_ctrl3::ImagePin);

StaticPinRecord ImagePinRecord(std::int32_t index, const char16_t* filename) {
  switch (index) {
    case image_pin::kAnimationPosition:
      return {u"Animation Position", kDirIn, kDtFloat, nullptr, nullptr, PinFlags(), nullptr};
    case image_pin::kFilename:
      return {u"Filename", kDirIn, kDtText, filename, u"bmp", PinFlag::filename, nullptr};
    case image_pin::kHint:
      return {u"Hint", kDirIn, kDtText, nullptr, nullptr, PinFlags(), nullptr};
    case image_pin::kMenuItems:
      return {u"Menu Items", kDirIn, kDtText, nullptr, nullptr, PinFlags(), nullptr};
    case image_pin::kMenuSelection:
      return {u"Menu Selection", kDirIn, kDtInt, nullptr, nullptr, PinFlags(), nullptr};
    case image_pin::kMouseDownOut:
      return {u"Mouse Down", kDirOut, kDtBool, nullptr, nullptr, bmp_ctrl3::kPrivate, nullptr};
    case image_pin::kMouseDownIn:
      return {u"Mouse Down", kDirIn, kDtBool, nullptr, nullptr, PinFlags(), nullptr};
    case image_pin::kFrameCountIn:
      return {u"Frame Count", kDirIn, kDtInt, nullptr, nullptr, bmp_ctrl3::kPrivate, nullptr};
    default:
      return {u"Frame Count", kDirOut, kDtInt, nullptr, nullptr, PinFlags(), nullptr};
  }
}

CMyBmpCtrl3::CMyBmpCtrl3(const char16_t* defaultFilename)
    : positionPin_(AddInput<float>(image_pin::kAnimationPosition, nullptr)),
      filenamePin_(AddInput<std::u16string>(image_pin::kFilename, defaultFilename)),
      hintPin_(AddInput<std::u16string>(image_pin::kHint, nullptr)),
      menuItemsPin_(AddInput<std::u16string>(image_pin::kMenuItems, nullptr)),
      menuSelectionPin_(AddInput<std::int32_t>(image_pin::kMenuSelection, nullptr)),
      mouseDownOut_(AddOutput<bool>(image_pin::kMouseDownOut)),
      mouseDownIn_(AddInput<bool>(image_pin::kMouseDownIn, nullptr)),
      frameCountIn_(AddInput<std::int32_t>(image_pin::kFrameCountIn, nullptr)),
      frameCountOut_(AddOutput<std::int32_t>(image_pin::kFrameCountOut)) {
  SetFlags(kInitialFlags, true);
}

// Answers kNone without an image, so callers can switch on the result without testing image_
// first.
std::int32_t CMyBmpCtrl3::Response() const {
  return image_ ? image_->mouseResponse : bmp_ctrl3::response::kNone;
}

// A momentary button is at 1 while held and goes back to 0 on release; both HandleLButtonUp and
// HandleKeyUp ask this.
bool CMyBmpCtrl3::Momentary() const {
  return Response() == bmp_ctrl3::response::kButton && !latching;
}

bool CMyBmpCtrl3::IsMouseTarget() {
  if (!image_) return false;
  // A bar graph is display only, whatever response its image names.
  return image_->type != static_cast<std::int32_t>(bmp_ctrl3::AnimType::barGraph) &&
         image_->mouseResponse != bmp_ctrl3::response::kNone;
}

platform::POINT CMyBmpCtrl3::GetDrawOrigin() {
  return image_ ? image_->GetPaddingOffset() : platform::POINT{0, 0};
}

void CMyBmpCtrl3::BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x, std::int32_t y) {
  CPaintObject::BuildContextMenu(builder, x, y);
  // Values outside the command range could never be answered: they are left out, and a list
  // (or "range" text) of millions of entries is looked at only so far.
  std::int32_t looked = 0;
  it_enum_list it(menuItemsPin_->GetValue());
  for (it.First(); !it.IsDone() && looked < bmp_ctrl3::kMostItemsLooked; it.Next(), ++looked) {
    if (it.value() < 0 || it.value() > bmp_ctrl3::kHighestItemValue) continue;
    builder.AddVisualItem(this, it.value(), std::u16string(it.label()), kMenuGroup,
                          MenuItemKind::plain);
  }
}

// The inverse of the menu's numbering: id 41301 is value 0 and 41304 is value 3. Ids outside the
// range belong to the base class.
void CMyBmpCtrl3::OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y) {
  if (id < bmp_ctrl3::kFirstItemCommand || id > bmp_ctrl3::kLastItemCommand) {
    CPaintObject::OnContextCommand(id, x, y);
    return;
  }
  // A command: the value, then back to 0 so that choosing the same item again is heard.
  menuSelectionPin_->SetValue(id - bmp_ctrl3::kFirstItemCommand);
  menuSelectionPin_->SetValue(0);
}

void CMyBmpCtrl3::LoadImageFromPin() {
  // A loaded image is kept, so a caller that wants another must reset image_ first, as
  // OnFilenameChanged does. After a failed load image_ is still empty and the next call tries
  // again.
  if (image_) return;
  const std::u16string& name = filenamePin_->GetValue();
  if (!name.empty())
    if (skins::SkinInfo* skin = GetSkin()) image_ = skin->LoadBitmap(name, GetImageKind());
  const std::int32_t count = image_ ? image_->lastFrame + 1 : 0;
  const platform::POINT padded =
      image_ ? image_->GetPaddedFrameSize()
             : platform::POINT{bmp_ctrl3::kSizeWithoutImage.cx, bmp_ctrl3::kSizeWithoutImage.cy};
  // The rectangle follows the image here only while the control is visible; its top left corner
  // stays where it is. Otherwise CalcSize reports the size.
  if (TestFlags(vflag::kVisible)) {
    const RECT r = GetRect();
    SetRect({r.left, r.top, r.left + padded.x, r.top + padded.y});
  }
  frameCountOut_->SetValue(count, nullptr);
  frameCountIn_->SetValue(count);
}

void CMyBmpCtrl3::Show() {
  LoadImageFromPin();
  if (image_) SetFlags(vflag::kNoHitTest, !IsMouseTarget());
  CPaintObject::Show();
  if (!image_) return;
  // OnGuiPinUpdate ignores positions that arrive while there is no image, so the pin is read again
  // now that one is loaded.
  position_ = bmp_ctrl3::ClampUnit(positionPin_->GetValue());
  UpdateOffset();
}

bool CMyBmpCtrl3::HitTest(POINT point) {
  if (!CPaintObject::HitTest(point)) return false;
  if (!image_) return true;
  // From here on the point is relative to the drawn frame, so a press on the padding around it
  // misses.
  const POINT origin = GetDrawOrigin();
  const std::int32_t c = point.x - origin.x, r = point.y - origin.y;
  if (c < 0 || r < 0 || c >= image_->frameSize.x || r >= image_->frameSize.y) return false;
  switch (static_cast<bmp_ctrl3::AnimType>(image_->type)) {
    case bmp_ctrl3::AnimType::slider:
      return true;
    case bmp_ctrl3::AnimType::knob:
      // A knob image holds its frames one below the other; adding frameOffset_ to the row tests
      // the frame on show. A coverage mask is hit where its byte is above 0, a 32-bit image where
      // the top byte is below 255.
      return image_->Kind() == skins::kCoverageKind
                 ? image_->BytePixelAt(c, r + frameOffset_) > 0
                 : (image_->PixelAt(c, r + frameOffset_) >> 24) < bmp_ctrl3::kInvisible;
    case bmp_ctrl3::AnimType::barGraph:
      return image_->PixelAt(c, r) != 0;
    default:
      return false;
  }
}

// The limits are ignored: the answer is the padded frame size, which is why the image has to be
// loaded before anything is measured.
VisualSize CMyBmpCtrl3::CalcSize(std::int32_t, std::int32_t) {
  LoadImageFromPin();
  VisualSize size = bmp_ctrl3::kSizeWithoutImage;
  if (image_) {
    const platform::POINT padded = image_->GetPaddedFrameSize();
    size = {padded.x, padded.y};
  }
  StoreCalcSize(size);
  return size;
}

std::int32_t CMyBmpCtrl3::ComputeOffset() const {
  if (!image_) return 0;
  const float p = position_;
  const platform::POINT range = image_->GetHandleRange();
  const float lo = static_cast<float>(range.x), hi = static_cast<float>(range.y);
  switch (static_cast<bmp_ctrl3::AnimType>(image_->type)) {
    case bmp_ctrl3::AnimType::slider:
      // A vertical slider runs backwards, since y grows downwards: with a range of 10 to 110 and
      // position 0.25 it gives 85, a horizontal one 35.
      return image_->mouseResponse == bmp_ctrl3::response::kVertical
                 ? static_cast<std::int32_t>(hi - (hi - lo) * p + 0.5f)
                 : static_cast<std::int32_t>((hi - lo) * p + lo + 0.5f);
    case bmp_ctrl3::AnimType::knob:
      // The rounding comes before the multiplication, so the offset lands on a frame's first row:
      // lastFrame 10, height 32 and position 0.5 give frame 5 and offset 160.
      return static_cast<std::int32_t>(
                 std::floor(static_cast<float>(image_->lastFrame) * p + 0.5f)) *
             image_->frameSize.y;
    case bmp_ctrl3::AnimType::barGraph: {
      // Here range.y is the length of one segment, not an end point. With 9 segments, range {4, 6}
      // and position 0.5, lit is 5 and the offset 4 - 1 + 5 * 6 = 33.
      const float lit = std::floor(static_cast<float>(image_->segmentCount + 1) * p + 0.5f);
      return static_cast<std::int32_t>(lo - 1 + lit * hi + 0.5f);
    }
    default:
      return 0;
  }
}

void CMyBmpCtrl3::UpdateOffset() {
  const std::int32_t offset = ComputeOffset();
  // Small moves that round to the same offset cost no repaint. ForceRedraw defeats this test when
  // something else about the picture has changed.
  if (offset == frameOffset_) return;
  frameOffset_ = offset;
  Invalidate(false);
}

void CMyBmpCtrl3::SetPosition(float p) {
  const float clamped = bmp_ctrl3::ClampUnit(p);
  // An unchanged position stops here, so neither the pin is written nor a repaint asked for.
  if (clamped == position_) return;
  position_ = clamped;
  if (!TestFlags(vflag::kVisible)) return;
  positionPin_->SetValue(clamped);
  // Called directly so that frameOffset_ is up to date when SetPosition returns; the loop in
  // StepFrame depends on that.
  OnGuiPinUpdate(image_pin::kAnimationPosition, 0);
}

void CMyBmpCtrl3::PaintSelf(platform::DC& dc) {
  if (!TestFlags(vflag::kVisible)) return;
  if (!image_) {
    bitmap_face::PaintMissingImage(dc, GetClientRect());
    return;
  }
  const POINT origin = GetDrawOrigin();
  switch (static_cast<bmp_ctrl3::AnimType>(image_->type)) {
    case bmp_ctrl3::AnimType::slider:
      bitmap_face::PaintSlider(*image_, dc, origin, frameOffset_);
      return;
    case bmp_ctrl3::AnimType::knob:
      bitmap_face::PaintFilmStrip(*image_, dc, origin, frameOffset_,
                                  &skins::CSkinBitmap::BlendIntoLinear);
      return;
    case bmp_ctrl3::AnimType::barGraph:
      bitmap_face::PaintBarGraph(*image_, dc, origin, frameOffset_,
                                 &skins::CSkinBitmap::BlendIntoLinear);
      return;
    default:
      return;
  }
}

void CMyBmpCtrl3::SetMouseDown(bool down) {
  mouseDownOut_->SetValue(down, nullptr);
  mouseDownIn_->SetValue(down);
}

// Needs an image; HandleLButtonDown checks for one. Moves to the next frame and wraps after the
// last, going on while the offset stays the same.
void CMyBmpCtrl3::StepFrame() {
  const std::int32_t last = image_->lastFrame;
  // A single frame has nowhere to step to.
  if (last <= 0) return;
  const std::int32_t start = frameOffset_;
  // Frames that all look alike end after one round.
  for (std::int32_t tries = 0; tries <= last && frameOffset_ == start; ++tries) {
    // The current frame is found by rounding, then one is added: with last 3, position 1/3 gives k
    // = 2 and so 2/3, while position 1 gives 4, which wraps to 0.
    std::int32_t k = static_cast<std::int32_t>(static_cast<float>(last) * position_ + 0.5f) + 1;
    if (k > last) k = 0;
    SetPosition(static_cast<float>(k) / static_cast<float>(last));
  }
}

void CMyBmpCtrl3::HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  SetMouseDown(true);
  // The press point is where the drag starts: the next move is measured from it.
  Panel().mousePoint = {x, y};
  if (image_ && !TestFlags(vflag::kReadOnly)) {
    SetCapture();
    switch (Response()) {
      case bmp_ctrl3::response::kButton:
        // Any position other than 0 counts as on, so 0.3 goes to 0. HandleLButtonUp takes a
        // momentary button back to 0.
        SetPosition(position_ == 0.0f ? 1.0f : 0.0f);
        break;
      case bmp_ctrl3::response::kStepping:
        StepFrame();
        break;
      default:
        // Clears what an earlier drag of a rotary image left in the vote.
        vote_ = 0.0f;
        break;
    }
  }
  CPaintObject::HandleLButtonDown(flags, x, y);
}

void CMyBmpCtrl3::HandleLButtonUp(std::uint32_t, std::int32_t, std::int32_t) {
  // A release that does not end a drag of this control changes neither the pins nor the position.
  if (!bitmap_face::EndDrag(*this)) return;
  SetMouseDown(false);
  if (Momentary()) SetPosition(0.0f);
}

void CMyBmpCtrl3::HandleMouseMove(std::uint32_t, std::int32_t x, std::int32_t y) {
  constexpr bitmap_face::DragRules kRules{0.005f, 0.01f, 0.9f, 0.1f, true};
  if (const auto p = bitmap_face::DragStep(*this, Response(), {x, y}, position_, vote_, kRules))
    SetPosition(*p);
}

void CMyBmpCtrl3::HandleKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  CPaintObject::HandleKeyDown(key, repeat, flags);
  if (!image_) return;
  switch (Response()) {
    case bmp_ctrl3::response::kVertical:
    case bmp_ctrl3::response::kHorizontal:
    case bmp_ctrl3::response::kRotary:
      if (const std::int32_t delta = bitmap_face::ArrowDelta(key))
        SetPosition(position_ + static_cast<float>(delta) * 0.01f);
      return;
    case bmp_ctrl3::response::kButton:
      if (key == platform::vk::kSpace)
        SetPosition(latching ? (position_ != 0.0f ? 0.0f : 1.0f) : 1.0f);
      return;
    default:
      return;
  }
}

void CMyBmpCtrl3::HandleKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  CPaintObject::HandleKeyUp(key, repeat, flags);
  if (Momentary() && key == platform::vk::kSpace) SetPosition(0.0f);
}

void CMyBmpCtrl3::OnFilenameChanged() {
  if (!TestFlags(vflag::kVisible)) return;
  Invalidate(false);  // where the old image was
  // LoadImageFromPin returns at once while an image is held, so the old one has to go first.
  image_.Reset();
  frameOffset_ = 0;
  LoadImageFromPin();
  // The same position means another offset in an image with other frames. It is set directly
  // because the repaint below is asked for in any case, over the area the new image may have
  // resized.
  if (image_) frameOffset_ = ComputeOffset();
  Invalidate(false);
}

// Hint and menu texts need no handling here, as they are read from their pins when asked for.
void CMyBmpCtrl3::OnGuiPinUpdate(std::int32_t index, std::int32_t) {
  if (index == image_pin::kAnimationPosition) {
    if (!image_) return;
    position_ = bmp_ctrl3::ClampUnit(positionPin_->GetValue());
    UpdateOffset();
  } else if (index == image_pin::kFilename) {
    OnFilenameChanged();
  }
}

}  // namespace quillon
