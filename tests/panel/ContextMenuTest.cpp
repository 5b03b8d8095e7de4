/*
 * Follows a context menu from the right click to the chosen command, on a headless window. Boxes
 * add items to the shared ContextMenuBuilder as the request climbs the parent chain; the builder
 * sorts them by group and numbers them, and TrackMenu fills the popup that Describe turns into
 * text. A chosen id goes back through the window or the builder to the box or module behind the
 * item. Boxes and modules log their calls to the shared Events() list, which the tests clear
 * between steps. The builder and Panel() outlive a test, so the fixture resets what it needs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "document/modules/CUG.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "panel/visual/PanelState.h"
#include "platform/gui/InputState.h"
#include "tests/panel/PanelFixtures.h"

namespace quillon::test {
namespace {
namespace context_menu_test {

using platform::Menu;
using platform::POINT;
using ::testing::ElementsAre;

// A box that contributes the items it is given and records the commands it receives.
struct MenuBox : Box {
  using Box::Box;
  void BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x, std::int32_t y) override {
    Events().push_back("build " + name + " " + std::to_string(x) + "," + std::to_string(y));
    for (auto [id, group] : items)
      builder.AddVisualItem(this, id, u"item", group, MenuItemKind::plain);
    // The base class takes the request on to the parent with x and y unchanged, so an ancestor
    // logs the point in the clicked box's coordinates, not in its own.
    Box::BuildContextMenu(builder, x, y);
  }
  // An item added without an own id arrives as 41301 plus the id it was added with, so item 5 is
  // logged as 41306 wherever it stood in the menu. An own id such as 34923 arrives as it is.
  void OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y) override {
    Events().push_back("command " + name + " " + std::to_string(id) + " " + std::to_string(x) +
                       "," + std::to_string(y));
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> items;  // (id, group)
};

// Logs the context before the command: "module 128 34910 7,8" is context 128, command 34910, point
// (7, 8).
struct RecordingModule : CUG {
  void OnMenuCommand(std::int32_t context, std::int32_t id, std::int32_t x,
                     std::int32_t y) override {
    Events().push_back("module " + std::to_string(context) + " " + std::to_string(id) + " " +
                       std::to_string(x) + "," + std::to_string(y));
  }
};

// Writes a menu as one line: "|" for a separator, "#" before an entry that starts a column, "v"
// after a checked id, "g" after a greyed one, and a submenu's own text in brackets after its id.
std::string Describe(const Menu& menu) {
  std::string out;
  for (const platform::MenuItem& item : menu.items) {
    if (!out.empty()) out += ' ';
    if (item.separator) {
      out += '|';
      continue;
    }
    if (item.columnBreak) out += '#';
    out += std::to_string(item.id);
    if (item.checked) out += 'v';
    if (item.greyed) out += 'g';
    if (item.submenu) out += "[" + Describe(*item.submenu) + "]";
  }
  return out;
}

struct ContextMenuTest : ::testing::Test {
  void SetUp() override {
    Events().clear();
    builder.Reset();
    // A fixed tick, far from the last press time of 0, keeps the real clock out of the tests.
    platform::SetTickSource([] { return 0x7000000u; });
    Panel().lastPressMs = 0;
  }
  void TearDown() override {
    builder.Reset();
    platform::SetTickSource(nullptr);
  }
  ContextMenuBuilder& builder = ContextMenuBuilder::Instance();
};

TEST_F(ContextMenuTest, PopupLayoutFollowsGroupsKindsAndColumns) {
  // The bool marks an own id. Other entries show 41301 plus their position after sorting: in the
  // first row items 2 and 4 (group 0) become 41301 and 41302, item 3 becomes 41303 and item 1
  // becomes 41304. Separators and submenu marks use up a position too, which is why 41303 and
  // 41305 are absent from the submenu row.
  struct Row {
    const char* what;
    std::vector<std::tuple<std::int32_t, std::int32_t, MenuItemKind, bool>> items;  // id, group
    std::string expected;
  };
  using K = MenuItemKind;
  std::vector<std::tuple<std::int32_t, std::int32_t, MenuItemKind, bool>> forty;
  std::string fortyExpected;
  for (std::int32_t i = 0; i < 40; ++i) {
    forty.emplace_back(i, 7, K::plain, false);
    // Index 32 opens the second column, so the text holds "#41333" there.
    fortyExpected += (i ? " " : "") + std::string(i == 32 ? "#" : "") + std::to_string(41301 + i);
  }
  const std::vector<Row> rows = {
      {"groups sorted, stable within a group, a separator at each change",
       {{1, 200, K::plain, false},
        {2, 0, K::plain, false},
        {3, 100, K::plain, false},
        {4, 0, K::plain, false}},
       "41301 41302 | 41303 | 41304"},
      {"own ids keep their id; checked and greyed",
       {{34923, 200, K::checked, true}, {9, 200, K::greyed, false}},
       "34923v 41302g"},
      {"a submenu takes ids, a separator inside it; the end returns to the popup",
       {{0, 0, K::submenuStart, false},
        {1, 0, K::plain, false},
        {2, 0, K::separator, false},
        {3, 0, K::checked, false},
        {4, 0, K::submenuEnd, false},
        {5, 0, K::plain, false}},
       "0[41302 | 41304v] 41306"},
      {"a submenu left open ends with the last item",
       {{0, 0, K::submenuStart, false}, {1, 0, K::plain, false}},
       "0[41302]"},
      {"a group change inside a submenu separates in the popup",
       {{0, 0, K::submenuStart, false}, {1, 0, K::plain, false}, {2, 5, K::plain, false}},
       "0[41302 41303] |"},
      {"forty items of one group: columns of 32 and 8", forty, fortyExpected},
  };
  for (const Row& row : rows) {
    builder.Reset();
    for (auto [id, group, kind, own] : row.items) {
      if (own)
        builder.AddVisualItemWithId(nullptr, id, u"x", group, kind);
      else
        builder.AddVisualItem(nullptr, id, u"x", group, kind);
    }
    // Without a window TrackMenu returns false, yet the popup has been built by then, so the
    // layout can be read without showing anything.
    EXPECT_FALSE(builder.TrackMenu(0, 0, nullptr));
    EXPECT_EQ(Describe(builder.Popup()), row.expected) << row.what;
  }
}

TEST_F(ContextMenuTest, RunningIdsPastTheRangeAreLeftOutOfTheMenu) {
  // The running ids go from 41301 to 42300, which is 1000 positions; the last two of these 1002
  // items get no entry. One group for all keeps separators out of the count.
  for (std::int32_t i = 0; i < 1002; ++i)
    builder.AddVisualItem(nullptr, i, u"x", 0, MenuItemKind::plain);
  builder.TrackMenu(0, 0, nullptr);
  std::int32_t entries = 0, largest = 0;
  for (const auto& item : builder.Popup().items) {
    ++entries;
    largest = std::max(largest, item.id);
  }
  EXPECT_EQ(entries, 1000);
  EXPECT_EQ(largest, menu_command::kLastRunning);
}

// A window with a panel of menu boxes: a right click opens the menu; the command comes back.
struct MenuPanel {
  // The client area starts at screen (50, 60), so the tests write a click as 50 + x, 60 + y.
  // Client (25, 40) is knob point (5, 10), as the knob's corner is at (20, 30).
  MenuPanel() : window({50, 60, 350, 260}) {
    panel = static_cast<MenuBox*>(window.Add(new MenuBox("panel", {0, 0, 300, 200})));
    panel->items = {{1, 200}};
    knob = static_cast<MenuBox*>(panel->Add(new MenuBox("knob", {20, 30, 60, 70})));
    knob->items = {{2, 100}, {5, 0}};
  }
  // The id of the entry at `index` of the shown menu.
  std::int32_t ShownId(std::size_t index) {
    // The index counts separators as well; no menu or an index past its end gives -1.
    const Menu* menu = window.Headless().ShownMenu();
    return menu && index < menu->items.size() ? menu->items[index].id : -1;
  }
  TestWindow window;
  MenuBox* panel;
  MenuBox* knob;
};

TEST_F(ContextMenuTest, RightClickCollectsItemsUpTheChainAndTheCommandReachesItsTarget) {
  MenuPanel p;
  p.knob->SetFlags(vflag::kFocusable, true);
  p.window.WmContextMenu({50 + 25, 60 + 40});  // knob point (5, 10)
  EXPECT_EQ(Panel().focusOwner, p.knob);
  EXPECT_EQ(Panel().contextMenuTarget, p.knob);
  EXPECT_EQ(p.window.Headless().MenuPoint(), (POINT{75, 100}));
  EXPECT_THAT(Events(), ElementsAre("build knob 5,10", "build panel 5,10"));
  // Sorted: knob 5 (group 0), knob 2 (100), panel 1 (200).
  EXPECT_EQ(Describe(*p.window.Headless().ShownMenu()), "41301 | 41302 | 41303");
  EXPECT_EQ(builder.GetContext(), 0);  // a root window's view type

  Events().clear();
  // The entry shows 41301 for its position, but the knob receives 41301 + 5, built from the item's
  // id.
  p.window.WmCommand(p.ShownId(0));  // id 5 without an own id
  EXPECT_THAT(Events(), ElementsAre("command knob 41306 5,10"));
  EXPECT_EQ(Panel().contextMenuTarget, nullptr);

  // The first command cleared the target, so the menu is opened again for the second.
  p.window.WmContextMenu({50 + 25, 60 + 40});
  Events().clear();
  // Separators stand at 1 and 3, so index 4 is the panel's entry: shown as 41303, received as
  // 41301 + 1.
  p.window.WmCommand(p.ShownId(4));  // the panel's item, at the point in the target's terms
  EXPECT_THAT(Events(), ElementsAre("command panel 41302 5,10"));
}

TEST_F(ContextMenuTest, DocumentTargetsGetContextAndPointOrMinusOneForOwnIds) {
  MenuPanel p;
  RecordingModule module;
  struct ModuleBox : MenuBox {
    using MenuBox::MenuBox;
    void BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x, std::int32_t y) override {
      builder.AddCommandItem(target, 34910, u"Save Bank", 10, MenuItemKind::plain);
      builder.AddVisualItemWithId(this, 34923, u"About...", 200, MenuItemKind::plain);
      MenuBox::BuildContextMenu(builder, x, y);
    }
    CUG* target = nullptr;
  };
  auto* face = static_cast<ModuleBox*>(p.panel->Add(new ModuleBox("face", {100, 100, 140, 140})));
  face->target = &module;
  p.window.WmContextMenu({50 + 110, 60 + 120});
  // The panel's item shows 41303 although both entries before it have own ids: they still take up
  // positions 0 and 1.
  EXPECT_EQ(Describe(*p.window.Headless().ShownMenu()), "34910 | 34923 41303");
  Events().clear();
  // The module gets -1,-1 here, while the same item reached below by its running id gets the point
  // passed in.
  p.window.WmCommand(34910);  // own id: RunItem
  p.window.WmContextMenu({50 + 110, 60 + 120});
  // The module's first call reported context 0; its next one must report 128.
  builder.SetContext(128);
  p.window.WmCommand(34923);
  // Direct through the builder: a running id that names a document item gets the point.
  builder.OnMenuCommand(41301, 7, 8);
  builder.OnMenuCommand(41301 + 3, 7, 8);  // beyond the three items: dropped
  builder.OnMenuCommand(42300, 7, 8);
  builder.RunItem(-1, 7, 8);  // FindItem's "none"
  p.window.WmCommand(34999);  // routed, but no item has it
  p.window.WmCommand(12345);  // not a menu command
  EXPECT_THAT(Events(), ElementsAre("module 0 34910 -1,-1", "build face 10,20", "build panel 10,20",
                                    "command face 34923 10,20", "module 128 34910 7,8"));
}

TEST_F(ContextMenuTest, RequestsClimbPastMenuToParentAndNothingOpensWhileCaptured) {
  MenuPanel p;
  p.knob->SetFlags(vflag::kMenuToParent, true);
  p.window.WmContextMenu({50 + 25, 60 + 40});
  EXPECT_EQ(Panel().contextMenuTarget, p.panel);
  EXPECT_THAT(Events(), ElementsAre("build panel 25,40"));
  EXPECT_EQ(Describe(*p.window.Headless().ShownMenu()), "41301");

  Events().clear();
  p.knob->captureOnPress = true;
  p.window.WmLButtonDown(0, 25, 40);
  ASSERT_EQ(CVisualOb::CaptureOwner(), p.knob);
  // Emptied first, so that items left from the earlier menu cannot pass for new ones.
  builder.Reset();
  p.window.WmContextMenu({50 + 25, 60 + 40});
  EXPECT_TRUE(builder.Items().empty());
  p.window.WmLButtonUp(0, 25, 40);

  // The point below is the panel's last pixel, well away from the knob, so with the panel out of
  // hit testing no box is left to take the click.
  p.panel->SetFlags(vflag::kNoHitTest, true);
  builder.Reset();
  p.window.WmContextMenu({50 + 299, 60 + 199});  // nothing under the point: no menu
  EXPECT_TRUE(builder.Items().empty());
}

TEST_F(ContextMenuTest, TargetsThatDieWhileTheMenuIsOpenAreForgotten) {
  { ContextMenuBuilder passing; }  // another builder coming and going must not blind this one
  MenuPanel p;
  p.window.WmContextMenu({50 + 25, 60 + 40});
  const std::int32_t knobCommand = p.ShownId(0);
  // The shown menu keeps its entries after this, so the knob's id can still be sent and must reach
  // nobody.
  p.panel->DeleteChild(p.knob);  // a rebuild while the popup is tracked
  EXPECT_EQ(Panel().contextMenuTarget, nullptr);
  Events().clear();
  p.window.WmCommand(knobCommand);
  // With the target gone the point is no longer converted to knob terms: the panel gets (25, 40)
  // instead of (5, 10).
  p.window.WmCommand(p.ShownId(4));  // the panel survives: its item still runs
  EXPECT_THAT(Events(), ElementsAre("command panel 41302 25,40"));  // the window's point

  auto* module = new RecordingModule;
  builder.Reset();
  builder.AddCommandItem(module, 34911, u"Load Inst", 0, MenuItemKind::plain);
  builder.TrackMenu(0, 0, p.window.Wnd());
  delete module;
  Events().clear();
  // The item is tried by its own id and then by its running id, since each finds it by a different
  // route and neither may call the deleted module.
  p.window.WmCommand(34911);
  builder.OnMenuCommand(41301, 0, 0);
  EXPECT_TRUE(Events().empty());
}

}  // namespace context_menu_test
}  // namespace
}  // namespace quillon::test
