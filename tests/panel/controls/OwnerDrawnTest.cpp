/*
 * Drives owner-drawn faces in both forms, drawn inside the panel's window or holding a child
 * window of their own, and checks that each treats its owner alike. An owner creates a face on a
 * panel; paint, mouse, key and visibility events then travel from the window through the face to
 * the owner's hooks, where RecordingOwner turns them into log lines whose order is compared.
 * Target() finds the window that receives the messages and the offset to add, so one script serves
 * both forms. The tick source and the Panel() fields for key grab, focus and last press are shared
 * between tests and have to be reset.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "panel/controls/ownerdrawn/CMyOwnerDrawn.h"
#include "document/docob/CDocOb.h"
#include "panel/controls/ownerdrawn/CMyOwnerDrawn2.h"
#include "panel/visual/PanelState.h"
#include "platform/gfx/Rects.h"
#include "platform/gui/InputState.h"
#include "tests/panel/PanelFixtures.h"

namespace quillon::test {
namespace {
namespace owner_drawn_test {

using platform::RECT;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Differs from the black background, so a painted pixel can be told from an untouched one.
constexpr std::uint32_t kFaceColour = 0x3070B0;

// An owner that logs every call a face makes and paints its faces in one colour.
struct RecordingOwner : Notifier, hasOwnerDrawn {
  // Notifier comes first in the base list, so it is fully built when hasOwnerDrawn receives this
  // as its notifier.
  explicit RecordingOwner(FaceWindow mode) : hasOwnerDrawn(this, mode) {}
  // One line per call, such as "down 5,6", with the coordinates as the face handed them over.
  void Log(const std::string& what, std::int32_t a, std::int32_t b) {
    log.push_back(what + " " + std::to_string(a) + "," + std::to_string(b));
  }
  void OnFaceLButtonDown(CVisualOb*, std::uint32_t, std::int32_t x, std::int32_t y) override {
    Log("down", x, y);
  }
  void OnFaceLButtonUp(CVisualOb*, std::uint32_t, std::int32_t x, std::int32_t y) override {
    Log("up", x, y);
  }
  void OnFaceMouseMove(CVisualOb*, std::uint32_t, std::int32_t x, std::int32_t y) override {
    Log("move", x, y);
  }
  void OnFaceKeyDown(CVisualOb*, std::uint32_t key, std::uint32_t, std::uint32_t) override {
    log.push_back("keydown " + std::to_string(key));
  }
  void OnFaceKeyUp(CVisualOb*, std::uint32_t key, std::uint32_t, std::uint32_t) override {
    log.push_back("keyup " + std::to_string(key));
  }
  // Fills the face's own client rectangle; the tests check the corners to see that this lands at
  // the face's place.
  void PaintFace(CVisualOb* face, platform::DC& dc) override {
    log.push_back("paint");
    dc.FillRect(face->GetClientRect(), kFaceColour);
  }
  void OnFaceShown(CVisualOb*) override { log.push_back("shown"); }
  void OnFaceHidden(CVisualOb*) override { log.push_back("hidden"); }
  void OnFaceCreated(CVisualOb*) override { log.push_back("created"); }
  std::vector<std::string> log;
};

// A default owner: every operation as the interface has it.
struct PlainOwner : Notifier, hasOwnerDrawn {
  explicit PlainOwner(FaceWindow mode) : hasOwnerDrawn(this, mode) {}
};

// 40 by 40 pixels, with different left and top values so that swapped axes would show.
constexpr RECT kFaceRect{20, 30, 60, 70};
constexpr FaceWindow kModes[] = {FaceWindow::windowless, FaceWindow::ownWindow};

struct OwnerDrawnTest : ::testing::Test {
  void SetUp() override {
    // Time stands still at now, which no test advances. Clearing the last press keeps one left by
    // an earlier test from being taken together with the first press here.
    platform::SetTickSource([this] { return now; });
    Panel().lastPressMs = 0;
    Panel().keyGrab = nullptr;
  }
  // The tick source captures this fixture, so it must be removed before the fixture is destroyed.
  void TearDown() override { platform::SetTickSource(nullptr); }

  // A face on `panel` at kFaceRect, shown.
  CVisualOb* ShowFace(hasOwnerDrawn& owner, CVisualOb& panel) {
    // The face belongs to the panel's children after this call. It gets its rectangle before it is
    // shown, so a window face opens at its final place.
    CVisualOb* face = owner.CreateOwnerDrawnView(&panel);
    face->SetRect(kFaceRect);
    face->Show();
    return face;
  }
  // Where the face's messages arrive: its own window, or the panel's at the face's place.
  static platform::WindowHandler& Target(CVisualOb* face, TestWindow& window, std::int32_t& dx,
                                         std::int32_t& dy) {
    // Only the form with its own window is a CMyOwnerDrawn. Its messages are already in face
    // coordinates, so the offset is 0,0; for the other form the panel's window is the target and
    // the face's corner has to be added.
    if (auto* windowed = dynamic_cast<CMyOwnerDrawn*>(face)) {
      dx = dy = 0;
      return windowed->Wnd()->Handler();
    }
    dx = kFaceRect.left;
    dy = kFaceRect.top;
    return window;
  }
  // Walks the panel's direct children only.
  static std::size_t ChildCount(CVisualOb& panel) {
    std::size_t n = 0;
    auto it = panel.CreateChildIterator();
    for (it->First(); !it->IsDone(); it->Next()) ++n;
    return n;
  }

  std::uint32_t now = 0x7000000u;
};

TEST_F(OwnerDrawnTest, DefaultOwnerGivesAnEmpty100x100FaceThatIgnoresInput) {
  for (FaceWindow mode : kModes) {
    SCOPED_TRACE(static_cast<int>(mode));
    PlainOwner owner(mode);
    TestWindow window({0, 0, 200, 200}, /*background=*/true);
    CVisualOb* face = ShowFace(owner, window);
    // The default size is 100 by 100, cut to the space offered and never below 1: 40 by 1000 gives
    // 40 by 100, and 0 by -5 gives 1 by 1.
    EXPECT_EQ(face->CalcSize(1000, 1000), (VisualSize{100, 100}));
    EXPECT_EQ(face->CalcSize(40, 1000), (VisualSize{40, 100}));
    EXPECT_EQ(face->CalcSize(0, -5), (VisualSize{1, 1}));
    for (std::uint32_t bit : {0x2000u, 0x800u, 0x10u, 0x40000u, 0x8u})
      EXPECT_TRUE(face->TestFlags(bit)) << std::hex << bit;
    EXPECT_FALSE(face->TestFlags(0x22u));

    std::int32_t dx, dy;
    platform::WindowHandler& target = Target(face, window, dx, dy);
    // PlainOwner overrides no hook, so these calls run through the interface's defaults, which
    // must accept them without effect.
    target.WmLButtonDown(0, dx + 5, dy + 5);
    target.WmMouseMove(0, dx + 9, dy + 9);
    target.WmLButtonUp(0, dx + 9, dy + 9);
    target.WmKeyDown(65, 1, 0);
    target.WmKeyUp(65, 1, 0);
    window.Headless().Pump();
    // Only the panel's black background where the face is (a window face has its own pixels).
    EXPECT_EQ(window.Headless().Pixels().Pixel(30, 40), 0u);
  }
}

