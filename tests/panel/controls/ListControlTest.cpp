// The list control ("List Entry") in a real structure: its items come from the plug its "Choice"
// drives, its value is the enum patch parameter's (16 bits), each appearance builds its face, and
// the rotary switch places its positions and names by its geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>

#include "engine/text/EnumList.h"
#include "panel/controls/bitmap/CMyBmpCtrl.h"
#include "panel/controls/labels/CMyTextLabel.h"
#include "panel/controls/list/Ctl_Combo.h"
#include "panel/controls/list/RotarySwitchLayout.h"
#include "panel/controls/native/CMyComboBox3.h"
#include "panel/controls/textentry/ui_text_entry3.h"
#include "panel/groups/CGroup.h"
#include "panel/groups/GroupLoose.h"
#include "panel/lines/MultiLine.h"
#include "patches/PatchParameter_base.h"
#include "platform/text/TextCodec.h"
#include "tests/panel/PanelFixtures.h"
#include "tests/panel/controls/GuiModuleFixture.h"
#include "tests/patches/PatchTestSupport.h"

namespace quillon::test {
namespace {
namespace list_control_test {

using gui_module_fixture::GuiModuleFixture;

constexpr char16_t kWaveforms[] = u"Sine, Saw, Ramp, Triangle, Pulse,White Noise,Pink Noise";

// A list control whose structure's patch memory is the test's.
class TestCombo final : public Ctl_Combo {
 public:
  TestCombo() : Ctl_Combo(ModuleFactory::Instance().FindInfo(u"List Entry")) {}
  IPatchManager* GetPatchManager() override { return &manager; }
  FakePatchOwner owner;
  CPatchManager manager{&owner};
};

class ListControlTest : public ::testing::Test, public GuiModuleFixture {
 protected:
  ListControlTest() {
    root.AddChild(&list);
    list.ConnectParameters(true);
  }
  ~ListControlTest() override { root.RemoveChild(&list); }

  void WireToOscillator() {
    CUG& osc = Add(u"Oscillator");
    root.AddLine(list.FindPlugByName(u"Choice"), osc.FindPlugByName(u"Waveform"));
  }
  void Look(const char16_t* appearance) {
    list.FindPlugByName(u"Appearance")->SetDefault(appearance);
  }
  std::int32_t Stored() { return IntFieldOf(*list.ValueParameter(), patch_field::kValue, 0, -1); }

