// The parameter table of a module without an editor: rows in full-name order without the hidden
// parameters, the compact columns and headings, the cells each value datatype gets, edits made
// with injected input reaching the parameter fields and field changes reaching the cells, and
// the extremes (no parameters, thousands, huge texts, controller codes out of range), over a
// scripted parameter host.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/midi/ParameterFields.h"
#include "hosting/vstplugin/ControlClient_automation2.h"
#include "panel/controls/guimodules/FacelessConverters.h"
#include "panel/controls/image/CMyBmpCtrl3.h"
#include "panel/controls/listentry/ui_list_entry3.h"
#include "panel/controls/native/CMyBrowseButton2.h"
#include "panel/controls/native/CMyComboBox3.h"
#include "panel/controls/native/CMyEdit2.h"
#include "panel/controls/textentry/ui_text_entry3.h"
#include "panel/pins/GuiPatchAutomator.h"
#include "panel/views/CQuillonViewVST.h"
#include "patches/PatchParameter_base.h"
#include "platform/gui/HeadlessWindow.h"

namespace quillon::test {
namespace {
namespace automation_table_test {

using namespace patch_field;

std::vector<std::uint8_t> TextBytes(const std::u16string& text) { return FieldBytesOfText(text); }

class FakeHost;

// A parameter whose fields are whatever the test put there; writes are kept and told back.
class FakeParameter final : public IGuiHostParameter {
 public:
  FakeParameter(FakeHost& host, std::int32_t handle) : host_(host), handle_(handle) {}
  std::int32_t GetHandle() const override { return handle_; }
  bool IsPolyphonic() const override { return polyphonic; }
  std::int32_t GetFieldDatatype(std::int32_t field) const override {
    const auto it = types.find(field);
    return it != types.end() ? it->second : ParameterFieldDatatype(field);
  }
  FieldBytes GetField(std::int32_t field, std::int32_t, std::int32_t) override {
    const auto it = fields.find(field);
    return it == fields.end() ? FieldBytes{} : FieldBytes{it->second};
  }
  void SetField(std::int32_t field, const void* data, std::int32_t size, std::int32_t,
                std::int32_t) override;
  bool IsHostedPluginParameter() const override { return hostedPlugin; }

  // A change from elsewhere (the host, the DSP side): stored and told to the clients.
  template <class T>
  void Change(std::int32_t field, const T& value);
  void ChangeText(std::int32_t field, const std::u16string& text);

  std::map<std::int32_t, std::int32_t> types;
  std::map<std::int32_t, std::vector<std::uint8_t>> fields;
  std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> writes;
  bool polyphonic = false;
  bool hostedPlugin = false;

 private:
  FakeHost& host_;
  std::int32_t handle_;
};

class FakeHost final : public IGuiHost {
 public:
  void RegisterGuiClient(IGuiHostClient* client) override { clients.push_back(client); }
  void UnregisterGuiClient(IGuiHostClient* client) override { std::erase(clients, client); }
  IGuiHostParameter* GetGuiParameter(std::int32_t handle) override {
    for (auto& p : parameters)
      if (p->GetHandle() == handle) return p.get();
    return nullptr;
  }
  std::vector<IGuiHostParameter*> GuiParametersOf(std::int32_t) override {
    std::vector<IGuiHostParameter*> list;
    for (auto& p : parameters) list.push_back(p.get());
    return list;
  }
  void Tell(std::int32_t handle, std::int32_t field, const std::vector<std::uint8_t>& bytes) {
    for (IGuiHostClient* client : std::vector<IGuiHostClient*>(clients))
      client->OnParameterFieldChanged(handle, field, 0, bytes.data(),
                                      static_cast<std::int32_t>(bytes.size()));
  }
  // A parameter as a patch parameter shows itself: value 0 of the datatype, range 0..10,
  // the learn menu, unbound, flags false.
  FakeParameter& Add(const std::u16string& fullName, std::int32_t datatype) {
    const auto handle = static_cast<std::int32_t>(parameters.size()) + 100;
    auto& p = *parameters.emplace_back(std::make_unique<FakeParameter>(*this, handle));
    p.types[kValue] = datatype;
    p.types[kRangeMinimum] = p.types[kRangeMaximum] = datatype;
    p.fields[kLongName] = TextBytes(fullName);
    p.fields[kShortName] = TextBytes(u"short " + std::u16string(1, u'A' + (handle % 26)));
    p.fields[kMenuItems] = TextBytes(PatchParameter_base::kLearnMenu);
    p.fields[kMenuSelection] = FieldBytesOf<std::int32_t>(-1);
    p.fields[kAutomation] = FieldBytesOf<std::int32_t>(-1);
    p.fields[kNormalized] = FieldBytesOf(0.0f);
    p.fields[kFileExtension] = TextBytes(u"");
    p.fields[kIgnoreProgramChange] = p.fields[kPrivate] = p.fields[kHostControlMarker] = {0};
    p.types[kEnumList] = -1;
    switch (datatype) {
      case 1:
        p.fields[kValue] = TextBytes(u"");
        break;
      case 4:
        p.fields[kValue] = {0};
        break;
      case 6:
        p.fields[kValue] = FieldBytesOf(0.0f);
        p.fields[kRangeMinimum] = FieldBytesOf(0.0f);
        p.fields[kRangeMaximum] = FieldBytesOf(10.0f);
        break;
      default:
        p.fields[kValue] = FieldBytesOf<std::int32_t>(0);
        p.fields[kRangeMinimum] = FieldBytesOf<std::int32_t>(0);
        p.fields[kRangeMaximum] = FieldBytesOf<std::int32_t>(127);
        break;
    }
    return p;
  }

