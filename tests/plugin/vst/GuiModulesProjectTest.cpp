// A project whose structure holds every document-side GUI module type, wired among themselves as
// a user wires them, through quillon.so in the in-process host: it loads, plays, and the GUI
// modules run inside the plug-in (an item list set by a pin default travels through three of
// them at load, and the oversized list is refused in the message log); and a structure of the
// panel's list entry, popup menu and text entry wired to those converters.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/module/PinDatatype.h"
#include "engine/module/PinDescription.h"
#include "registry/BuiltinModuleTable.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

namespace quillon::test {
namespace {
namespace gui_modules_project_test {

constexpr std::int32_t kFrames = 256;
constexpr std::int32_t kStructureViewFlag = 0x100;

// The pins a project stores for a GUI module type: those of its module record.
std::vector<PinLayout> StoredPins(std::u16string_view id) {
  std::vector<PinLayout> pins;
  for (const GuiModuleRecord& record : BuiltinGuiModuleRecords()) {
    if (std::u16string(record.id, record.id + std::char_traits<char>::length(record.id)) != id)
      continue;
    for (std::int32_t i = 0; i < record.pinCount; ++i) {
      const StaticPinRecord& pin = record.pins[i];
      pins.push_back({pin.name, pin.direction, pin.datatype, pin.flags.Bits(),
                      pin.defaultText ? pin.defaultText : u""});
    }
  }
  return pins;
}

// A GUI module as a project stores it: its class, and the GUI-pin decorator over every plug.
ModuleRecord& AddGuiModule(PlayThroughParts& p, const std::u16string& id,
                           const std::string& className) {
  ModuleRecord& module =
      p.r.Module(p.r.Type(id, kStructureViewFlag, StoredPins(id)), id, p.handle++, className);
  for (PlugRecord* plug : module.plugs) p.r.Decorate(*plug, "Plug_decorator_sdk2").Int32(-1);
  p.r.AddChild(p.top, module.record);
  return module;
}

void AddGuiModules(PlayThroughParts& p) {
  ModuleRecord& text = AddGuiModule(p, u"Text To Float", "ui_text_to_float");
  ModuleRecord& join = AddGuiModule(p, u"Sdk2 IntText to Enum", "ui_conv_int_text_enum");
  ModuleRecord& split = AddGuiModule(p, u"Sdk2 Enum To IntText", "ui_conv_enum_int_text");
  ModuleRecord& bools = AddGuiModule(p, u"Bools to List", "ui_bools_to_enum");
  ModuleRecord& list = AddGuiModule(p, u"List To Bools", "ui_enum_to_bools");
  ModuleRecord& step = AddGuiModule(p, u"Increment", "ui_incrementor");
  ModuleRecord& button = AddGuiModule(p, u"Increment2", "ui_incrementor2");
  ModuleRecord& parameter = AddGuiModule(p, u"PatchMemListIn_B", "ui_param_enum_in_B");
  ModuleRecord& command = AddGuiModule(p, u"System Command2", "ui_system_command");
  // The text's default is an item list far longer than "Bools to List" makes pins for.
  p.Store(*text.plugs[1], u"range 0,5000");
  p.Wire(*text.plugs[1], *join.plugs[1]);
  p.Wire(*join.plugs[2], *bools.plugs[0]);
  p.Wire(*join.plugs[2], *split.plugs[0]);
  p.Wire(*bools.plugs[1], *list.plugs[1]);
  p.Wire(*list.plugs[0], *step.plugs[0]);
  p.Wire(*button.plugs[1], *step.plugs[1]);
  p.Wire(*list.plugs[0], *parameter.plugs[2]);
  p.Store(*command.plugs[1], u"4");
  p.Store(*command.plugs[2], u"readme.txt");
}

// The panel's pickers and text entry as a project stores them (class "CUG2"), fed by a converter
// whose list choice comes from a pin default: the list entry and popup menu read its choice and
// items, the text entry the text of "Text To Float".
ModuleRecord& AddPanelModule(PlayThroughParts& p, const std::u16string& id,
                             std::vector<PinLayout> pins) {
  ModuleRecord& module = p.r.Module(p.r.Type(id, 0x180, std::move(pins)), id, p.handle++, "CUG2");
  for (PlugRecord* plug : module.plugs) p.r.Decorate(*plug, "Plug_decorator_sdk2").Int32(-1);
  p.r.AddChild(p.top, module.record);
  return module;
}

std::vector<PinLayout> PickerPins(bool popup) {
  constexpr std::uint32_t gui = static_cast<std::uint32_t>(PinFlag::gui);
  std::vector<PinLayout> pins = {
      {u"Choice", 0, kDtInt, gui, u""},       {u"Item List", 0, kDtText, gui, u""},
      {u"Style", 0, kDtText, gui, u"normal"}, {u"Writeable", 0, kDtBool, gui, u"1"},
      {u"Greyed", 0, kDtBool, gui, u""},      {u"Hint", 0, kDtText, gui, u""},
      {u"Menu Items", 0, kDtText, gui, u""},  {u"Menu Selection", 0, kDtInt, gui, u""}};
  if (popup) {
    pins.push_back({u"Heading", 0, kDtText, gui, u"Menu"});
    pins.push_back({u"Momentary", 0, kDtBool, gui, u""});
  }
  return pins;
}

void AddPanelPickers(PlayThroughParts& p) {
  constexpr std::uint32_t gui = static_cast<std::uint32_t>(PinFlag::gui);
  ModuleRecord& text = AddGuiModule(p, u"Text To Float", "ui_text_to_float");
  ModuleRecord& join = AddGuiModule(p, u"Sdk2 IntText to Enum", "ui_conv_int_text_enum");
  ModuleRecord& split = AddGuiModule(p, u"Sdk2 Enum To IntText", "ui_conv_enum_int_text");
  ModuleRecord& entry = AddPanelModule(p, u"ListEntry3", PickerPins(false));
  ModuleRecord& popup = AddPanelModule(p, u"QN Popup Menu", PickerPins(true));
  ModuleRecord& edit = AddPanelModule(p, u"TextEntry3",
                                      {{u"Text", 0, kDtText, gui, u""},
                                       {u"Style", 0, kDtText, gui, u"normal"},
                                       {u"Multiline", 0, kDtBool, gui, u""},
                                       {u"Writeable", 0, kDtBool, gui, u"1"},
                                       {u"Greyed", 0, kDtBool, gui, u""},
                                       {u"Hint", 0, kDtText, gui, u""},
                                       {u"Menu Items", 0, kDtText, gui, u""},
                                       {u"Menu Selection", 0, kDtInt, gui, u""},
                                       {u"Mouse Down", 1, kDtBool, gui, u""}});
  p.Store(*text.plugs[1], u"range 0,100000");
  p.Wire(*text.plugs[1], *join.plugs[1]);
  p.Wire(*join.plugs[2], *split.plugs[0]);
  for (ModuleRecord* picker : {&entry, &popup}) {
    p.Wire(*split.plugs[1], *picker->plugs[0]);
    p.Wire(*split.plugs[2], *picker->plugs[1]);
  }
  p.Store(*entry.plugs[6], u"one,two=500,far=99999");
  p.Wire(*text.plugs[1], *edit.plugs[0]);
}

TEST(GuiModulesProjectTest, AStructureOfEveryGuiModuleLoadsPlaysAndRunsItsGuiModules) {
  TempFolder folder;
  const auto path = BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject({&AddGuiModules}),
                                  folder.Path(), "Gui modules.so");
  InProcessHost host;
  ASSERT_TRUE(host.load(path)) << host.error() << "\n"
                               << ReadText(folder / "Gui modules" / "messages.log");
  host.start();
  for (int block = 0; block < 3; ++block) {
    AudioBlock audio = host.makeBlock(kFrames);
    for (std::int32_t j = 0; j < kFrames; ++j)
      audio.inputs[0][j] = 0.25f * static_cast<float>(j) / kFrames;
    host.run(audio);
    EXPECT_EQ(audio.outputs[0], audio.inputs[0]);
  }
  const std::string messages = ReadText(folder / "Gui modules" / "messages.log");
  EXPECT_NE(messages.find("more than 1024 entries"), std::string::npos) << messages;
  EXPECT_EQ(messages.find("not built"), std::string::npos) << messages;
  EXPECT_EQ(messages.find("damaged"), std::string::npos) << messages;
}

TEST(GuiModulesProjectTest, AStructureOfListAndTextEntriesLoadsAndPlays) {
  TempFolder folder;
  const auto path = BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject({&AddPanelPickers}),
                                  folder.Path(), "Entries.so");
  InProcessHost host;
  ASSERT_TRUE(host.load(path)) << host.error() << "\n"
                               << ReadText(folder / "Entries" / "messages.log");
  host.start();
  for (int block = 0; block < 3; ++block) {
    AudioBlock audio = host.makeBlock(kFrames);
    for (std::int32_t j = 0; j < kFrames; ++j)
      audio.inputs[0][j] = 0.5f * static_cast<float>(j) / kFrames;
    host.run(audio);
    EXPECT_EQ(audio.outputs[0], audio.inputs[0]);
  }
  const std::string messages = ReadText(folder / "Entries" / "messages.log");
  EXPECT_EQ(messages.find("not built"), std::string::npos) << messages;
  EXPECT_EQ(messages.find("damaged"), std::string::npos) << messages;
}

}  // namespace gui_modules_project_test
}  // namespace
}  // namespace quillon::test