  TestCombo list;
};

TEST_F(ListControlTest, ItemsAreTheListOfThePlugChoiceDrives) {
  EXPECT_EQ(list.GetListText(), u"<none>") << "unwired";
  WireToOscillator();
  EXPECT_EQ(list.GetListText(), kWaveforms);
  ASSERT_NE(list.ValueParameter(), nullptr);
  const FieldBytes published = list.ValueParameter()->GetField(patch_field::kEnumList, 0, -1);
  ASSERT_TRUE(published.has_value());
  EXPECT_EQ(
      std::u16string(reinterpret_cast<const char16_t*>(published->data()), published->size() / 2),
      kWaveforms)
      << "the parameter took the list";
  list.SetValueText(u"4");
  EXPECT_EQ(list.GetDisplayText(), u"Pulse");
  EXPECT_FLOAT_EQ(list.GetNormalized(), 4.0f / 6.0f);
  list.SetNormalized(0.0f);
  EXPECT_EQ(Stored(), 0) << "a position picks the item at that place";
}

TEST_F(ListControlTest, APlugWithoutItemsOffersOneNoneItem) {
  // An enum input whose pin lists no items.
  CUG& other = Add(u"Slider");
  IPlug* plain = other.FindPlugByName(u"MIDI Controller ID");
  ASSERT_EQ(plain->GetListText(), u"");
  root.AddLine(list.FindPlugByName(u"Choice"), plain);
  EXPECT_EQ(list.GetListText(), u"<none>");
  Look(u"1");
  Box panel("panel", {0, 0, 300, 300});
  list.BuildPanelView(&panel);
  EXPECT_EQ(list.GetDisplayText(), u"<none>") << "value 0, the one item";
}

TEST_F(ListControlTest, TheValueIsStoredAs16BitsAndEveryWriteTellsTheFaces) {
  struct Recorder final : Notifiable {
    void OnNotify(Notifier*, std::int32_t code, std::int32_t data) override {
      if (code == 31 && data == 0) ++edits;
    }
    int edits = 0;
  } faces;
  list.Parameter().Attach(&faces);
  struct Case {
    const char16_t* text;
    std::int32_t stored;
  } const cases[] = {{u"5", 5}, {u"-3", -3}, {u"70000", 4464}, {u"abc", 0}, {u"32768", -32768}};
  for (const Case& c : cases) {
    list.SetValueText(c.text);
    EXPECT_EQ(Stored(), c.stored) << platform::Utf16ToUtf8(c.text);
    EXPECT_EQ(list.GetIntValue(-1), c.stored);
    EXPECT_EQ(list.GetValueText(), platform::Utf8ToUtf16(std::to_string(c.stored)));
  }
  EXPECT_EQ(faces.edits, 5);
  // Code 47: the plug's text becomes the value.
  IPlug* appearance = list.FindPlugByName(u"Appearance");
  appearance->SetDefault(u"6");
  list.OnPlugNotification(appearance, nullptr, plug_code::kSetValueFromText);
  EXPECT_EQ(Stored(), 6);
  list.Parameter().Detach(&faces);
}

TEST_F(ListControlTest, ANewItemListRebuildsEveryFaceButTheDropDownList) {
  CUG& osc = Add(u"Oscillator");
  IPlug* choice = list.FindPlugByName(u"Choice");
  for (const auto& [look, rebuilds] : {std::pair{u"0", 0}, {u"3", 1}, {u"5", 1}}) {
    Look(look);
    const std::int32_t before = document.childPlugNotices;
    list.OnPlugNotification(choice, osc.FindPlugByName(u"Waveform"), docob_code::kPlugValue);
    EXPECT_EQ(document.childPlugNotices - before, rebuilds) << platform::Utf16ToUtf8(look);
  }
}

// What a face build put into the control's stack: the kinds (images named), counted.
void CountParts(CVisualOb& at, std::map<std::string, int>& parts) {
  const auto it = at.CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next()) {
    CVisualOb* child = it->Current();
    if (auto* bitmap = dynamic_cast<CMyBmpCtrl*>(child))
      ++parts[platform::Utf16ToUtf8(bitmap->ImageName()) +
              (bitmap->TestFlags(vflag::kReadOnly) ? " read-only" : "")];
    else if (dynamic_cast<CMyComboBox3*>(child))
      ++parts["drop-down"];
    else if (dynamic_cast<ui_text_entry3*>(child))
      ++parts["item name"];
    else if (dynamic_cast<CMyTextLabel*>(child))
      ++parts["label"];
    else if (dynamic_cast<MultiLine*>(child))
      ++parts["tick"];
    CountParts(*child, parts);
  }
}

TEST_F(ListControlTest, EachAppearanceBuildsItsFace) {
  WireToOscillator();  // seven items
  using Parts = std::map<std::string, int>;
  struct Case {
    const char16_t* appearance;
    Parts parts;
  } const cases[] = {
      {u"0", {{"drop-down", 1}}},
      {u"1", {{"button_sm", 1}, {"led read-only", 7}}},
      {u"2", {{"button_sm", 1}, {"led read-only", 7}, {"item name", 7}}},
      {u"3", {{"button_sm", 1}, {"label", 1}}},
      {u"4", {{"button_sm", 7}, {"item name", 7}}},
      {u"5", {{"switch_rotary", 1}, {"label", 7}, {"tick", 7}}},
      {u"6", {{"switch_rotary", 1}}},
      {u"7", {{"arrow_left", 1}, {"arrow_right", 1}, {"label", 1}}},
      {u"8", {}},
      {u"-1", {}},
  };
  for (const Case& c : cases) {
    Look(c.appearance);
    Box panel("panel", {0, 0, 300, 300});
    list.BuildPanelView(&panel);
    Parts parts;
    CountParts(panel, parts);
    EXPECT_EQ(parts, c.parts) << "appearance " << platform::Utf16ToUtf8(c.appearance);
  }
}

TEST_F(ListControlTest, ItemButtonsStandForTheirValuesAndTheSwitchSpreadsInsideItsGroup) {
  // "All=-1,1,2,...,16": values that are not positions.
  CUG& other = Add(u"Slider");
  root.AddLine(list.FindPlugByName(u"Choice"), other.FindPlugByName(u"Channel"));
  Look(u"4");
  {
    Box panel("panel", {0, 0, 300, 300});
    list.BuildPanelView(&panel);
    std::vector<std::int32_t> tabs;
    std::function<void(CVisualOb&)> walk = [&](CVisualOb& at) {
      const auto it = at.CreateChildIterator();
      for (it->First(); !it->IsDone(); it->Next()) {
        if (dynamic_cast<CMyBmpCtrl*>(it->Current())) tabs.push_back(it->Current()->GetTabIndex());
        walk(*it->Current());
      }
    };
    walk(panel);
    std::vector<std::int32_t> values;
    it_enum_list items(list.GetListText());
    for (items.First(); !items.IsDone(); items.Next()) values.push_back(items.value());
    ASSERT_EQ(values.front(), -1) << "All=-1, then 1 to 16";
    EXPECT_EQ(tabs, values) << "each button's tab index is its value";
  }
  Look(u"5");
  Box panel("panel", {0, 0, 300, 300});
  list.BuildPanelView(&panel);
  GroupLoose* group = nullptr;
  std::function<void(CVisualOb&)> find = [&](CVisualOb& at) {
    const auto it = at.CreateChildIterator();
    for (it->First(); !it->IsDone(); it->Next()) {
      if (auto* g = dynamic_cast<GroupLoose*>(it->Current())) group = g;
      find(*it->Current());
    }
  };
  find(panel);
  ASSERT_NE(group, nullptr);
  std::int32_t left = 1000, top = 1000;
  const auto it = group->CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next()) {
    const platform::RECT r = it->Current()->GetRect();
    left = std::min(left, r.left);
    top = std::min(top, r.top);
  }
  EXPECT_EQ(left, 0) << "nothing left of the group";
  EXPECT_EQ(top, 0) << "nothing above the group";
}

// Expected values from the layout's formulas by hand: R = 35, h the name height, c the names in
// the first column, s = h (c - 1) / 2, and h spread to 2R / c when that is larger.
TEST(RotarySwitchLayout, GeometryFollowsTheItemCountAndNameHeight) {
  using rotary_switch::GeometryFor;
  struct Case {
    std::int32_t items;
    double height;
    bool twoSided;
    std::int32_t column;
    double radius, rowHeight, start, step;
  } const cases[] = {
      // s = 36 > 35: two columns of 3; s = 12 is not above 23, R stays; h spreads to 70 / 3.
      {7, 12, true, 3, 35, 70.0 / 3, -std::numbers::pi / 4, std::numbers::pi / 4},
      // One column; h spreads to 70 / 3, s = 70 / 3: start = -asin(2 / 3).
      {3, 12, false, 3, 35, 70.0 / 3, -std::asin(2.0 / 3), std::asin(2.0 / 3)},
      // 20 items: c = 10, s = 54 > 23, R = 6 + 54; 2R / c = 12 is not above 12.
      {20, 12, true, 10, 60, 12, -0.45 * std::numbers::pi, std::numbers::pi / 10},
      {1, 12, false, 1, 35, 70, 0, 0},
      {0, 12, false, 1, 35, 70, 0, 0},  // no item counts as one
      {2, 0, false, 2, 35, 35, -std::numbers::pi / 6, std::numbers::pi / 3},
  };
  for (const Case& c : cases) {
    const rotary_switch::Geometry g = GeometryFor(c.items, c.height);
    EXPECT_EQ(g.twoSided, c.twoSided) << c.items;
    EXPECT_EQ(g.column, c.column) << c.items;
    EXPECT_NEAR(g.radius, c.radius, 1e-9) << c.items;
    EXPECT_NEAR(g.rowHeight, c.rowHeight, 1e-9) << c.items;
    EXPECT_NEAR(g.start, c.start, 1e-9) << c.items;
    EXPECT_NEAR(g.step, c.step, 1e-9) << c.items;
  }
}

TEST(RotarySwitchLayout, NamesStandBesideTheirTicksInsideTheRadius) {
  // Five names of 12 pixels: h = 14, s = 28, start = -asin(0.8), step = asin(0.8) / 2.
  const rotary_switch::Geometry g = rotary_switch::GeometryFor(5, 12);
  ASSERT_NEAR(g.rowHeight, 14.0, 1e-9);
  // Item 1 at y = -14: the tick's ray ends above the name's line, so it bends to it.
  const rotary_switch::ItemPlace one = rotary_switch::PlaceItem(g, 1, 20, 30, 12);
  EXPECT_DOUBLE_EQ(one.y, -14.0);
  EXPECT_NEAR(one.x, std::sqrt(35.0 * 35 - 14 * 14), 1e-9);
  const double a = -std::asin(0.8) / 2;
  ASSERT_EQ(one.tick.size(), 3u);
  EXPECT_EQ(one.tick[0],
            (platform::POINT{static_cast<std::int32_t>(std::lround(8 * std::cos(a))),
                             static_cast<std::int32_t>(std::lround(8 * std::sin(a)))}));
  EXPECT_EQ(one.tick[1].y, -14);
  EXPECT_EQ(one.tick[1].x, std::lround(-14 / std::tan(a)));
  EXPECT_EQ(one.tick[2], (platform::POINT{32, -14}));
  EXPECT_EQ(one.labelTopLeft, (platform::POINT{36, -20}));
  // Item 0 ends exactly on its line: a straight tick.
  EXPECT_EQ(rotary_switch::PlaceItem(g, 0, 20, 30, 12).tick.size(), 2u);
  // Two columns of three (h = 70 / 3): the first right from the top, the second left from the
  // bottom; the odd middle item stands centred below the knob at y = 2h.
  const rotary_switch::Geometry two = rotary_switch::GeometryFor(7, 12);
  const double h = 70.0 / 3;
  const double ys[] = {-h, 0, h, 2 * h, h, 0, -h};
  for (std::int32_t i = 0; i < 7; ++i) {
    const rotary_switch::ItemPlace p = rotary_switch::PlaceItem(two, i, 20, 30, 12);
    EXPECT_NEAR(p.y, ys[i], 1e-9) << i;
    if (i == 3) continue;
    EXPECT_NEAR(std::hypot(p.x, p.y), two.radius, 1e-9) << i;
    EXPECT_EQ(p.x > 0, i < 3) << i;
  }
  const rotary_switch::ItemPlace bottom = rotary_switch::PlaceItem(two, 3, 20, 30, 12);
  EXPECT_EQ(bottom.x, 0.0);
  EXPECT_EQ(bottom.labelTopLeft.x, -15) << "centred under the knob";
  EXPECT_EQ(bottom.tick.back(), (platform::POINT{0, 35})) << "a straight tick to the radius";
}

}  // namespace list_control_test
}  // namespace
}  // namespace quillon::test