TEST_F(OwnerDrawnTest, FacesForwardPaintMouseAndKeysToTheOwnerInOrder) {
  for (FaceWindow mode : kModes) {
    SCOPED_TRACE(static_cast<int>(mode));
    RecordingOwner owner(mode);
    TestWindow window({0, 0, 200, 200});
    CVisualOb* face = ShowFace(owner, window);
    // Painting happens when the messages are pumped, so this puts "paint" in the log ahead of the
    // presses.
    window.Headless().Pump();
    std::int32_t dx, dy;
    platform::WindowHandler& target = Target(face, window, dx, dy);
    Panel().keyGrab = face;  // the press gives the focus to the window, which passes keys on
    // Both forms must report 5,6: the windowless face is sent 25,36 through the panel and takes
    // off its corner 20,30, while the window face is sent 5,6 directly.
    target.WmLButtonDown(0, dx + 5, dy + 6);
    target.WmMouseMove(0, dx + 7, dy + 8);
    target.WmLButtonUp(0, dx + 7, dy + 8);
    target.WmKeyDown(65, 1, 0);
    target.WmKeyUp(65, 1, 0);
    face->Hide();
    EXPECT_THAT(owner.log, ElementsAre("created", "shown", "paint", "down 5,6", "move 7,8",
                                       "up 7,8", "keydown 65", "keyup 65", "hidden"));
    // The face is destroyed with the window at the end of this round, so the grab must not keep
    // pointing to it.
    Panel().keyGrab = nullptr;
  }
}

