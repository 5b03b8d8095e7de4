/*
 * Builds the visual objects for one appearance of the list control and ties them to its parameter,
 * so that choosing an item and showing the choice meet in the parameter and not between the
 * objects. BuildListFace picks a FaceBuilder method, which creates the objects, binds their pins
 * or gives them an enum mapper, and adds them to the stack. The faces with a part per item and the
 * rotary switches read the item list once while building, so a changed list needs a new build; the
 * drop-down list binds to the list instead.
 */
#include "panel/controls/list/ListFaces.h"

#include <algorithm>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "document/patchlink/PatchFields.h"
#include "engine/text/EnumList.h"
#include "engine/text/NumberText.h"
#include "panel/controls/base/ControlParameter.h"
#include "panel/controls/bitmap/CMyBmpCtrl.h"
#include "panel/controls/labels/CMyTextLabel.h"
#include "panel/controls/list/Ctl_Combo.h"
#include "panel/controls/list/RotarySwitchLayout.h"
#include "panel/controls/native/CMyComboBox3.h"
#include "panel/controls/textentry/ui_text_entry3.h"
#include "panel/groups/CGroup.h"
#include "panel/groups/GroupLoose.h"
#include "panel/lines/MultiLine.h"
#include "panel/mappers/control_mapper_bmc_enum.h"
#include "panel/skins/SkinInfo.h"

namespace quillon {

namespace {

using vflag::kFillColumn;
using vflag::kFillRow;
using vflag::kKeepWidth;
using vflag::kOwned;
using vflag::kReadOnly;

// The order matters: these are the "Appearance" numbers 0 to 7 that BuildListFace switches on, so
// an entry inserted in the middle would give existing settings another face.
enum Look : std::int32_t {
  kDropDown,
  kLeds,
  kNamedLeds,
  kSelector,
  kButtons,
  kRotary,
  kRotaryNoNames,
  kArrows,
};

// Control mapper kinds.
constexpr std::int32_t kSelectItem = 0;
constexpr std::int32_t kNext = control_mapper_bmc_enum::kStepForward;
constexpr std::int32_t kPrevious = -1;
constexpr std::int32_t kWholeList = control_mapper_bmc_enum::kWholeList;

constexpr std::int32_t kButtonTabIndex = 1;
constexpr char16_t kEditStyle[] = u"control_edit";
constexpr char16_t kNameStyle[] = u"selector_text";
constexpr char16_t kSwitchStyle[] = u"switch_label";

// The value is what the parameter stores and need not equal the item's row in the list.
struct Item {
  std::u16string name;
  std::int32_t value;
};

// Stopping at kMaxComboItems bounds the number of objects a face creates, even when the list
// describes a very long range.
std::vector<Item> Items(Ctl_Combo& control) {
  std::vector<Item> items;
  it_enum_list it(control.GetListText());
  for (it.First(); !it.IsDone() && static_cast<std::int32_t>(items.size()) < kMaxComboItems;
       it.Next())
    items.push_back({std::u16string(it.label()), it.value()});
  return items;
}

// Lives for a single BuildListFace call and holds only references and a parameter pointer, so
// nothing it creates may keep a pointer to the builder itself.
class FaceBuilder {
 public:
  FaceBuilder(Ctl_Combo& control, CVisualOb& panel, CGroupStack& stack)
      : control_(control), panel_(panel), stack_(stack), parameter_(control.ValueParameter()) {}

  void DropDown() {
    TakeOneRow();
    auto* list = new CMyComboBox3();
    list->style.SetFromText(kEditStyle);
    list->SetFlags(kFillColumn | kKeepWidth, true);
    list->hint.SetFromText(control_.GetHintText());
    Bind(patch_field::kValue, list->value);
    // The list comes from the parameter's field here and not from Items, which is why a new item
    // list reaches this face through the pin without a rebuild.
    Bind(patch_field::kEnumList, list->listOfValues);
    Bind(patch_field::kMenuItems, list->menuItems);
    Bind(patch_field::kMenuSelection, list->menuSelection);
    stack_.AddOwnedChild(list);
  }

