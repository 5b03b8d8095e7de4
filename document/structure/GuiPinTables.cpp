// The GUI pins of the two GUI modules every project may hold, registered by the names of their
// GUI classes (the registry reads them when it is made): the structure's panel group and the
// patch automator's program selector. Projects store plugs of these pins, and the loader rebinds
// every plug to its type's pin of the same index, so the tables must exist before any project
// loads, whether or not the panel classes themselves are built.
#include <iterator>

#include "engine/module/PinDatatype.h"
#include "registry/ClassFactories.h"
#include "registry/InterfaceObject.h"

namespace quillon {
namespace {

constexpr PinFlags kHostControlled = PinFlag::isPrivate | PinFlag::hostConnected;

constexpr StaticPinRecord kStructureGroupPins[] = {
    {u"Controls on Parent", kDirOut, kDtBool, nullptr, nullptr,
     PinFlag::hiddenWithSpareOption | PinFlag::minimised | PinFlag::reserved8000000, nullptr},
    {u"Controls on Module", kDirIn, kDtBool, nullptr, nullptr,
     PinFlag::noAutomation | PinFlag::reserved8000000, nullptr},
    {u"Controls on Parent", kDirIn, kDtBool, nullptr, nullptr, PinFlag::hiddenWithSpareOption,
     nullptr},
    {u"Ignore Program Change", kDirIn, kDtBool, nullptr, nullptr, PinFlag::noAutomation, nullptr},
};

constexpr StaticPinRecord kProgramSelectorPins[] = {
    {u"Program", kDirIn, kDtInt, nullptr, nullptr, kHostControlled, nullptr},
    {u"ProgramName", kDirIn, kDtText, nullptr, nullptr, kHostControlled, nullptr},
    {u"Program", kDirOut, kDtInt, nullptr, nullptr, PinFlag::isPrivate, nullptr},
    {u"Program Name", kDirOut, kDtText, nullptr, nullptr, PinFlag::isPrivate, nullptr},
    {u"I", kDirIn, kDtBool, nullptr, nullptr, PinFlag::isPrivate, nullptr},
    {u"D", kDirIn, kDtBool, nullptr, nullptr, PinFlag::isPrivate, nullptr},
    {u"ProgramNamesList", kDirIn, kDtText, nullptr, nullptr, kHostControlled, nullptr},
    {u"Program Names List", kDirOut, kDtText, nullptr, nullptr, PinFlag::isPrivate, nullptr},
    {u"Channel", kDirOut, kDtInt, nullptr, nullptr, PinFlags(), nullptr},
    {u"Channel Item List", kDirOut, kDtText, nullptr, nullptr, PinFlags(), nullptr},
    {u"MidiChannelIn", kDirIn, kDtInt, nullptr, nullptr, kHostControlled, nullptr},
    {u"Copy Button", kDirOut, kDtBool, nullptr, nullptr, PinFlag::isPrivate, nullptr},
    {u"File Dropdown", kDirOut, kDtInt, nullptr, nullptr, PinFlag::isPrivate, nullptr},
    {u"PatchCommands", kDirIn, kDtText, nullptr, nullptr, kHostControlled, u"{FT_ENUM_LIST}"},
    {u"PatchCommands", kDirIn, kDtInt, nullptr, nullptr, kHostControlled, nullptr},
    {u"PatchCommands", kDirOut, kDtText, nullptr, nullptr, PinFlag::isPrivate, nullptr},
    {u"Show On Panel", kDirIn, kDtBool, u"1", nullptr,
     PinFlag::noAutomation | PinFlag::reserved8000000, nullptr},
};

template <std::size_t N>
bool PinOf(const StaticPinRecord (&table)[N], std::int32_t index, StaticPinRecord& pin) {
  if (index < 0 || static_cast<std::size_t>(index) >= N) return false;
  pin = table[index];
  return true;
}

bool StructureGroupPin(std::int32_t index, StaticPinRecord& pin) {
  return PinOf(kStructureGroupPins, index, pin);
}
bool ProgramSelectorPin(std::int32_t index, StaticPinRecord& pin) {
  return PinOf(kProgramSelectorPins, index, pin);
}

[[maybe_unused]] const bool kRegistered =
    GuiPinTable::Register("control_group_auto_size", &StructureGroupPin) &&
    GuiPinTable::Register("CPatchSelDecorator", &ProgramSelectorPin);

}  // namespace
}  // namespace quillon
