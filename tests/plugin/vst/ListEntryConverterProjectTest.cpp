// A bundled project whose panel holds a "ListEntry3" wired through "Sdk2 Enum To IntText" to the
// patch value of a "List Entry" module, whose choice switches the sound ("Switch (Many->1)":
// item 0 passes the input, item 1 its square). The entry shows the parameter's items through the
// converter; picking item 1 with an injected click in the headless editor writes the module's
// patch parameter through the converter and the parameter's GUI value: the host reads the new
// value and is told of it once, and the next block is the square.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/module/PinDatatype.h"
#include "engine/module/PinDescription.h"
#include "panel/controls/listentry/ui_list_entry3.h"
#include "panel/controls/native/CMyComboBox3.h"
#include "platform/vst2/Opcodes.h"
#include "plugin/vst/QnVst.h"
#include "registry/ModuleFactory.h"
#include "tests/plugin/support/PluginInProcess.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace list_entry_converter_test {

using namespace vst2;

constexpr std::int32_t kFrames = 512;  // more than one service of the GUI-to-DSP queue
constexpr std::int32_t kSide = 200;

// A module type as the registry lists its pins; `at` answers a pin's index by name (the last of
// that name: "patchValue" is an input, then the GUI output).
struct StoredType {
  TypeRecord* type = nullptr;
  std::int32_t At(const std::u16string& name) const {
    std::int32_t found = -1;
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) found = static_cast<std::int32_t>(i);
    if (found < 0) ADD_FAILURE() << "a pin of the type is missing";
    return found < 0 ? 0 : found;
  }
  std::vector<std::u16string> names;
};

StoredType RegistryType(DocumentRecords& r, const std::u16string& id) {
  StoredType stored;
  const Module_Info* type = ModuleFactory::Instance().FindInfo(id);
  EXPECT_NE(type, nullptr) << "no type";
  if (!type) return stored;
  std::vector<PinLayout> pins;
  for (const auto& [index, pin] : type->Plugs()) {
    pins.push_back({pin->NameRef(), pin->GetDirection(), pin->GetDatatype(), pin->GetFlags().Bits(),
                    pin->DefaultRef()});
    stored.names.push_back(pin->NameRef());
  }
  stored.type = &r.Type(id, 0x1180, pins);
  return stored;
}

// The structure's patch manager: the "List Entry" module's parameter 0, an item of
// "Pass,Square", at item 0 in every program.
ArchiveObject& ChoiceParameter(ArchiveModel& model, const ArchiveObject* owner,
                               std::int32_t handle) {
  constexpr std::int32_t kEnumParameter = 0, kPrograms = 128;
  ArchiveObject& o = model.Make("CPatchManager");
  o.Int32(0).Int32(-1).Int32(0);
  o.Int32(kEnumParameter).Int32(handle).Null().Wstring(u"Wave").Bool(false).Int32(-1);
  o.Wstring(u"").Bool(false).Byte(0).Int32(-1).Int32(-1).Bool(true).Wstring(u"");
  o.Int32(handle).Ref(owner).Int32(0).Bool(false).Bool(false).Int32(1).Int32(kPrograms);
  for (std::int32_t p = 0; p < kPrograms; ++p) o.Int32(4).Int32(0);
  o.Wstring(u"Pass,Square").Int32(-1);
  return o;
}