  // A step button (or the two arrows) and the chosen item's name in one row.
  void Selector(bool arrows) {
    TakeOneRow();
    auto* name = new CMyTextLabel(u"", {}, true);
    name->SetStyleName(kNameStyle);
    name->SetFlags(kFillColumn | kOwned | (arrows ? kKeepWidth : 0), true);
    // Attached to the parameter and not given a fixed text, so the name can follow the choice when
    // a step button changes it.
    name->Attach(&control_.Parameter());
    auto* row = new CGroup();
    row->SetFlags(kOwned | kFillColumn, true);
    std::int32_t column = 0;
    if (arrows) {
      // The column counter places the buttons first and leaves the next free column to the name: 2
      // after two arrows, 1 after the single button.
      row->AddMember(StepButton(u"arrow_left", kPrevious), 0, column++);
      row->AddMember(StepButton(u"arrow_right", kNext), 0, column++);
    } else {
      row->AddMember(StepButton(u"button_sm", kNext), 0, column++);
    }
    row->AddMember(name, 0, column);
    stack_.AddOwnedChild(row);
  }

  // A button or LED per item, with its name for 2 and 4; 1 and 2 add a step button.
  void ItemStack(std::int32_t look) {
    auto* group = new CGroup();
    group->SetFlags(kOwned | kFillRow | kFillColumn, true);
    const std::vector<Item> items = Items(control_);
    for (std::int32_t row = 0; row < static_cast<std::int32_t>(items.size()); ++row) {
      const Item& item = items[static_cast<std::size_t>(row)];
      const bool button = look == kButtons;
      // The mapper is given the item's value as text, not its row: an item with value 9 in row 1
      // gets "9". Sparse or unordered lists therefore select the right number.
      auto* mark = new CMyBmpCtrl(button ? u"button_sm" : u"led",
                                  std::make_unique<control_mapper_bmc_enum>(
                                      &control_.Parameter(), kSelectItem, IntToString(item.value)));
      // The LEDs only show the choice.
      mark->SetFlags(button ? kOwned : kOwned | kReadOnly, true);
      mark->latching = button;
      mark->SetTabIndex(item.value);
      group->AddMember(mark, row, 0);
      // A bare LED face has no second column.
      if (look != kLeds) group->AddMember(ItemName(item.name), row, 1);
    }
    // Buttons choose an item directly, so their group goes into the stack as it is. The LEDs are
    // read-only, so their group is set beside a step button that can change the value.
    if (look == kButtons) return stack_.AddOwnedChild(group);
    auto* row = new CGroup();
    row->SetFlags(kOwned | kFillRow | kFillColumn, true);
    row->AddMember(StepButton(u"button_sm", kNext), 0, 0);
    row->AddMember(group, 0, 1);
    stack_.AddOwnedChild(row);
  }

  void RotarySwitch(bool withNames);

 private:
  // The panel object keeps a one-row face to its width, as the stack does.
  void TakeOneRow() { panel_.SetFlags(kFillColumn | kKeepWidth, true); }

  // Every pin is bound through the panel object, whichever child the pin belongs to.
  void Bind(std::int32_t field, IGuiPin& pin) { BindToField(&panel_, parameter_, field, pin); }

  CMyBmpCtrl* StepButton(const char16_t* image, std::int32_t kind) {
    // The kind alone tells the mapper what to do; the item text stays empty because stepping names
    // no particular item.
    auto* button = new CMyBmpCtrl(
        image, std::make_unique<control_mapper_bmc_enum>(&control_.Parameter(), kind, u""));
    button->SetFlags(kOwned, true);
    button->SetTabIndex(kButtonTabIndex);
    return button;
  }

  // An item's name beside its LED or button, offering the parameter's controller menu.
  ui_text_entry3* ItemName(const std::u16string& name) {
    // The text is fixed at build time, while the two menu pins are bound to the parameter. The
    // caller must add the returned object to a group.
    auto* text = new ui_text_entry3();
    text->labelMode = true;
    text->TextPin().SetFromText(name);
    text->StylePin().SetFromText(kNameStyle);
    text->SetFlags(kFillRow | kOwned, true);
    text->FindPin(text_entry_pin::kHint)->SetFromText(control_.GetHintText());
    Bind(patch_field::kMenuItems, text->MenuItemsPin());
    Bind(patch_field::kMenuSelection, text->MenuSelectionPin());
    return text;
  }