  std::vector<std::unique_ptr<FakeParameter>> parameters;
  std::vector<IGuiHostClient*> clients;
};

void FakeParameter::SetField(std::int32_t field, const void* data, std::int32_t size, std::int32_t,
                             std::int32_t) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::vector<std::uint8_t> value(bytes, bytes + (data ? size : 0));
  writes.emplace_back(field, value);
  fields[field] = value;
  host_.Tell(handle_, field, value);
}

template <class T>
void FakeParameter::Change(std::int32_t field, const T& value) {
  fields[field] = FieldBytesOf(value);
  host_.Tell(handle_, field, fields[field]);
}

void FakeParameter::ChangeText(std::int32_t field, const std::u16string& text) {
  fields[field] = TextBytes(text);
  host_.Tell(handle_, field, fields[field]);
}

float FloatOf(const std::vector<std::uint8_t>& bytes) {
  float value = 0.0f;
  if (bytes.size() >= 4) std::memcpy(&value, bytes.data(), 4);
  return value;
}

std::int32_t IntOf(const std::vector<std::uint8_t>& bytes) {
  std::int32_t value = 0;
  if (bytes.size() >= 4) std::memcpy(&value, bytes.data(), 4);
  return value;
}

// A table over the fake host inside a headless top view.
struct Shown {
  static constexpr platform::RECT kRect{0, 0, 1000, 600};
  Shown(FakeHost& host, bool compact) {
    view.SetRect(kRect);
    view.SetHostWindow(&window);
    table = new ControlClient_automation2(std::make_unique<GuiPatchAutomator>(host), 0, compact);
    view.AddChild(table);
    view.Show();
    table->CalcSize(20000, 20000);
    table->SetRect({0, 0, table->GetCalcSize().cx, table->GetCalcSize().cy});
  }
  ~Shown() { platform::SetFocusWindow(nullptr); }
  template <class Cell>
  Cell* At(std::int32_t row, std::int32_t column) {
    return dynamic_cast<Cell*>(table->MemberAt(row, column));
  }
  std::u16string TextAt(std::int32_t row, std::int32_t column) {
    auto* entry = At<ui_text_entry3>(row, column);
    return entry ? entry->TextPin().GetValue() : u"<no text entry>";
  }
  platform::HeadlessWindow& Headless() {
    return static_cast<platform::HeadlessWindow&>(*view.Wnd());
  }
  // The shown menu's item of that text; 0 when it has none.
  std::int32_t MenuId(const std::u16string& text) {
    const platform::Menu* menu = Headless().ShownMenu();
    if (!menu) return 0;
    for (const platform::MenuItem& item : menu->items)
      if (item.text == text) return item.id;
    return 0;
  }
  void Choose(std::int32_t id) { view.Wnd()->Handler().WmCommand(id); }
  // Types `text` into a text entry and moves the focus away.
  void Type(ui_text_entry3& entry, const std::u16string& text) {
    entry.SetFocus();
    auto* edit = dynamic_cast<CMyEdit3*>(entry.Editor());
    ASSERT_NE(edit, nullptr) << "the entry opened no edit box";
    edit->Edit().SetText(text);
    view.SetFocus();
  }
  // Picks row `index` of a list entry's combo box, opened by the focus and dropped down.
  void Pick(ui_list_entry3& list, std::int32_t index) {
    list.SetFocus();
    auto* combo = dynamic_cast<CMyComboBox3*>(list.Editor());
    ASSERT_NE(combo, nullptr) << "the list opened no combo box";
    platform::controls::ComboBox& box = combo->Combo();
    box.ShowDropDown(true);
    box.ListWindow()->Handler().WmLButtonDown(1, 5, box.RowHeight() * index + 2);
    view.SetFocus();
  }

