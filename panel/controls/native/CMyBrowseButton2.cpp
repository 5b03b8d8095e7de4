/*
 * A small push button whose click opens a file dialog and puts the chosen name on the fileName
 * pin. Browse starts the dialog, and the answer arrives in a callback that also readies the button
 * for the next click.
 */
#include "panel/controls/native/CMyBrowseButton2.h"

#include "platform/gui/FileDialog.h"

namespace quillon {

namespace {
constexpr VisualSize kSize{20, 20};
constexpr std::int32_t kImage = 14;

// Three dots on the button face, one pixel lower and darker when pushed.
platform::Surface Dots(bool down) {
  platform::Surface image(kImage, kImage);
  image.Fill(platform::controls::kFaceColour);
  // The dots fill rows 7 and 8, or 8 and 9 when pushed, and reach column 10 or 11, so they stay
  // inside the 14 pixel image.
  const std::int32_t y = kImage / 2 + (down ? 1 : 0);
  for (std::int32_t x : {3, 6, 9})
    for (std::int32_t dy = 0; dy < 2; ++dy)
      for (std::int32_t dx = 0; dx < 2; ++dx)
        image.Row(y + dy)[x + dx + (down ? 1 : 0)] = down ? 0x000000 : 0x404040;
  return image;
}
}  // namespace

CMyBrowseButton2::CMyBrowseButton2() : CNativeControl(button_) {
  fileName.Connect(*this, 0, nullptr);
  fileExtension.Connect(*this, 1, nullptr);
  button_.onClicked = [this] { Browse(); };
}

void CMyBrowseButton2::Show() {
  CreateControlWindow();
  button_.SetImages(Dots(false), Dots(true), Dots(false));
  CWndOb::Show();
}

VisualSize CMyBrowseButton2::CalcSize(std::int32_t, std::int32_t) {
  StoreCalcSize(kSize);
  return kSize;
}

void CMyBrowseButton2::Browse() {
  if (dialogOpen_) return;
  dialogOpen_ = true;
  // The button may go (its editor closed) before the dialog answers.
  platform::BrowseForFile({true, fileExtension.GetValue(), fileName.GetValue()},
                          [this, alive = std::weak_ptr<int>(alive_)](auto chosen) {
                            // Checked before any member is touched, because `this` may already be
                            // gone. The pointer is weak so that a waiting dialog does not keep the
                            // token alive.
                            if (alive.expired()) return;
                            // Cleared on a cancelled dialog too, or the button would ignore
                            // further clicks.
                            dialogOpen_ = false;
                            if (chosen) fileName.SetValue(*chosen);
                          });
}

void CMyBrowseButton2::MsgChar(std::uint32_t character) {
  OnCharTab(character);
  CNativeControl::MsgChar(character);
}

}  // namespace quillon