  Ctl_Combo& control_;
  CVisualOb& panel_;
  CGroupStack& stack_;
  IGuiHostParameter* parameter_;
};

// The knob (centred on the origin), then per item its tick and name; the whole drawing is then
// moved so that its top-left corner is the group's origin, which keeps every part inside the
// group's rectangle.
void FaceBuilder::RotarySwitch(bool withNames) {
  const std::vector<Item> items = Items(control_);
  const auto n = static_cast<std::int32_t>(items.size());
  skins::SkinInfo* skin = panel_.GetSkin();
  // Without a skin the height is 0, which GeometryFor answers with a single column however many
  // items there are.
  const double labelHeight = skin ? skin->GetTextMetrics(kSwitchStyle).y : 0;
  const rotary_switch::Geometry g = rotary_switch::GeometryFor(n, labelHeight);

  auto* knob = new CMyBmpCtrl(u"switch_rotary", std::make_unique<control_mapper_bmc_enum>(
                                                    &control_.Parameter(), kWholeList, u""));
  knob->SetFlags(kOwned, true);
  knob->SetTabIndex(kButtonTabIndex);
  knob->switchPositions = g.items;
  // The knob takes turns, not radians. Three items with names 14 high start at about -0.73 radians
  // with a step of 0.73, giving a start of -0.116 and a sweep of 0.232. The sweep spans the gaps
  // between positions, hence items - 1.
  knob->switchStart = static_cast<float>(g.start / (2 * std::numbers::pi));
  knob->switchSweep = static_cast<float>(g.step * (g.items - 1) / (2 * std::numbers::pi));
  if (!withNames) return stack_.AddOwnedChild(knob);

  auto* group = new GroupLoose();
  group->SetFlags(kOwned | kFillRow | kFillColumn, true);
  // Added to the stack before it has children, unlike the groups of the other faces, because the
  // knob and names are measured below and need the panel's skin for that.
  stack_.AddOwnedChild(group);
  // Sized once in the panel, where its skin image is found.
  group->AddOwnedChild(knob);
  const VisualSize k = knob->CalcSize(0, 0);
  std::vector<std::pair<CVisualOb*, platform::RECT>> parts;
  // Taking the right edge as the width less the left half keeps odd sizes whole: a width of 51
  // runs from -25 to 26.
  parts.emplace_back(knob, platform::RECT{-k.cx / 2, -k.cy / 2, k.cx - k.cx / 2, k.cy - k.cy / 2});
  const auto colour = skin ? static_cast<std::uint32_t>(skin->FindStyle(kSwitchStyle).colour) : 0u;
  std::vector<MultiLine*> ticks;
  for (std::int32_t i = 0; i < n; ++i) {
    auto* name = new CMyTextLabel(items[static_cast<std::size_t>(i)].name, {}, true);
    name->SetStyleName(kSwitchStyle);
    name->SetFlags(kFillRow | kOwned, true);
    group->AddOwnedChild(name);
    const VisualSize l = name->CalcSize(0, 0);
    // The name is measured first because a name on the left is placed by its own width, so that it
    // ends beside the knob.
    const rotary_switch::ItemPlace place = rotary_switch::PlaceItem(g, i, k.cx, l.cx, l.cy);
    auto* tick = new MultiLine();
    tick->SetColour(colour);
    tick->SetFirstPoint(place.tick[0].x, place.tick[0].y);
    for (std::size_t p = 1; p < place.tick.size(); ++p)
      tick->AddPoint(place.tick[p].x, place.tick[p].y);
    // Must come before the tick's rectangle is read back for the shift below.
    tick->FitToPoints();
    group->AddOwnedChild(tick);
    ticks.push_back(tick);
    const platform::POINT at = place.labelTopLeft;
    parts.emplace_back(name, platform::RECT{at.x, at.y, at.x + l.cx, at.y + l.cy});
  }
  // Starting from 0 loses nothing, as the knob already reaches left of and above the origin. If
  // the leftmost name begins at -80, everything moves right by 80 and a knob 50 wide goes from -25
  // to 55.
  std::int32_t left = 0, top = 0;
  for (const auto& [part, r] : parts) left = std::min(left, r.left), top = std::min(top, r.top);
  // The ticks join the list here so that they count towards the bounds and are shifted together
  // with the knob and names.
  for (MultiLine* tick : ticks) parts.emplace_back(tick, tick->GetRect());
  for (const auto& [part, r] : parts) left = std::min(left, r.left), top = std::min(top, r.top);
  for (const auto& [part, r] : parts)
    part->SetRect({r.left - left, r.top - top, r.right - left, r.bottom - top});
  // Comes last, when the parts have their final rectangles.
  group->CalcSize(0, 0);
}

}  // namespace

void BuildListFace(Ctl_Combo& control, std::int32_t appearance, CVisualOb& panel,
                   CGroupStack& stack) {
  FaceBuilder face(control, panel, stack);
  switch (appearance) {
    case kDropDown:
      return face.DropDown();
    case kLeds:
    case kNamedLeds:
    case kButtons:
      return face.ItemStack(appearance);
    case kSelector:
      return face.Selector(false);
    case kArrows:
      return face.Selector(true);
    case kRotary:
    case kRotaryNoNames:
      return face.RotarySwitch(appearance == kRotary);
    default:
      // An unknown appearance leaves the stack empty.
      return;
  }
}

}  // namespace quillon