std::vector<std::uint8_t> ListEntryProject() {
  PlayThroughOptions options;
  options.title = u"Lists";
  options.addition = [](PlayThroughParts& p) {
    constexpr std::uint32_t gui = static_cast<std::uint32_t>(PinFlag::gui);
    const StoredType listType = RegistryType(p.r, u"List Entry");
    ModuleRecord& list = p.r.Module(*listType.type, u"Wave", p.handle++);
    p.r.AddChild(p.top, list.record);
    p.top.patchManager = &ChoiceParameter(p.r.Model(), list.record, p.handle++);
    const StoredType switchType = RegistryType(p.r, u"Switch (Many->1)");
    ModuleRecord& pick = p.r.Module(*switchType.type, u"Pick", p.handle++);
    p.r.AddChild(p.top, pick.record);
    // Input 0 the host's input, input 1 its square, then the spare.
    const StoredType multiplyType = RegistryType(p.r, u"Multiply");
    ModuleRecord& square = p.r.Module(*multiplyType.type, u"Square", p.handle++);
    p.r.AddChild(p.top, square.record);
    p.Wire(p.audioIn, *square.plugs[0]);
    p.Wire(p.audioIn, *square.plugs[1]);
    PlugRecord& squared = p.r.AddPlug(pick, 2);
    p.r.AddPlug(pick, 2);
    p.Wire(*list.plugs[listType.At(u"Choice")], *pick.plugs[0]);
    p.Wire(p.audioIn, *pick.plugs[2]);
    p.Wire(*square.plugs[2], squared);
    p.Wire(*pick.plugs[1], *p.after.plugs[0]);

    ModuleRecord& split = p.r.Module(p.r.Type(u"Sdk2 Enum To IntText", 0x100,
                                              {{u"Value (List)", 0, kDtEnum, gui, u""},
                                               {u"Choice", 1, kDtInt, gui, u""},
                                               {u"Item List", 1, kDtText, gui, u""}}),
                                     u"Split", p.handle++, "ui_conv_enum_int_text");
    for (PlugRecord* plug : split.plugs) p.r.Decorate(*plug, "Plug_decorator_sdk2").Int32(-1);
    p.r.AddChild(p.top, split.record);
    PlugRecord& patchValue = *list.plugs[listType.At(u"patchValue")];
    p.r.Decorate(patchValue, "Plug_decorator_sdk2").Int32(-1);  // as the editor stores it
    p.Wire(patchValue, *split.plugs[0]);

    ModuleRecord& entry = p.r.Module(p.r.Type(u"ListEntry3", 0x180,
                                              {{u"Choice", 0, kDtInt, gui, u""},
                                               {u"Item List", 0, kDtText, gui, u""},
                                               {u"Style", 0, kDtText, gui, u"normal"},
                                               {u"Writeable", 0, kDtBool, gui, u"1"},
                                               {u"Greyed", 0, kDtBool, gui, u""},
                                               {u"Hint", 0, kDtText, gui, u""},
                                               {u"Menu Items", 0, kDtText, gui, u""},
                                               {u"Menu Selection", 0, kDtInt, gui, u""}}),
                                     u"Entry", p.handle++, "CUG2");
    for (PlugRecord* plug : entry.plugs) p.r.Decorate(*plug, "Plug_decorator_sdk2").Int32(-1);
    p.r.AddChild(p.top, entry.record);
    p.Wire(*split.plugs[1], *entry.plugs[0]);
    p.Wire(*split.plugs[2], *entry.plugs[1]);  // the parameter's items
  };
  return WritePlayThroughProject(options);
}

template <class T>
T* FindFace(CVisualOb& root) {
  if (auto* found = dynamic_cast<T*>(&root)) return found;
  const auto it = root.CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next())
    if (T* found = FindFace<T>(*it->Current())) return found;
  return nullptr;
}

void PickAnItemInProcess();

TEST(ListEntryConverterProjectTest, PickingAnItemReachesTheParameterTheHostAndTheNextBlock) {
  InFreshProcess(PickAnItemInProcess);
}

void PickAnItemInProcess() {
  TempFolder folder;
  PluginInProcess plugin(
      BundleForTest(QUILLON_PLUGIN, ListEntryProject(), folder.Path(), "Lists.so"), kSide, kSide);
  ASSERT_TRUE(plugin.loaded);
  plugin.Start(kFrames);
  ASSERT_EQ(plugin.Plugin().getAeffect()->numParams, 1);
  EXPECT_FLOAT_EQ(plugin.Plugin().getParameter(0), 0.0f);
  plugin.Run(0.5f);
  for (float s : plugin.LastRight()) ASSERT_EQ(s, 0.5f) << "item 0 passes the input";
  ASSERT_TRUE(plugin.OpenEditor());
  auto* entry = FindFace<ui_list_entry3>(plugin.View());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->ItemListPin().GetValue(), u"Pass,Square");
  EXPECT_EQ(entry->ChoicePin().GetValue(), 0);

  // A click on the entry drops its list open; a click on the second row picks "Square".
  PluginInProcess::Automations().clear();
  const platform::POINT at = entry->MapToScreen(0, 0);
  plugin.View().WmLButtonDown(1, at.x + 2, at.y + 2);
  plugin.View().WmLButtonUp(0, at.x + 2, at.y + 2);
  auto* combo = dynamic_cast<CMyComboBox3*>(entry->Editor());
  ASSERT_NE(combo, nullptr);
  platform::controls::ComboBox& list = combo->Combo();
  ASSERT_TRUE(list.DroppedDown());
  list.ListWindow()->Handler().WmLButtonDown(1, 5, list.RowHeight() + 2);
  EXPECT_EQ(entry->ChoicePin().GetValue(), 1);
  EXPECT_FLOAT_EQ(plugin.Plugin().getParameter(0), 1.0f) << "the last of two items";
  ASSERT_EQ(PluginInProcess::Automations().size(), 1u);
  EXPECT_EQ(PluginInProcess::Automations()[0], (std::pair<std::int32_t, float>{0, 1.0f}));
  plugin.Run(0.5f);
  const std::vector<float>& block = plugin.LastRight();
  // Multiply works in volts (engine units x 10): 5 V x 5 V is 25 V, 2.5.
  EXPECT_EQ(block.back(), 2.5f) << "the next block switches to the square";
  plugin.Dispatch(effMainsChanged, 0, 0);
}

}  // namespace list_entry_converter_test
}  // namespace
}  // namespace quillon::test