  platform::WindowHandler nobody;
  platform::HeadlessWindow window{nullptr, kRect, nobody};
  CQuillonViewVST view;
  ControlClient_automation2* table = nullptr;
};

TEST(AutomationTable, RowsFollowFullNamesInCodeUnitOrderWithoutHiddenParameters) {
  FakeHost host;
  host.Add(u"beta", 6);
  host.Add(u"Zeta", 6);
  host.Add(u"alpha", 6).fields[kHostControlMarker] = {1};  // hidden
  host.Add(u"beta", 6);
  host.Add(u"Alpha", 6);
  host.Add(u"", 6);  // no name: a row keyed by the empty text
  Shown shown(host, false);
  EXPECT_EQ(shown.table->RowCount(), 5);
  struct Row {
    std::u16string path;
    std::u16string label;
  };
  // 'Z' (0x5A) sorts before 'a' (0x61); the two "beta" (handles 100 and 103, labels W and Z)
  // keep the host's order.
  const std::vector<Row> rows = {{u"", u"short B"},
                                 {u"Alpha", u"short A"},
                                 {u"Zeta", u"short X"},
                                 {u"beta", u"short W"},
                                 {u"beta", u"short Z"}};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto row = static_cast<std::int32_t>(r + 1);
    EXPECT_EQ(shown.TextAt(row, 0), rows[r].path) << row;
    EXPECT_EQ(shown.TextAt(row, 2), rows[r].label) << row;
  }
  EXPECT_EQ(shown.table->MemberAt(6, 0), nullptr) << "the hidden parameter has no row";
}

TEST(AutomationTable, CompactModeHeadsAndWidensOnlyItsFiveColumns) {
  FakeHost host;
  host.Add(u"level", 6);
  struct Case {
    bool compact;
    std::map<std::int32_t, std::u16string> headings;
    std::int32_t width;
  };
  const std::map<std::int32_t, std::u16string> converters = {{10, u""}, {11, u""}, {12, u""},
                                                             {13, u""}, {14, u""}, {15, u""}};
  auto with = [&converters](std::map<std::int32_t, std::u16string> m) {
    m.insert(converters.begin(), converters.end());
    return m;
  };
  const Case cases[] = {
      // 12 + 160 + 40 + 80 + 100, and a 2-pixel gap after each of the 16 columns.
      {true, with({{1, u""}, {2, u"Label"}, {3, u""}, {4, u"Value"}, {7, u"Controller"}}),
       392 + 32},
      {false,
       with({{0, u"Path"},
             {1, u""},
             {2, u"Label"},
             {3, u""},
             {4, u"Value"},
             {5, u"Lo"},
             {6, u"Hi"},
             {7, u"Controller"},
             {8, u"Ignore PC"},
             {9, u"Private"}}),
       872 + 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compact);
    Shown shown(host, c.compact);
    for (std::int32_t j = 0; j < ControlClient_automation2::kColumnCount; ++j) {
      const auto it = c.headings.find(j);
      if (it == c.headings.end()) {
        EXPECT_EQ(shown.table->MemberAt(0, j), nullptr) << j;
        continue;
      }
      EXPECT_EQ(shown.TextAt(0, j), it->second) << j;
      EXPECT_EQ(shown.At<ui_text_entry3>(0, j)->StylePin().GetValue(), u"properties_heading");
    }
    EXPECT_EQ(shown.table->GetCalcSize().cx, c.width);
    // The cells of narrowed columns are there all the same.
    EXPECT_NE(shown.table->MemberAt(1, 0), nullptr);
    EXPECT_NE(shown.table->MemberAt(1, 8), nullptr);
  }
}

TEST(AutomationTable, EachValueDatatypeGetsItsCells) {
  FakeHost host;
  FakeParameter& text = host.Add(u"a text", 1);
  text.ChangeText(kValue, u"hello");
  FakeParameter& file = host.Add(u"b file", 1);
  file.ChangeText(kFileExtension, u"wav");
  FakeParameter& level = host.Add(u"c float", 6);
  level.Change(kValue, 2.5f);
  FakeParameter& poly = host.Add(u"d poly float", 6);
  poly.polyphonic = true;
  FakeParameter& mode = host.Add(u"e enum", 8);
  mode.types[kEnumList] = 1;
  mode.fields[kEnumList] = TextBytes(u"Saw=3,Square=5");
  mode.Change<std::int32_t>(kValue, 5);
  FakeParameter& count = host.Add(u"f int", 8);
  count.Change<std::int32_t>(kValue, 7);
  FakeParameter& gate = host.Add(u"g bool", 4);
  gate.Change<std::uint8_t>(kValue, 1);
  host.Add(u"h blob", 10);
  host.Add(u"i plug-in text", 1).hostedPlugin = true;

  for (const bool compact : {true, false}) {
    SCOPED_TRACE(compact);
    Shown shown(host, compact);
    ASSERT_EQ(shown.table->RowCount(), 9);
    // Row 1: a text value, editable only outside compact mode; no knob.
    ASSERT_NE(shown.At<ui_text_entry3>(1, 4), nullptr);
    EXPECT_EQ(shown.TextAt(1, 4), u"hello");
    EXPECT_EQ(shown.At<ui_text_entry3>(1, 4)->IsWriteable(), !compact);
    EXPECT_EQ(shown.table->MemberAt(1, 3), nullptr);
    // Row 2: a file name also gets the browse button of its extension.
    auto* browse = shown.At<CMyBrowseButton2>(2, 5);
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->fileExtension.GetValue(), u"wav");
    EXPECT_NE(shown.At<ui_text_entry3>(2, 4), nullptr);
    // Row 3: a float with its range, three decimals, and a knob.
    EXPECT_EQ(shown.TextAt(3, 4), u"2.500");
    EXPECT_EQ(shown.TextAt(3, 5), u"0.000");
    EXPECT_EQ(shown.TextAt(3, 6), u"10.000");
    EXPECT_NE(shown.At<CMyBmpCtrl3>(3, 3), nullptr);
    // Row 4: a polyphonic float: its range only.
    EXPECT_EQ(shown.table->MemberAt(4, 4), nullptr);
    EXPECT_EQ(shown.table->MemberAt(4, 3), nullptr);
    EXPECT_EQ(shown.TextAt(4, 6), u"10.000");
    // Row 5: an enum list; row 6: an int as text with its range.
    auto* list = shown.At<ui_list_entry3>(5, 4);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ChoiceText(), u"Square");
    EXPECT_EQ(shown.TextAt(6, 4), u"7");
    EXPECT_EQ(shown.TextAt(6, 6), u"127");
    // Row 7: a bool as a false/true list.
    auto* flag = shown.At<ui_list_entry3>(7, 4);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->ChoiceText(), u"true");
    // Row 8: a blob has no value cell and no knob; row 9: a plug-in's text parameter a knob.
    EXPECT_EQ(shown.table->MemberAt(8, 4), nullptr);
    EXPECT_EQ(shown.table->MemberAt(8, 3), nullptr);
    EXPECT_NE(shown.At<CMyBmpCtrl3>(9, 3), nullptr);
    // Every row has its controller popup and its two flag lists.
    for (std::int32_t row = 1; row <= 9; ++row) {
      EXPECT_NE(shown.At<ui_menu_popup>(row, 7), nullptr) << row;
      EXPECT_EQ(shown.At<ui_list_entry3>(row, 8)->ChoiceText(), u"false") << row;
      EXPECT_NE(shown.At<ui_list_entry3>(row, 9), nullptr) << row;
    }
  }
}

