/*
 * Boxes and a window for panel tests that turn painting and input into lines of text. Box handlers
 * append to the one list behind Events(), so its order is the order in which the boxes were
 * called. Nothing here empties that list: lines from earlier work stay until a caller clears them.
 */
#include "tests/panel/PanelFixtures.h"

#include "panel/skins/SkinManager.h"
#include "panel/visual/PanelState.h"
#include "platform/gfx/DC.h"

namespace quillon::test {

namespace {
std::string Rect(const platform::RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}
}  // namespace

// The tile repeats from 0,0: with a tile 64 wide, x = 70 reads column 6. Coordinates must not be
// negative, since % would keep the sign.
std::uint32_t DefaultBackdrop(std::int32_t x, std::int32_t y) {
  const skins::AnimRef tile = skins::SkinManager::Instance().BuiltIn().LoadBitmap(u"background", 0);
  const platform::Surface& opaque = tile->GetGdiBitmap();
  return opaque.Pixel(x % opaque.Width(), y % opaque.Height());
}

std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

Box::Box(std::string name_, platform::RECT rect, std::int32_t layer, std::uint32_t colour,
         CDocOb* model)
    : CPaintObject(model), name(std::move(name_)), layer_(layer), colour_(colour) {
  SetRect(rect);
}

Box* Box::Add(Box* child) {
  AddOwnedChild(child);
  // A child added to a hidden box is not shown here.
  if (TestFlags(vflag::kVisible)) child->Show();
  return child;
}

void Box::PaintSelf(platform::DC& dc) {
  if (logPaint) {
    const platform::POINT o = dc.ViewportOrg();
    Events().push_back(name + " org(" + std::to_string(o.x) + "," + std::to_string(o.y) + ") clip" +
                       Rect(dc.ClipBox()));
  } else {
    Events().push_back("paint " + name);
  }
  // Colour 0 means no fill, so a box cannot paint itself in plain 0 black.
  if (colour_) dc.FillRect(GetClientRect(), colour_);
}

void Box::HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  Events().push_back("down " + name + " " + std::to_string(x) + "," + std::to_string(y));
  if (captureOnPress) {
    // Capture and press point are set before the base handler runs, so it already sees both.
    SetCapture();
    Panel().mousePoint = {x, y};
  }
  CPaintObject::HandleLButtonDown(flags, x, y);
}

// Logged only; unlike presses and moves, it does not go on to the base class.
void Box::HandleLButtonDblClk(std::uint32_t, std::int32_t, std::int32_t) {
  Events().push_back("dblclk " + name);
}

void Box::HandleMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  Events().push_back("move " + name + " " + std::to_string(x) + "," + std::to_string(y));
  CPaintObject::HandleMouseMove(flags, x, y);
}

void Box::HandleKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t) {
  Events().push_back("key " + name + " " + std::to_string(key));
}

void Box::OnKillFocus() {
  Events().push_back("killfocus " + name);
  CPaintObject::OnKillFocus();
}

TestWindow::TestWindow(platform::RECT rect, bool background) : background_(background) {
  SetRect(rect);
  CreateWnd();
  Show();
}

Box* TestWindow::Add(Box* child) {
  AddOwnedChild(child);
  child->Show();
  return child;
}

void TestWindow::WmPaint(platform::DC& dc) {
  background_ ? PaintTiledWithBackground(dc) : PaintTiled(dc);
}

}  // namespace quillon::test