TEST_F(OwnerDrawnTest, OwnerPaintsTheFaceInItsPlace) {
  RecordingOwner windowless(FaceWindow::windowless);
  RecordingOwner windowed(FaceWindow::ownWindow);
  TestWindow window({0, 0, 200, 200});
  ShowFace(windowless, window);
  // The cast is valid because an owner in ownWindow mode creates a CMyOwnerDrawn.
  auto* own = static_cast<CMyOwnerDrawn*>(windowed.CreateOwnerDrawnView(&window));
  own->SetRect({100, 110, 130, 150});
  own->Show();
  window.Headless().Pump();

  EXPECT_EQ(window.Headless().Pixels().Pixel(kFaceRect.left, kFaceRect.top), kFaceColour);
  // Right and bottom are exclusive: pixel 59,69 is the last one painted and 60,70 is outside.
  EXPECT_EQ(window.Headless().Pixels().Pixel(kFaceRect.right - 1, kFaceRect.bottom - 1),
            kFaceColour);
  EXPECT_NE(window.Headless().Pixels().Pixel(kFaceRect.right, kFaceRect.bottom), kFaceColour);
  // The window face: a child of the panel's window at its rect there, painted by the owner.
  auto* child = static_cast<platform::HeadlessWindow*>(own->Wnd());
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Parent(), &window.Headless());
  EXPECT_EQ(child->RectInParent(), (RECT{100, 110, 130, 150}));
  // The child has a message queue and pixels of its own, so pumping the panel's window did not
  // paint it. Pixel 29,39 is the last of its 30 by 40 area.
  child->Pump();
  EXPECT_EQ(child->Pixels().Pixel(29, 39), kFaceColour);
  // Moved, it erases and repaints its whole window; hidden, it has no window.
  own->SetRect({90, 110, 120, 150});
  EXPECT_TRUE(child->EraseRequested());
  // The area is in the child's own coordinates, so it starts at 0,0 although the window moved to
  // 90,110.
  EXPECT_EQ(child->InvalidArea(), (RECT{0, 0, 30, 40}));
  own->Hide();
  EXPECT_EQ(own->Wnd(), nullptr);
  EXPECT_THAT(window.Headless().Children(), IsEmpty());
}

TEST_F(OwnerDrawnTest, KeyGrabFaceHearsEachKeyOnce) {
  RecordingOwner owner(FaceWindow::windowless);
  PlainOwner plain(FaceWindow::windowless);
  TestWindow window({0, 0, 200, 200});
  CVisualOb* face = ShowFace(owner, window);
  CVisualOb* other = ShowFace(plain, window);
  Panel().keyGrab = face;
  // The face itself has the focus, then another object that passes keys to the grab.
  for (CVisualOb* focus : {face, other}) {
    // The grabbing face could hear a key twice when it also has the focus, once as the focus and
    // once as the grab. The exact match of the log rules that out, and rules out a lost key when
    // the other face has the focus.
    owner.log.clear();
    Panel().focusOwner = focus;
    window.WmKeyDown(40, 1, 0);
    window.WmKeyUp(40, 1, 0);
    EXPECT_THAT(owner.log, ElementsAre("keydown 40", "keyup 40"));
  }
  // Both pointers name faces that are destroyed with the local window.
  Panel().focusOwner = nullptr;
  Panel().keyGrab = nullptr;
}