TEST(AutomationTable, EditsReachTheParameterAndItsChangesComeBackToTheCells) {
  FakeHost host;
  FakeParameter& level = host.Add(u"level", 6);
  Shown shown(host, false);

  shown.Type(*shown.At<ui_text_entry3>(1, 4), u"1.25");
  shown.Type(*shown.At<ui_text_entry3>(1, 2), u"Cutoff");
  shown.Type(*shown.At<ui_text_entry3>(1, 6), u"20");
  shown.Pick(*shown.At<ui_list_entry3>(1, 8), 1);  // "true"
  EXPECT_FLOAT_EQ(FloatOf(level.fields[kValue]), 1.25f);
  EXPECT_EQ(level.fields[kShortName], TextBytes(u"Cutoff"));
  EXPECT_FLOAT_EQ(FloatOf(level.fields[kRangeMaximum]), 20.0f);
  EXPECT_EQ(level.fields[kIgnoreProgramChange], std::vector<std::uint8_t>{1});

  // The controller popup: a press shows the learn menu; "Learn" writes 1, then 0 (momentary).
  auto* popup = shown.At<ui_menu_popup>(1, 7);
  popup->OnLButtonDown(1, 5, 5);
  const std::int32_t learn = shown.MenuId(u"Learn");
  ASSERT_NE(learn, 0);
  level.writes.clear();
  shown.Choose(learn);
  std::vector<std::int32_t> selections;
  for (const auto& [field, bytes] : level.writes)
    if (field == kMenuSelection) selections.push_back(IntOf(bytes));
  EXPECT_EQ(selections, (std::vector<std::int32_t>{1, 0}));

  // From the parameter's side: the value, the knob's position and the controller's name.
  level.Change(kValue, 7.5f);
  level.Change(kNormalized, 0.75f);
  EXPECT_EQ(shown.TextAt(1, 4), u"7.500");
  EXPECT_FLOAT_EQ(shown.At<CMyBmpCtrl3>(1, 3)->PositionPin().GetValue(), 0.75f);
  // The controller heading: the automation texts, extended codes and numbers out of range too.
  struct Code {
    std::int32_t code;
    std::u16string shown;
  };
  const Code codes[] = {{-1, u"<none>"},
                        {static_cast<std::int32_t>(0xFE000000u), u"<waiting...>"},
                        {(2 << 24) | 7, u"7 - Volume"},
                        {(2 << 24) | 64, u"64 - Hold Pedal"},
                        {(2 << 24) | 200, u""},  // no controller of that number
                        {(3 << 24) | 38, u"RPN 38"},
                        {(4 << 24) | 16383, u"NRPN 16383"},
                        {(6 << 24), u"Bender"},
                        {(26 << 24), u"ERROR: CT26"},
                        {static_cast<std::int32_t>(0x7F000000), u"ERROR: CT127"}};
  for (const Code& c : codes) {
    level.Change(kAutomation, c.code);
    EXPECT_EQ(popup->HeadingPin().GetValue(), c.shown) << std::hex << c.code;
  }
}

TEST(AutomationTable, NoParametersThousandsAndHugeTextsStayBounded) {
  {
    FakeHost none;
    Shown shown(none, true);
    EXPECT_EQ(shown.table->RowCount(), 0);
    EXPECT_EQ(shown.table->HighestRow(), 0) << "the heading row alone";
  }
  FakeHost many;
  constexpr std::int32_t kMany = 2000;
  const std::u16string huge(1 << 16, u'x');
  for (std::int32_t j = 0; j < kMany; ++j) {
    FakeParameter& p = many.Add(j == 0 ? huge : u"p" + std::u16string(1, u'a' + j % 26), 6);
    if (j == 1) p.ChangeText(kShortName, huge);
  }
  Shown shown(many, true);
  EXPECT_EQ(shown.table->RowCount(), kMany);
  EXPECT_EQ(shown.table->HighestRow(), kMany);
  EXPECT_EQ(shown.TextAt(kMany, 0), huge) << "'x' sorts last";
  EXPECT_EQ(shown.table->GetCalcSize().cx, 392 + 32) << "texts do not widen fixed columns";
}

}  // namespace automation_table_test
}  // namespace
}  // namespace quillon::test
