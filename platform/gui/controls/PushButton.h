#pragma once
// The push button: a raised face with a centred caption, pushed in while the left button is held
// on it or the space bar is down; onClicked hears a release over the button (or of the space
// bar). A press takes the focus and the mouse; losing the focus lets the button out without a
// click. BitmapButton draws images in place of the face: the up image, the down image while
// pushed, the focus image while focused and up. GUI thread only.

#include <functional>
#include <string>

#include "platform/gfx/Surface.h"
#include "platform/gui/controls/ControlCore.h"

namespace quillon::platform::controls {

class PushButton : public ControlCore {
 public:
  std::function<void()> onClicked;

  void SetCaption(std::u16string caption);
  const std::u16string& Caption() const { return caption_; }
  bool Pushed() const { return pushed_; }

  void Paint(DC& dc) override;
  void LButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void LButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void MouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void KeyDown(std::uint32_t key) override;
  void KeyUp(std::uint32_t key) override;
  void KillFocus() override;

 private:
  void SetPushed(bool on);
  void Click();

  std::u16string caption_;
  bool pushed_ = false;
  bool tracking_ = false;  // the mouse holds it
  bool spaceDown_ = false;
};

class BitmapButton final : public PushButton {
 public:
  void SetImages(Surface up, Surface down, Surface focus);
  void Paint(DC& dc) override;

 private:
  Surface up_{0, 0}, down_{0, 0}, focus_{0, 0};
};

}  // namespace quillon::platform::controls