TEST_F(OwnerDrawnTest, KeepWidthAndHeightBitsComeFromThePanel) {
  struct Case {
    std::uint32_t panel;
    bool keeps;
  };
  // Either of the bits 0x2 and 0x20 on the panel gives the face both of them; 0x4 stands for an
  // unrelated bit and gives none.
  for (Case c :
       {Case{0, false}, Case{0x2, true}, Case{0x20, true}, Case{0x22, true}, Case{0x4, false}}) {
    for (FaceWindow mode : kModes) {
      PlainOwner owner(mode);
      Box panel("panel", {0, 0, 100, 100});
      panel.SetFlags(c.panel, true);
      CVisualOb* face = owner.CreateOwnerDrawnView(&panel);
      // The two checks together mean both or neither: the first fails if a bit is missing when
      // both are expected, the second if a single bit is set when none is.
      EXPECT_EQ(face->TestFlags(0x2) && face->TestFlags(0x20), c.keeps) << std::hex << c.panel;
      EXPECT_EQ(face->TestFlags(0x2) || face->TestFlags(0x20), c.keeps) << std::hex << c.panel;
      EXPECT_TRUE(face->TestFlags(vflag::kOwned));
    }
  }
}

TEST_F(OwnerDrawnTest, NoticeTwentyEightRepaintsTheFaces) {
  RecordingOwner windowless(FaceWindow::windowless);
  RecordingOwner windowed(FaceWindow::ownWindow);
  TestWindow window({0, 0, 200, 200});
  ShowFace(windowless, window);
  auto* own = static_cast<CMyOwnerDrawn*>(ShowFace(windowed, window));
  auto* child = static_cast<platform::HeadlessWindow*>(own->Wnd());
  // Both windows are pumped first to use up the repaint that showing the faces asked for; what is
  // invalid afterwards comes from the notice alone.
  window.Headless().Pump();
  child->Pump();

  windowless.Notify(docob_code::kRedrawFaces, 0);
  // The windowless face marks its rectangle in the panel's window, the window face below marks its
  // whole 40 by 40 client area.
  EXPECT_EQ(window.Headless().InvalidArea(), kFaceRect);
  windowed.Notify(docob_code::kRedrawFaces, 0);
  EXPECT_EQ(child->InvalidArea(), (RECT{0, 0, 40, 40}));
  EXPECT_TRUE(child->EraseRequested());
  // Without its window the notice does nothing.
  own->Hide();
  windowed.Notify(docob_code::kRedrawFaces, 0);
  EXPECT_EQ(own->Wnd(), nullptr);
}

TEST_F(OwnerDrawnTest, DeletingTheOwnerDeletesItsFacesAndLeavesThePanel) {
  for (FaceWindow mode : kModes) {
    SCOPED_TRACE(static_cast<int>(mode));
    TestWindow window({0, 0, 200, 200});
    Box* panel = window.Add(new Box("panel", {0, 0, 200, 200}));
    Box* sibling = panel->Add(new Box("sibling", {150, 150, 190, 190}));
    // Needed in every round: the press at the end of the first round carries the same tick as the
    // one in the second, since now does not move.
    Panel().lastPressMs = 0;
    auto* owner = new RecordingOwner(mode);
    ShowFace(*owner, *panel);
    // Moved 60 to the right, so the two faces lie side by side and clear of the sibling at
    // 150,150.
    ShowFace(*owner, *panel)->MoveBy(60, 0);
    window.Headless().Pump();
    ASSERT_EQ(ChildCount(*panel), 3u);
    owner->log.clear();
    // The owner goes first while the panel lives on, so it has to take both faces out of the
    // panel's children, and their windows with them; only the sibling remains.
    delete owner;

    EXPECT_EQ(ChildCount(*panel), 1u);
    EXPECT_THAT(window.Headless().Children(), IsEmpty());
    // The panel still paints and takes presses.
    Events().clear();
    // Forces a full repaint, which would reach a deleted face if the panel still listed one.
    window.Wnd()->InvalidateAll(false);
    window.Headless().Pump();
    window.WmLButtonDown(0, 160, 160);
    EXPECT_THAT(Events(), ::testing::Contains("paint sibling"));
    // The press at 160,160 is 10,10 inside the sibling, whose corner is at 150,150.
    EXPECT_EQ(Events().back(), "down sibling 10,10");
    (void)sibling;
  }
}

}  // namespace owner_drawn_test
}  // namespace
}  // namespace quillon::test
