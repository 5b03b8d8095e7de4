/*
 * Turns a mouse press or the space bar into a click, which fires on release and not on press. The
 * mouse and the key are tracked apart, in tracking_ and spaceDown_, while the pushed state is what
 * gets drawn; letting go of one leaves the button down while the other still holds it. The owner's
 * onClicked runs as the last step of a release, after the state is settled. The bitmap variant
 * changes only the drawing.
 */
#include "platform/gui/controls/PushButton.h"

#include "platform/gfx/Rects.h"

namespace quillon::platform::controls {

void PushButton::SetCaption(std::u16string caption) {
  caption_ = std::move(caption);
  Redraw();
}

void PushButton::SetPushed(bool on) {
  if (on == pushed_) return;
  pushed_ = on;
  Redraw();
}

void PushButton::Click() {
  if (onClicked) onClicked();
}

void PushButton::Paint(DC& dc) {
  const RECT c = Client();
  dc.FillRect(c, kFaceColour);
  FrameRect(dc, c, pushed_ ? kBorderColour : kShadowColour);
  if (!pushed_) dc.FillRect({c.left + 1, c.bottom - 2, c.right - 1, c.bottom - 1}, kShadowColour);
  // A pushed caption moves one pixel right and down: 40 wide in a client width of 80, it starts at
  // 21 and not at 20.
  const std::int32_t shift = pushed_ ? 1 : 0;
  const std::int32_t w = font_ ? font_->TextExtent(caption_).x : 0;
  DrawText(dc, font_, (c.left + c.right - w) / 2 + shift,
           (c.top + c.bottom - LineHeight()) / 2 + shift, caption_, ToWindowColour(kTextColour),
           {c.left + 2, c.top + 2, c.right - 2, c.bottom - 2});
  if (focused_) FrameRect(dc, {c.left + 3, c.top + 3, c.right - 3, c.bottom - 3}, kGreyTextColour);
}

void PushButton::LButtonDown(std::uint32_t, std::int32_t, std::int32_t) {
  TakeFocus();
  tracking_ = true;
  Capture();
  SetPushed(true);
}

void PushButton::MouseMove(std::uint32_t, std::int32_t x, std::int32_t y) {
  // Dragging off the button lets it up and dragging back pushes it again, while tracking goes on.
  if (tracking_) SetPushed(PtInRect(Client(), {x, y}));
}

void PushButton::LButtonUp(std::uint32_t, std::int32_t x, std::int32_t y) {
  if (!tracking_) return;
  tracking_ = false;
  Release();
  const bool inside = PtInRect(Client(), {x, y});
  SetPushed(spaceDown_);
  if (inside) Click();
}

void PushButton::KeyDown(std::uint32_t key) {
  // Repeated key-downs of a held space bar are ignored, so holding it gives one click.
  if (key != vk::kSpace || spaceDown_) return;
  spaceDown_ = true;
  SetPushed(true);
}

void PushButton::KeyUp(std::uint32_t key) {
  // A release counts only if its press was seen here and the focus was not lost in between.
  if (key != vk::kSpace || !spaceDown_) return;
  spaceDown_ = false;
  SetPushed(tracking_);
  Click();
}

void PushButton::KillFocus() {
  // Clearing both means that a later release of button or key does not click.
  tracking_ = spaceDown_ = false;
  SetPushed(false);
  ControlCore::KillFocus();
}

void BitmapButton::SetImages(Surface up, Surface down, Surface focus) {
  up_ = std::move(up);
  down_ = std::move(down);
  focus_ = std::move(focus);
  Redraw();
}

void BitmapButton::Paint(DC& dc) {
  const RECT c = Client();
  dc.FillRect(c, kFaceColour);
  // Pushed wins over focused. An empty image is not replaced by another; only the face colour
  // shows.
  Surface& image = Pushed() ? down_ : HasFocus() ? focus_ : up_;
  if (image.Width() == 0) return;
  DC source(image);
  dc.Blit((c.right - image.Width()) / 2, (c.bottom - image.Height()) / 2, image.Width(),
          image.Height(), source, 0, 0);
}

}  // namespace quillon::platform::controls
