/*
 * Checks how groups measure and place their members, and which member takes the focus. A test adds
 * members to grid cells, calls CalcSize with a limit to get the natural size, then SetRect to lay
 * the members out, and compares their rects, which are relative to the group's corner. The
 * expected numbers rest on the default gaps of 2 after each column and 4 after each row. Tables
 * with set column widths, stacks, loose groups and grid lines follow the plain grid. Members that
 * are local variables are removed from their group before they go out of scope.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "panel/groups/CGroup.h"
#include "panel/groups/GroupLoose.h"
#include "panel/visual/PanelState.h"
#include "platform/gfx/DC.h"
#include "platform/gui/InputState.h"
#include "tests/panel/PanelFixtures.h"

namespace quillon::test {
namespace {
namespace group_test {

using platform::RECT;

// A member of a fixed natural size that shrinks, down to a floor, when a limit asks it to.
struct Fixed : Box {
  Fixed(std::int32_t w, std::int32_t h, std::uint32_t flags = 0, VisualSize floor = {})
      : Box("m", {}), natural{w, h}, floor(floor) {
    SetFlags(flags, true);
  }
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override {
    // The floor wins over the limit: a natural height of 100 with a limit of 52 and a floor of 70
    // gives 70.
    const VisualSize size{std::max(std::min(natural.cx, maxWidth), floor.cx),
                          std::max(std::min(natural.cy, maxHeight), floor.cy)};
    StoreCalcSize(size);
    return size;
  }
  VisualSize natural;
  VisualSize floor;
};

struct Member {
  std::int32_t w, h, row, column;
  std::uint32_t flags = 0;
  VisualSize floor{};
};

struct GroupTest : ::testing::Test {
  void SetUp() override {
    // The source reads the fixture's field through this, so a test changes the keys held by
    // assigning modifiers, and TearDown must remove the source before the fixture is gone.
    platform::SetModifierSource([this] { return modifiers; });
  }
  void TearDown() override { platform::SetModifierSource(nullptr); }
  std::uint32_t modifiers = 0;
};

TEST_F(GroupTest, GridLayoutTable) {
  constexpr std::uint32_t kFillCol = vflag::kFillColumn, kFillRow = vflag::kFillRow,
                          kCentre = vflag::kCentreInColumn;
  // Overflow is taken from the stretch row or column. Rows of 100 and 20 with two gaps of 4 need
  // 128; a limit of 80 takes 48 off the stretch row and leaves 52. Spare size goes the same way:
  // 64 given to a grid of natural width 54 widens the stretch column from 20 to 30.
  struct Case {
    const char* what;
    std::vector<Member> members;
    VisualSize limit;  // for CalcSize
    VisualSize natural;
    VisualSize rect;  // given to SetRect afterwards; {} keeps the natural size
    std::vector<RECT> placed;
  };
  const std::vector<Case> cases = {
      {"every row and column counts its gap",
       {{40, 20, 0, 0}, {40, 20, 1, 0}},
       {1000, 1000},
       {42, 48},
       {},
       {{0, 0, 40, 20}, {0, 24, 40, 44}}},
      {"0x4 centres in a wider column; others centre vertically in their row",
       {{100, 30, 0, 0}, {40, 20, 1, 0, kCentre}, {10, 10, 0, 1}},
       {1000, 1000},
       {114, 58},
       {},
       {{0, 0, 100, 30}, {30, 34, 70, 54}, {102, 10, 112, 20}}},
      {"spare width of a single column goes to it without a stretch member",
       {{40, 20, 0, 0}, {30, 20, 1, 0, kCentre}},
       {1000, 1000},
       {42, 48},
       {92, 48},
       {{0, 0, 40, 20}, {30, 24, 60, 44}}},
      {"with several columns spare width goes to the stretch column, height to the stretch row",
       {{30, 10, 0, 0}, {20, 10, 0, 1, kFillCol}, {20, 12, 1, 0, kFillRow}},
       {1000, 1000},
       {54, 30},
       {64, 40},
       {{0, 0, 30, 10}, {32, 0, 62, 10}, {0, 14, 20, 36}}},
      {"a stretch row shrinks on overflow to its target",
       {{50, 100, 0, 0, kFillRow}, {50, 20, 1, 0}},
       {1000, 80},
       {52, 80},
       {},
       {{0, 0, 50, 52}, {0, 56, 50, 76}}},
      {"a member that cannot shrink that far keeps the row at its answer",
       {{50, 100, 0, 0, kFillRow, {0, 70}}, {50, 20, 1, 0}},
       {1000, 80},
       {52, 98},
       {},
       {{0, 0, 50, 70}, {0, 74, 50, 94}}},
      {"a stretch column shrinks on overflow",
       {{100, 10, 0, 0}, {100, 10, 0, 1, kFillCol}},
       {150, 1000},
       {150, 14},
       {},
       {{0, 0, 100, 10}, {102, 0, 148, 10}}},
  };
  for (const Case& c : cases) {
    CGroup group;
    std::vector<Fixed*> members;
    for (const Member& m : c.members)
      members.push_back(static_cast<Fixed*>(
          group.AddMember(new Fixed(m.w, m.h, m.flags, m.floor), m.row, m.column)));
    const VisualSize natural = group.CalcSize(c.limit.cx, c.limit.cy);
    EXPECT_EQ(natural, c.natural) << c.what;
    const VisualSize size = c.rect == VisualSize{} ? natural : c.rect;
    // The offset (5, 7) shows that members are placed relative to the group, as the expected rects
    // start at 0.
    group.SetRect({5, 7, 5 + size.cx, 7 + size.cy});
    for (std::size_t i = 0; i < members.size(); ++i)
      EXPECT_EQ(members[i]->GetRect(), c.placed[i]) << c.what << ", member " << i;
    // These members are not flagged kOwned, so the test deletes them, while the group still
    // exists.
    for (Fixed* m : members) delete m;
  }
}

TEST_F(GroupTest, MovingWithoutResizingKeepsTheLayoutAndTableWidthsSurvive) {
  CGroup group;
  Fixed a(40, 20);
  group.AddMember(&a, 0, 0);
  group.CalcSize(1000, 1000);
  group.SetRect({0, 0, 42, 24});
  // The hand-set rect serves as a marker: a second layout pass would put the member back at {0, 0,
  // 40, 20}.
  a.SetRect({3, 3, 13, 13});  // moved by hand
  group.SetRect({50, 50, 92, 74});
  EXPECT_EQ(a.GetRect(), (RECT{3, 3, 13, 13}));
  group.RemoveChild(&a);

  CTableGroup table;
  table.SetColumnWidth(0, 100);
  table.SetColumnWidth(1, 50);
  Fixed wide(120, 10, vflag::kFillColumn), narrow(10, 10, vflag::kCentreInColumn);
  table.AddMember(&wide, 0, 0);
  table.AddMember(&narrow, 0, 1);
  // The set widths count, not the members' sizes: 100 + 2 + 50 + 2 = 154, though the first member
  // is 120 wide.
  EXPECT_EQ(table.CalcSize(1000, 1000), (VisualSize{154, 14}));
  // The spare 146 goes to no column, not even the stretch one. The narrow member stays centred in
  // its 50: 102 + (50 - 10) / 2 = 122.
  table.SetRect({0, 0, 300, 14});
  EXPECT_EQ(wide.GetRect(), (RECT{0, 0, 100, 10}));
  EXPECT_EQ(narrow.GetRect(), (RECT{122, 0, 132, 10}));
  EXPECT_EQ(table.CalcSize(1000, 1000), (VisualSize{154, 14}));
  table.RemoveChild(&wide);
  table.RemoveChild(&narrow);
}

TEST_F(GroupTest, StacksAutoSizeAndMembersThatLeave) {
  Box parent("parent", {0, 0, 500, 500});
  auto* stack = new CGroupStack;
  parent.AddOwnedChild(stack);
  // Without gaps the stack's height is the plain sum of its rows.
  stack->SetSpacing(0, 0);
  auto* a = static_cast<Fixed*>(stack->AddMember(new Fixed(30, 10), stack->NextRow(), 0));
  // A child added without a row gets the next one, so NextRow moves on to 2.
  stack->AddOwnedChild(new Fixed(20, 20));
  a->SetFlags(vflag::kOwned, true);
  EXPECT_EQ(stack->NextRow(), 2);
  stack->SetRect({10, 10, 10, 10});  // no member moved yet: a change of its own
  // A member's rect changing outside a layout pass resizes the group to its natural size.
  a->natural = {60, 10};
  // The 1 x 1 rect merely sets off the resize. The group measures again, 60 wide and 10 + 20 high,
  // and the layout then gives the member its natural 60 x 10.
  a->SetRect({0, 0, 1, 1});
  EXPECT_EQ(stack->GetRect(), (RECT{10, 10, 70, 40}));
  EXPECT_EQ(a->GetRect(), (RECT{0, 0, 60, 10}));

  auto* first = new Fixed(5, 5);
  first->SetFlags(vflag::kOwned, true);
  stack->InsertMemberFirst(first);
  EXPECT_EQ(stack->NextRow(), 3);  // below the moved rows, not onto one of them
  stack->DeleteChild(a);           // its grid item goes with it
  // What remains is 5 x 5 above 20 x 20: the wider width, 20, and the heights added, 25.
  EXPECT_EQ(stack->CalcSize(20000, 20000), (VisualSize{20, 25}));
}

TEST_F(GroupTest, FocusGoesToTheLowestTabIndexOrTheHighestWithShift) {
  Box root("root", {0, 0, 100, 100});
  auto* group = new CGroup;
  root.AddOwnedChild(group);
  // With no members yet, the group takes the focus itself.
  group->SetFocus();
  EXPECT_EQ(Panel().focusOwner, group);
  Fixed a(1, 1), b(1, 1), c(1, 1);
  // All three share one cell, so the tab index alone can decide between them.
  for (auto [m, index] : {std::pair{&a, 5}, {&b, 2}, {&c, 9}}) {
    m->SetTabIndex(index);
    group->AddMember(m, 0, 0);
  }
  group->SetFocus();
  EXPECT_EQ(Panel().focusOwner, &b);
  modifiers = platform::kModShift;
  group->SetFocus();
  EXPECT_EQ(Panel().focusOwner, &c);
  for (Fixed* m : {&a, &b, &c}) group->RemoveChild(m);
  // Panel() outlives the local members, so it must not keep pointing at one of them.
  Panel().focusOwner = nullptr;

  GroupLoose loose;
  Fixed x(20, 20), y(10, 10);
  x.SetRect({10, 5, 11, 6});
  y.SetRect({40, 30, 41, 31});
  loose.AddChild(&x);
  loose.AddChild(&y);
  // A loose group has no grid or gaps: its size reaches the farthest edge of its members at
  // natural size, here y's 40 + 10 by 30 + 10.
  EXPECT_EQ(loose.CalcSize(1000, 1000), (VisualSize{50, 40}));
  loose.SetRect({0, 0, 50, 40});
  EXPECT_EQ(x.GetRect(), (RECT{10, 5, 30, 25}));
  EXPECT_EQ(y.GetRect(), (RECT{40, 30, 50, 40}));
  x.SetTabIndex(1);
  loose.SetFocus();
  EXPECT_EQ(Panel().focusOwner, &x);
  loose.RemoveChild(&x);
  loose.RemoveChild(&y);
  Panel().focusOwner = nullptr;
}

TEST_F(GroupTest, GridLinesStartHalfARowGapBeforeTheGrid) {
  CGroup group;
  Fixed a(20, 10), b(20, 10);
  group.AddMember(&a, 0, 0);
  group.AddMember(&b, 1, 1);
  group.SetGridLines(true, true);
  group.CalcSize(1000, 1000);
  // Two columns of 20 + 2 and two rows of 10 + 4 make 44 x 28. The surface is larger, so the loop
  // also catches a line drawn past the group's edge.
  group.SetRect({0, 0, 44, 28});
  platform::Surface surface(60, 40);
  platform::DC dc(surface);
  group.PaintSelf(dc);
  // Rows of 10 + 4 and columns of 20 + 2 from -2: lines at y 12 and 26, x 20 and 42.
  for (std::int32_t y = 0; y < 40; ++y)
    for (std::int32_t x = 0; x < 60; ++x) {
      const bool onLine = ((y == 12 || y == 26) && x < 44) || ((x == 20 || x == 42) && y < 28);
      ASSERT_EQ(surface.Pixel(x, y), onLine ? CGroup::kGridLineColour : 0u) << x << "," << y;
    }
  group.RemoveChild(&a);
  group.RemoveChild(&b);
}

}  // namespace group_test
}  // namespace
}  // namespace quillon::test
