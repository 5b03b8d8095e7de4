/*
 * Builds small trees of Box objects, calls their painting, mouse, keyboard and model entry points
 * directly, and compares the rectangles, focus, capture and event log that result. The log and the
 * panel state are shared by the tests, so the fixture resets both before each one. Time and
 * modifier keys come from two fields that a test sets before the call that reads them. Parents
 * mostly live on the stack and their children are handed over as raw pointers, which the tests
 * don't delete themselves.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "document/docob/CDocOb.h"
#include "document/modules/CUG.h"
#include "panel/visual/PanelState.h"
#include "platform/gfx/DC.h"
#include "platform/gui/InputState.h"
#include "platform/gui/VirtualKeys.h"
#include "tests/panel/PanelFixtures.h"

namespace quillon::test {
namespace {

using platform::RECT;
using ::testing::ElementsAre;

// Replaces the clock and the modifier keys with the fields below. The lambdas read them at the
// time of the call, so a test can change them between two events.
struct VisualObTest : ::testing::Test {
  void SetUp() override {
    Events().clear();
    Panel() = PanelState{};  // the last press time of an earlier test's clock
    platform::SetTickSource([this] { return now; });
    platform::SetModifierSource([this] { return modifiers; });
  }
  void TearDown() override {
    // The sources captured this fixture's address, so they must be removed before it is destroyed.
    // A later call would otherwise read a dead object.
    platform::SetTickSource(nullptr);
    platform::SetModifierSource(nullptr);
  }
  std::uint32_t now = 0;
  std::uint32_t modifiers = 0;
};

TEST_F(VisualObTest, LayersOrderChildrenPaintingAndHitTesting) {
  Box root("root", {0, 0, 100, 100});
  root.Show();
  for (auto [name, layer] : {std::pair{"a", 100}, {"b", 0}, {"c", 100}, {"d", 1}})
    root.Add(new Box(name, {10, 10, 50, 50}, layer));
  std::vector<std::string> order;
  auto it = root.CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next())
    order.push_back(static_cast<Box*>(it->Current())->name);
  // Higher layers come first, so the iterator runs from front to back.
  EXPECT_THAT(order, ElementsAre("a", "c", "d", "b"));  // the later of equal layers is behind

  platform::Surface s(100, 100);
  platform::DC dc(s);
  root.PaintChildren(dc);
  // Painting runs the other way, from back to front, so that the object in front is drawn last and
  // covers the rest.
  EXPECT_THAT(Events(), ElementsAre("paint b", "paint d", "paint c", "paint a"));

  // The four boxes share one rectangle, so a single point is enough to tell which is in front.
  auto nameAt = [&] {
    auto* hit = static_cast<Box*>(root.FindObjectAt(20, 20));
    return hit ? hit->name : std::string("none");
  };
  EXPECT_EQ(nameAt(), "a");
  auto* a = static_cast<Box*>(root.FindObjectAt(20, 20));
  // A hidden object is passed over by the hit test, and the next one behind it answers.
  a->Hide();
  EXPECT_EQ(nameAt(), "c");
  a->Show();
  a->SendToBack();  // behind c, still in front of the lower layers
  EXPECT_EQ(nameAt(), "c");
  a->BringToFront();
  EXPECT_EQ(nameAt(), "a");
}

TEST_F(VisualObTest, HitTestingFollowsScrollAndSkipsUntestableObjectsButNotTheirChildren) {
  Box root("root", {0, 0, 200, 200});
  root.scroll = {0, 100};
  root.Show();
  Box* frame = root.Add(new Box("frame", {10, 110, 60, 160}));
  // The frame itself can't be hit, but the search must still go down into its children.
  frame->SetFlags(vflag::kNoHitTest, true);
  frame->Add(new Box("inner", {5, 5, 15, 15}));
  bool hit = false;
  // (40, 40) is (40, 140) in the content: inside frame (30, 30), outside inner.
  EXPECT_EQ(root.FindObjectAt(40, 40, &hit), &root);
  auto* found = static_cast<Box*>(root.FindObjectAt(16, 16, &hit));  // (16,116) -> frame (6,6)
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "inner");
  EXPECT_TRUE(hit);
  // A point outside the root gives null, not the root.
  EXPECT_EQ(root.FindObjectAt(500, 500), nullptr);
}

TEST_F(VisualObTest, SecondPressWithin200MsIsADoubleClickAndKeepsTheFirstTime) {
  Box root("root", {0, 0, 100, 100});
  root.Show();
  Box* b = root.Add(new Box("b", {0, 0, 10, 10}));
  struct Press {
    std::uint32_t at;
    bool dbl;
  };
  // Far enough from the press time of zero set in SetUp that the first press isn't taken for a
  // double click.
  const std::uint32_t t = 5000;
  const Press presses[] = {
      {t, false}, {t + 100, true}, {t + 199, true}, {t + 260, false}, {t + 460, false}};
  // The press at t + 260 shows which time is kept: it is 260 ms after the first press but only 61
  // after the last one, and it must be a single click. It then becomes the new first press, and t
  // + 460, exactly 200 ms later, is just too late.
  for (const Press& p : presses) {
    Events().clear();
    now = p.at;
    b->OnLButtonDown(0, 1, 1);
    EXPECT_EQ(Events().back() == "dblclk b", p.dbl) << p.at;
  }
  // The comparison wraps with the 32-bit clock: last + 200 passes zero.
  Panel().lastPressMs = 0xFFFFFF80u;
  // The last press was 128 ms before the clock wraps and this one is 16 ms after, 144 ms in all.
  now = 0x10;
  Events().clear();
  b->OnLButtonDown(0, 1, 1);
  EXPECT_EQ(Events().back(), "dblclk b");
}

TEST_F(VisualObTest, TabOrderMovesForwardBackwardWrapsAndClimbs) {
  Box root("root", {0, 0, 100, 100});
  root.Show();
  Box* group = root.Add(new Box("group", {0, 0, 100, 100}));
  Box* tab[4];
  // The index -1 keeps the fourth box out of the tab order, so moving on from index 2 goes back to
  // 0.
  const std::int32_t indices[] = {0, 1, 2, -1};
  for (int i = 0; i < 4; ++i) {
    tab[i] = group->Add(new Box("t" + std::to_string(i), {0, 0, 5, 5}));
    tab[i]->SetTabIndex(indices[i]);
  }
  struct Case {
    Box* from;
    std::uint32_t ch;
    std::uint32_t mods;
    Box* to;
  };
  // Return moves the focus as Tab does, Shift reverses the direction, and an ordinary character
  // leaves the focus where it is.
  const Case cases[] = {
      {tab[0], platform::vk::kTab, 0, tab[1]},
      {tab[1], platform::vk::kTab, platform::kModShift, tab[0]},
      {tab[1], platform::vk::kReturn, 0, tab[2]},
      {tab[2], platform::vk::kTab, 0, tab[0]},  // wraps: the group has no tab index
      {tab[0], platform::vk::kTab, platform::kModShift, tab[2]},  // wraps backward
      {tab[0], 'a', 0, tab[0]},
  };
  for (const Case& c : cases) {
    c.from->SetFocus();
    modifiers = c.mods;
    c.from->OnChar(c.ch, 1, 0);
    EXPECT_EQ(Panel().focusOwner, c.to) << c.from->name << " " << c.ch;
  }
  // With a tab index on the group, the search climbs to the group's siblings.
  group->SetTabIndex(0);
  Box* next = root.Add(new Box("next", {0, 0, 5, 5}));
  next->SetTabIndex(1);
  tab[2]->SetFocus();
  modifiers = 0;
  tab[2]->OnChar(platform::vk::kTab, 1, 0);
  EXPECT_EQ(Panel().focusOwner, next);
}

TEST_F(VisualObTest, PressActivatesTheFirstFocusableAncestor) {
  Box root("root", {0, 0, 100, 100});
  root.Show();
  Box* panel = root.Add(new Box("panel", {0, 0, 100, 100}));
  panel->SetFlags(vflag::kFocusable, true);
  Box* knob = panel->Add(new Box("knob", {0, 0, 10, 10}));
  now = 90000;
  knob->OnLButtonDown(0, 1, 1);
  // The knob can't take the focus yet, so the press passes it up to the panel.
  EXPECT_EQ(Panel().focusOwner, panel);
  knob->SetFlags(vflag::kFocusable, true);
  // A second later, so that this press isn't counted as a double click.
  now += 1000;
  knob->OnLButtonDown(0, 1, 1);
  EXPECT_EQ(Panel().focusOwner, knob);
  EXPECT_THAT(Events(), ::testing::Contains("killfocus panel"));
}

TEST_F(VisualObTest, MoveOnGridSnapsCentreAndTopTowardMinusInfinity) {
  struct Case {
    RECT from;
    std::int32_t dx, dy;
    RECT to;
  };
  // The grid is 8 and the size never changes; the centre is snapped in x and the top edge in y. In
  // the first case the centre moves from -3 down to -8, a shift of -5, which takes the left edge
  // from -8 to -13.
  const Case cases[] = {
      {{-8, 0, 2, 10}, 0, 0, {-13, 0, -3, 10}},     // centre -3 -> -8, top 0 stays
      {{0, 0, 10, 10}, 4, 9, {3, 8, 13, 18}},       // centre 5 + 4 = 9 -> 8; top 9 -> 8
      {{0, 0, 10, 10}, 2, 7, {-5, 0, 5, 10}},       // centre 7 -> 0, top 7 -> 0
      {{4, 0, 12, 8}, 2, 7, {4, 0, 12, 8}},         // centre 10 -> 8 and top 7 -> 0: unchanged
      {{16, 16, 26, 26}, -1, -1, {11, 8, 21, 18}},  // centre 21 - 1 = 20 -> 16; top 15 -> 8
  };
  for (const Case& c : cases) {
    Box parent("parent", {0, 0, 100, 100});
    parent.grid = 8;
    Box* b = parent.Add(new Box("b", c.from));
    b->MoveOnGrid(c.dx, c.dy);
    EXPECT_EQ(b->GetRect(), c.to) << c.from.left << "," << c.dx;
  }
}

TEST_F(VisualObTest, ChildDraggedOutOfItsParentIsMovedBackUntil8PixelsShow) {
  Box parent("parent", {0, 0, 100, 80});
  Box* b = parent.Add(new Box("b", {120, -50, 140, -30}));
  parent.ConstrainChild(b);
  // In x the box moves left until 100 - 92 = 8 pixels show. In y it moves down until its bottom
  // edge is at 8. Its size of 20 by 20 is kept.
  EXPECT_EQ(b->GetRect(), (RECT{92, -12, 112, 8}));
  Box* inside = parent.Add(new Box("inside", {10, 10, 20, 20}));
  parent.ConstrainChild(inside);
  EXPECT_EQ(inside->GetRect(), (RECT{10, 10, 20, 20}));
}

TEST_F(VisualObTest, DraggingTheCaptureMovesTheMovableSelectionOnTheGrid) {
  TestWindow window({0, 0, 200, 200});
  Box* panel = window.Add(new Box("panel", {0, 0, 200, 200}));
  panel->grid = 8;
  Box* a = panel->Add(new Box("a", {16, 16, 32, 32}));
  Box* b = panel->Add(new Box("b", {64, 64, 80, 80}));
  for (Box* x : {a, b}) x->SetFlags(vflag::kMovable | vflag::kSelected, true);
  // Must be set before the press, since the drag below depends on a holding the capture.
  a->captureOnPress = true;
  now = 70000;
  window.WmLButtonDown(0, 20, 20);  // a at (4, 4)
  EXPECT_EQ(CVisualOb::CaptureOwner(), a);
  // Only a has the capture, yet b moves too because it is selected and movable. The centres go
  // from 24 to 40 and from 72 to 88, which are on the grid already, so snapping adds nothing.
  window.WmMouseMove(0, 36, 20);  // +16 in x for both
  EXPECT_EQ(a->GetRect(), (RECT{32, 16, 48, 32}));
  EXPECT_EQ(b->GetRect(), (RECT{80, 64, 96, 80}));
  window.WmLButtonUp(0, 36, 20);
  EXPECT_EQ(CVisualOb::CaptureOwner(), nullptr);
}

// Logs the commands that reach the model, so the test can tell a forwarded command from one the
// face kept.
struct MenuModule : CUG {
  void OnMenuCommand(std::int32_t viewType, std::int32_t id, std::int32_t x,
                     std::int32_t y) override {
    Events().push_back("model " + std::to_string(viewType) + " " + std::to_string(id) + " " +
                       std::to_string(x));
  }
};

TEST_F(VisualObTest, ModelGoingAwayDeletesItsFaceAndContextCommandsReachTheModel) {
  Box root("root", {0, 0, 100, 100});
  root.Show();
  // On the heap because the test deletes it itself, to see what the face does then.
  auto* model = new MenuModule;
  Box* face = root.Add(new Box("face", {0, 0, 10, 10}, 100, 0, model));
  // The link is needed in both directions: the face got the model in its constructor, and Attach
  // lets the model notify the face.
  model->Attach(face);
  face->SetFlags(vflag::kFocusable, true);
  face->SetFocus();
  face->captureOnPress = true;
  now = 123456;
  face->OnLButtonDown(0, 1, 1);
  // The face now holds both the focus and the capture, so its deletion has to clear both.
  ASSERT_EQ(CVisualOb::CaptureOwner(), face);

  face->OnContextCommand(41305, 1, 1);
  face->OnContextCommand(35300, 1, 1);  // a command of the GUI objects: not the model's
  // The position logged is -1 although 1 was passed in: the model isn't given the click's
  // position.
  EXPECT_THAT(Events(), ::testing::Contains("model 0 41305 -1"));
  EXPECT_THAT(Events(), ::testing::Not(::testing::Contains("model 0 35300 -1")));

  delete model;  // code 8: the parent deletes the face inside the notification
  // From here on face points to a deleted object. Its address may be looked for, but it must not
  // be dereferenced.
  EXPECT_FALSE(root.CreateChildIterator()->Find(face));
  EXPECT_EQ(CVisualOb::CaptureOwner(), nullptr);
  EXPECT_EQ(Panel().focusOwner, nullptr);
}

TEST_F(VisualObTest, SelectionReachesTheModelOnceAndAutoSizeFollowsTheChild) {
  Box root("root", {0, 0, 100, 100});
  auto* model = new CDocOb;
  Box* face = root.Add(new Box("face", {0, 0, 10, 10}, 100, 0, model));
  model->Attach(face);
  face->SetSelected(true);
  EXPECT_TRUE(model->IsSelected());
  model->SetSelected(false, false);  // code 9 back to the face
  EXPECT_FALSE(face->IsSelected());
  delete model;

  Box holder("holder", {5, 5, 6, 6});
  holder.SetFlags(vflag::kAutoSize, true);
  Box* child = holder.Add(new Box("child", {0, 0, 30, 40}));
  child->SetRect({0, 0, 50, 20});
  // The holder keeps its corner at (5, 5) and takes the child's new size of 50 by 20, so it ends
  // at (55, 25).
  EXPECT_EQ(holder.GetRect(), (RECT{5, 5, 55, 25}));
}

}  // namespace
}  // namespace quillon::test
