/*
 * Supplies the module types built into the program and registers them in one pass. GUI types come
 * from constant tables here, DSP types mainly from DspFactoryTable, whose entries are split by
 * form into plain rows and records with pin lists. A panel type names its class, and the address
 * of that name leads to hooks that look up the real factory and pin function when called. Records
 * hold pointers rather than texts, so the pin arrays, names and cached lists behind them must last
 * as long as any copy of a record is used.
 */
#include "registry/BuiltinModuleTable.h"

#include <array>
#include <map>
#include <memory>
#include <string>

#include "engine/module/PinDatatype.h"
#include "engine/module/PinList.h"
#include "engine/module/ug_base.h"
#include "platform/archive/CObject.h"
#include "platform/text/TextCodec.h"
#include "registry/ModuleFactory.h"

namespace quillon {
namespace {

// Document and GUI classes, found by name when a type makes an object (ClassFactories.h).
template <const char* kClass>
CVisualOb* NewVisualOf(Module_Info& type) {
  // A name the table does not hold gives a null object, not a call through a null function
  // pointer.
  const GuiFactory make = GuiClassTable::Find(kClass);
  return make ? make(type) : nullptr;
}

// Returns false when the class has no pin function, and otherwise whatever that function answers
// for the index. The class name is a template argument because the hook is a plain function
// pointer, which has no room to carry a name along.
template <const char* kClass>
bool GuiPinsOf(std::int32_t index, StaticPinRecord& pin) {
  const GuiModulePinFunction pins = GuiPinTable::Find(kClass);
  return pins && pins(index, pin);
}

constexpr ModuleFlags kStructureView = ModuleFlag::onStructure;
constexpr ModuleFlags kBothViews = ModuleFlag::onStructure | ModuleFlag::onPanel;

// Built-in types whose DSP class is not written yet, in registration order; the comment names
// the class. A class, once written, takes its row into its registration line (DspFactory.h) and
// the row leaves this table.
constexpr std::array kBuiltinModules{
    BuiltinModule{u"Line", 32829, 32829, kStructureView},  // no DSP class: the wire type
};

constexpr std::int32_t kIn = kDirIn;
constexpr std::int32_t kOut = kDirOut;
constexpr PinFlags kGui = PinFlag::gui;

// Builds one row in the field order of StaticPinRecord, with defaults so that a row spells out
// just what is special about it. The texts are kept as pointers, so pass string literals or other
// storage that lasts. No pin number is stored: a pin's place in its array is the order these
// records give.
constexpr StaticPinRecord Pin(const char16_t* name, std::int32_t direction, std::int32_t datatype,
                              const char16_t* defaultText = nullptr,
                              const char16_t* metadata = nullptr, PinFlags flags = {},
                              const char16_t* marker = nullptr) {
  return {name, direction, datatype, defaultText, metadata, flags, marker};
}

// Takes the length from the array's type, so adding a pin needs no second edit: kContainerPins
// gives 4. A bare pointer does not compile here, which catches an array that has lost its size.
template <std::size_t N>
constexpr std::int32_t Count(const StaticPinRecord (&)[N]) {
  return static_cast<std::int32_t>(N);
}

constexpr StaticPinRecord kContainerPins[] = {
    Pin(u"Spare", kIn, kDtAudio, u"0", nullptr,
        PinFlag::autoRename | PinFlag::autoDuplicate | PinFlag::fromPlug |
            PinFlag::structureBoundary),
    Pin(u"Polyphony", kIn, kDtEnum, u"6", u"range 1,128", PinFlag::isPrivate | PinFlag::minimised),
    Pin(u"MIDI Automation", kIn, kDtBool, nullptr, nullptr,
        PinFlag::isPrivate | PinFlag::minimised),
    Pin(u"Show Controls", kIn, kDtEnum, u"0", u"Off,On Panel,On Module",
        PinFlag::isPrivate | PinFlag::minimised),
};
// Value is kIn and the bools are kOut, while kListToBoolsPins has them the other way round. Spare
// has autoRename but not the autoDuplicate that the Spare pins of kListToBoolsPins and
// kContainerPins carry.
constexpr StaticPinRecord kBoolsToListPins[] = {
    Pin(u"Value", kIn, kDtEnum, nullptr, nullptr, kGui),
    Pin(u"Spare", kOut, kDtBool, nullptr, nullptr, PinFlag::autoRename | PinFlag::gui),
};
constexpr StaticPinRecord kEnumToIntTextPins[] = {
    Pin(u"Value (List)", kIn, kDtEnum, nullptr, nullptr, kGui),
    Pin(u"Choice", kOut, kDtInt, nullptr, nullptr, kGui),
    Pin(u"Item List", kOut, kDtText, nullptr, nullptr, kGui),
};
constexpr StaticPinRecord kIntTextToEnumPins[] = {
    Pin(u"Choice", kIn, kDtInt, nullptr, nullptr, kGui),
    Pin(u"Item List", kIn, kDtText, nullptr, nullptr, kGui),
    Pin(u"Value (List)", kOut, kDtEnum, nullptr, nullptr, kGui),
};
// The {AUTO} metadata and guiAutoEnumList stand together on Value, the one pin in these tables
// that has either; the row gives no fixed item list.
constexpr StaticPinRecord kListToBoolsPins[] = {
    Pin(u"Value", kOut, kDtEnum, nullptr, u"{AUTO}", PinFlag::gui | PinFlag::guiAutoEnumList),
    Pin(u"Spare", kIn, kDtBool, nullptr, nullptr,
        PinFlag::autoRename | PinFlag::autoDuplicate | PinFlag::gui),
};
constexpr StaticPinRecord kIncrementPins[] = {
    Pin(u"Value", kIn, kDtEnum, nullptr, nullptr, kGui),
    Pin(u"Increment", kIn, kDtBool, nullptr, nullptr, kGui),
    Pin(u"Decrement", kIn, kDtBool, nullptr, nullptr, kGui),
    Pin(u"Wrap", kOut, kDtBool, nullptr, nullptr, kGui),
};
// Has the pin names of kIncrementPins, but Increment and Decrement are kOut here and kIn there, so
// the two arrays cannot be merged.
constexpr StaticPinRecord kIncrement2Pins[] = {
    Pin(u"Value", kIn, kDtEnum, nullptr, nullptr, kGui),
    Pin(u"Increment", kOut, kDtBool, nullptr, nullptr, kGui),
    Pin(u"Decrement", kOut, kDtBool, nullptr, nullptr, kGui),
    Pin(u"Wrap", kOut, kDtBool, nullptr, nullptr, kGui),
};
// Name and Value add the parameter flag to gui, while List Out is a plain GUI pin. Name is also
// the one row that fills the marker field, the last argument of Pin.
constexpr StaticPinRecord kPatchMemListInPins[] = {
    Pin(u"Name", kOut, kDtText, nullptr, nullptr, PinFlag::gui | PinFlag::parameter,
        u"{FT_SHORT_NAME}"),
    Pin(u"Value", kOut, kDtEnum, nullptr, nullptr, PinFlag::gui | PinFlag::parameter),
    Pin(u"List Out", kIn, kDtEnum, nullptr, nullptr, kGui),
};
// The list in Command starts with a comma, so its first item is empty. Counted from 0, edit is
// item 1 and properties item 6; dropping the comma would move each command down by one.
constexpr StaticPinRecord kSystemCommandPins[] = {
    Pin(u"Trigger", kOut, kDtBool, nullptr, nullptr, kGui),
    Pin(u"Command", kOut, kDtEnum, nullptr, u",edit,explore,find,open,print,properties", kGui),
    Pin(u"Filename", kOut, kDtText, nullptr, nullptr, kGui),
};
constexpr StaticPinRecord kTextToFloatPins[] = {
    Pin(u"Value", kIn, kDtFloat, nullptr, nullptr, kGui),
    Pin(u"Text", kOut, kDtText, nullptr, nullptr, kGui),
    Pin(u"Decimal Places", kOut, kDtEnum, nullptr, nullptr, kGui),
};

// Named arrays are used because a string literal cannot be a template argument. The ten names from
// here to kUiTextToFloat also appear in kArchiveClasses, with the same spelling.
constexpr char kCContainer[] = "CContainer";
constexpr char kUiBoolsToEnum[] = "ui_bools_to_enum";
constexpr char kUiConvEnumIntText[] = "ui_conv_enum_int_text";
constexpr char kUiConvIntTextEnum[] = "ui_conv_int_text_enum";
constexpr char kUiEnumToBools[] = "ui_enum_to_bools";
constexpr char kUiIncrementor[] = "ui_incrementor";
constexpr char kUiIncrementor2[] = "ui_incrementor2";
constexpr char kUiParamEnumInB[] = "ui_param_enum_in_B";
constexpr char kUiSystemCommand[] = "ui_system_command";
constexpr char kUiTextToFloat[] = "ui_text_to_float";

// Each row joins a document factory to a pin array and that array's length. The array is named
// twice in a row, so change both together: a Count taken from a longer array would let a reader
// run past the end of the shorter one.
constexpr std::array kGuiModuleRecords{
    GuiModuleRecord{0, "Container", 403, 0, &NewDocumentOf<kCContainer>, nullptr,
                    kStructureView | ModuleFlag::carried2 | ModuleFlag::carried1, kContainerPins,
                    Count(kContainerPins)},
    GuiModuleRecord{0, "Bools to List", 133, 131, &NewDocumentOf<kUiBoolsToEnum>, nullptr,
                    kStructureView, kBoolsToListPins, Count(kBoolsToListPins)},
    GuiModuleRecord{0, "Sdk2 Enum To IntText", 201, 131, &NewDocumentOf<kUiConvEnumIntText>,
                    nullptr, kStructureView, kEnumToIntTextPins, Count(kEnumToIntTextPins)},
    GuiModuleRecord{0, "Sdk2 IntText to Enum", 154, 131, &NewDocumentOf<kUiConvIntTextEnum>,
                    nullptr, kStructureView, kIntTextToEnumPins, Count(kIntTextToEnumPins)},
    GuiModuleRecord{0, "List To Bools", 130, 131, &NewDocumentOf<kUiEnumToBools>, nullptr,
                    kStructureView, kListToBoolsPins, Count(kListToBoolsPins)},
    GuiModuleRecord{0, "Increment", 32837, 32829, &NewDocumentOf<kUiIncrementor>, nullptr,
                    kStructureView, kIncrementPins, Count(kIncrementPins)},
    GuiModuleRecord{0, "Increment2", 191, 144, &NewDocumentOf<kUiIncrementor2>, nullptr,
                    kStructureView, kIncrement2Pins, Count(kIncrement2Pins)},
    GuiModuleRecord{0, "PatchMemListIn_B", 196, 32829, &NewDocumentOf<kUiParamEnumInB>, nullptr,
                    kStructureView, kPatchMemListInPins, Count(kPatchMemListInPins)},
    GuiModuleRecord{0, "System Command2", 134, 131, &NewDocumentOf<kUiSystemCommand>, nullptr,
                    kStructureView, kSystemCommandPins, Count(kSystemCommandPins)},
    GuiModuleRecord{0, "Text To Float", 32841, 144, &NewDocumentOf<kUiTextToFloat>, nullptr,
                    kStructureView, kTextToFloatPins, Count(kTextToFloatPins)},
};

// These names serve twice: their text is the key for the GUI tables, and their address is what
// FindHooks compares. A row in kGuiModules must therefore use the constant, not a literal with the
// same letters.
constexpr char kControlGroupAutoSize[] = "control_group_auto_size";
constexpr char kCMyBmpCtrl3[] = "CMyBmpCtrl3";
constexpr char kCMyBmpCtrl3Joystick[] = "CMyBmpCtrl3Joystick";
constexpr char kCMyBmpCtrl3Tinted[] = "CMyBmpCtrl3Tinted";
constexpr char kCPanelBoxWnd[] = "CPanelBoxWnd";
constexpr char kCPatchSelDecorator[] = "CPatchSelDecorator";
constexpr char kUiFileDialog[] = "ui_file_dialog";
constexpr char kUiListEntry3[] = "ui_list_entry3";
constexpr char kUiMenuPopup[] = "ui_menu_popup";
constexpr char kUiQueMonitor[] = "ui_que_monitor";
constexpr char kUiTextEntry3[] = "ui_text_entry3";

// A new row needs its class in kGuiClassHooks too, because registration uses the hooks it finds
// without testing for null. The id and the menu text are separate: ImageJoystick is shown as
// Joystick Image2.
constexpr std::array kGuiModules{
    BuiltinGuiModule{"Container", u"Container", kBothViews, kControlGroupAutoSize},
    BuiltinGuiModule{"Image2", u"Sub-Controls/Image2", kBothViews, kCMyBmpCtrl3},
    BuiltinGuiModule{"ImageJoystick", u"Sub-Controls/Joystick Image2", kBothViews,
                     kCMyBmpCtrl3Joystick},
    BuiltinGuiModule{"ImageTinted", u"Sub-Controls/Tinted Image2", kBothViews, kCMyBmpCtrl3Tinted},
    BuiltinGuiModule{"Panel Group2", u"Controls/Panel Group2", kBothViews, kCPanelBoxWnd},
    BuiltinGuiModule{"QN Patch Automator", u"MIDI/Patch Automator",
                     ModuleFlag::onPanel | ModuleFlag::noPanelFrame, kCPatchSelDecorator},
    BuiltinGuiModule{"QN FileDialog", u"Sub-Controls/File Dialog",
                     kBothViews | ModuleFlag::noPanelFrame, kUiFileDialog},
    BuiltinGuiModule{"ListEntry3", u"Sub-Controls/List Entry3", kBothViews, kUiListEntry3},
    BuiltinGuiModule{"QN Popup Menu", u"Sub-Controls/Popup Menu", kBothViews, kUiMenuPopup},
    BuiltinGuiModule{"QN Que Monitor", u"Diagnostic/Que Monitor", kBothViews, kUiQueMonitor},
    BuiltinGuiModule{"TextEntry3", u"Sub-Controls/Text Entry3", kBothViews, kUiTextEntry3},
};

// The factory and pin function of each GUI class, by the class-name constant above.
struct GuiClassHooks {
  // Compared as a pointer, so it has to be the very array that the kGuiModules row holds.
  const char* name;
  GuiFactory factory;
  GuiModulePinFunction pins;
};
template <const char* kClass>
constexpr GuiClassHooks HooksOf() {
  // The name and both functions come from the same template argument, so a row cannot pair one
  // class's factory with another's pins.
  return {kClass, &NewVisualOf<kClass>, &GuiPinsOf<kClass>};
}
// Covers the 11 classes of kGuiModules in the same order, though the order does not matter to the
// search.
constexpr std::array kGuiClassHooks{
    HooksOf<kControlGroupAutoSize>(), HooksOf<kCMyBmpCtrl3>(),  HooksOf<kCMyBmpCtrl3Joystick>(),
    HooksOf<kCMyBmpCtrl3Tinted>(),    HooksOf<kCPanelBoxWnd>(), HooksOf<kCPatchSelDecorator>(),
    HooksOf<kUiFileDialog>(),         HooksOf<kUiListEntry3>(), HooksOf<kUiMenuPopup>(),
    HooksOf<kUiQueMonitor>(),         HooksOf<kUiTextEntry3>(),
};

// Matches by address and not by text, which works because each name constant is a single array in
// this file. Equal text stored elsewhere would not be found.
const GuiClassHooks* FindHooks(const char* guiClass) {
  for (const auto& hooks : kGuiClassHooks)
    if (hooks.name == guiClass) return &hooks;
  return nullptr;
}

// The adjacent literals join into one text, so the Pin element that is split over two of them is
// whole again when parsed. Each piece needs its own \n and escaped quotes.
constexpr std::string_view kBuiltinXml =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
    "<PluginList>\n"
    "  <Plugin id=\"QN Structure Group\" name=\"Structure Group\" category=\"Controls\" "
    "graphicsApi=\"WPF-internal\" helpUrl=\"StructureGroup.htm\">\n"
    "    <GUI DisplayOnPanel=\"false\">\n"
    "      <Pin id=\"0\" name=\"Color\" direction=\"in\" datatype=\"string\" default=\"#40575CDB\" "
    "/>\n"
    "    </GUI>\n"
    "  </Plugin>\n"
    "</PluginList>\n";

// One value carries both the versionable flag and schema number 95. CContainer is the one class in
// the list below that uses it; the others have a plain 1.
constexpr std::uint32_t kContainerSchema = platform::kVersionableSchema | 95;

// A row is a name and a schema number with no factory, so adding one here does not by itself make
// the class something that can be created.
constexpr std::array kArchiveClasses{
    ArchiveClassName{"InterfaceObject", 1},
    ArchiveClassName{"Module_Info3", 1},
    ArchiveClassName{"Module_Info3_internal", 1},
    ArchiveClassName{"Module_Info", 1},
    ArchiveClassName{"CAnimBitmap", 1},
    ArchiveClassName{"CFeedbackDelayMidi", 1},
    ArchiveClassName{"Plug_decorator_vst", 1},
    ArchiveClassName{"CContainer", kContainerSchema},
    ArchiveClassName{"CFeedbackDelay", 1},
    ArchiveClassName{"CLine2", 1},
    ArchiveClassName{"CMidiAutomator", 1},
    ArchiveClassName{"CControl", 1},
    ArchiveClassName{"Cosc_sf", 1},
    ArchiveClassName{"CPlugin", 1},
    ArchiveClassName{"CSwitch", 1},
    ArchiveClassName{"Ctl_Combo", 1},
    ArchiveClassName{"Ctl_Env_Edit", 1},
    ArchiveClassName{"Ctl_FreqAn", 1},
    ArchiveClassName{"Ctl_Keyboard", 1},
    ArchiveClassName{"Ctl_Keyboard2", 1},
    ArchiveClassName{"Ctl_LED", 1},
    ArchiveClassName{"Ctl_PeakMeter", 1},
    ArchiveClassName{"Ctl_PushButton", 1},
    ArchiveClassName{"Ctl_SamplePlay2", 1},
    ArchiveClassName{"Ctl_SelfDrawing", 1},
    ArchiveClassName{"Ctl_SelfDrawing2", 1},
    ArchiveClassName{"Ctl_Slider", 1},
    ArchiveClassName{"Ctl_Soundfont_base", 1},
    ArchiveClassName{"Ctl_Text", 1},
    ArchiveClassName{"Ctl_tty", 1},
    ArchiveClassName{"Ctl_VoltMeter", 1},
    ArchiveClassName{"Ctl_VST_Plugin", 1},
    ArchiveClassName{"Ctl_WaveShape", 1},
    ArchiveClassName{"Ctl_WaveShape2", 1},
    ArchiveClassName{"CUG", 1},
    ArchiveClassName{"CUG_with_patches", 1},
    ArchiveClassName{"CDocOb", 1},
    ArchiveClassName{"CDrumSeq", 1},
    ArchiveClassName{"imbedded_file", 1},
    ArchiveClassName{"Module_Info_Plugin", 1},
    ArchiveClassName{"CPatchManager", 1},
    ArchiveClassName{"CPattSeq", 1},
    ArchiveClassName{"CPlug4", 1},
    ArchiveClassName{"Plug_decorator_autoduplicate", 1},
    ArchiveClassName{"Plug_decorator_default", 1},
    ArchiveClassName{"Plug_decorator_namable", 1},
    ArchiveClassName{"Plug_decorator_sdk2", 1},
    ArchiveClassName{"PlugDescriptionDecorator", 1},
    ArchiveClassName{"CPlugin2", 1},
    ArchiveClassName{"CPlugIO4", 1},
    ArchiveClassName{"CPlugSdk2Dynamic", 1},
    ArchiveClassName{"PlugDescriptionSelfContained", 1},
    ArchiveClassName{"CSkinBitmap", 1},
    ArchiveClassName{"SkinFontInfo", 1},
    ArchiveClassName{"SkinInfo", 1},
    ArchiveClassName{"CStepSeq", 1},
    ArchiveClassName{"CStepSeq2", 1},
    ArchiveClassName{"CUG2", 1},
    ArchiveClassName{"ui_bools_to_enum", 1},
    ArchiveClassName{"ui_control2", 1},
    ArchiveClassName{"ui_conv_enum_int_text", 1},
    ArchiveClassName{"ui_conv_int_text_enum", 1},
    ArchiveClassName{"ui_enum_to_bools", 1},
    ArchiveClassName{"ui_incrementor", 1},
    ArchiveClassName{"ui_incrementor2", 1},
    ArchiveClassName{"ui_param_enum_in_B", 1},
    ArchiveClassName{"ui_system_command", 1},
    ArchiveClassName{"ui_text_to_float", 1},
};

// A record-form line's pin list, kept for the life of the process: its records point into it.
struct ListedPins {
  // A UTF-8 copy of the id, needed because the record takes a narrow string while the factory
  // table's key is UTF-16.
  std::string id;
  // Owns the name, default and metadata texts that the records point to, so it must not change
  // once the records are built.
  PinList pins;
  // Its data() is handed out in each DspModuleRecord, so adding a row later could move the storage
  // and leave earlier records pointing at freed memory.
  std::vector<StaticPinRecord> records;
};

}  // namespace

// The first call for an id makes the module once to learn its pins; later calls reuse that list
// and take just the string ids and flags from the entry again. The result is returned by value,
// but its id and pin pointers lead into the cache. Nothing here locks the map, so calls must not
// overlap.
DspModuleRecord RecordOfLine(std::u16string_view id, const DspFactoryTable::Entry& entry) {
  // A std::map keeps its elements in place when others are added, which the pointers handed out
  // earlier rely on. std::less<> lets find() take the string view without building a string first.
  static std::map<std::u16string, ListedPins, std::less<>> listed;
  auto it = listed.find(id);
  if (it == listed.end()) {
    // The element goes into the map empty and is filled there. Filled first and moved in
    // afterwards, a short string could change address and leave the records pointing at the old
    // one.
    it = listed.emplace(std::u16string(id), ListedPins{}).first;
    ListedPins& made = it->second;
    made.id = platform::Utf16ToUtf8(id);
    // A throw-away object lists the pins; the records keep texts, not bindings.
    const std::unique_ptr<ug_base> module(entry.factory());
    // The whole list is made before the loop below takes its first c_str(), since a list that is
    // still growing may move its texts.
    module->ListInterface(made.pins);
    for (const PinDescription& pin : made.pins.Pins())
      made.records.push_back({pin.NameRef().c_str(), pin.GetDirection(), pin.GetDatatype(),
                              pin.DefaultRef().c_str(), pin.MetadataRef().c_str(), pin.GetFlags(),
                              nullptr});
  }
  const ListedPins& pins = it->second;
  return {pins.id.c_str(),
          entry.row.nameStringId,
          entry.row.groupStringId,
          nullptr,
          entry.row.flags,
          pins.records.data(),
          static_cast<std::int32_t>(pins.records.size())};
}

// The fixed rows come first, then the factory table's entries of the builtIn form.
std::vector<BuiltinModule> BuiltinModules() {
  std::vector<BuiltinModule> all(kBuiltinModules.begin(), kBuiltinModules.end());
  // Bound by reference, so that id.c_str() points at the table's own key and not at a copy that
  // would end with each pass.
  for (const auto& [id, entry] : DspFactoryTable::Entries())
    if (entry.form == ModuleTypeForm::builtIn)
      all.push_back({id.c_str(), entry.row.nameStringId, entry.row.groupStringId, entry.row.flags});
  return all;
}
// Picks the entries of the record form, which BuiltinModules() passes over, so no entry is
// delivered by both. The first call makes one throw-away module for each such entry.
std::vector<DspModuleRecord> BuiltinDspModuleRecords() {
  std::vector<DspModuleRecord> records;
  for (const auto& [id, entry] : DspFactoryTable::Entries())
    if (entry.form == ModuleTypeForm::record) records.push_back(RecordOfLine(id, entry));
  return records;
}
// This and the three accessors below return views of constant tables, which stay valid for the
// life of the process and cost no copy.
std::span<const GuiModuleRecord> BuiltinGuiModuleRecords() { return kGuiModuleRecords; }
std::span<const BuiltinGuiModule> BuiltinGuiModules() { return kGuiModules; }
std::string_view BuiltinModuleXml() { return kBuiltinXml; }
std::span<const ArchiveClassName> ArchiveClassNames() { return kArchiveClasses; }

// Registers from five sources in a fixed order: plain rows, DSP records, GUI records, panel GUI
// types, then the XML. The archive class names are not registered here; they are reached through
// ArchiveClassNames().
void RegisterBuiltinModules(ModuleFactory& registry) {
  // The vector is a temporary that the range-for keeps alive until the loop ends. The id pointers
  // in its rows refer to literals or factory table keys, so they do not end with it.
  for (const BuiltinModule& m : BuiltinModules())
    registry.RegisterModule(std::make_unique<Module_Info>(m.id, m.nameStringId, m.groupStringId,
                                                          nullptr, nullptr, m.flags));
  for (const DspModuleRecord& record : BuiltinDspModuleRecords())
    registry.RegisterDspModuleRecord(record);
  for (const GuiModuleRecord& record : kGuiModuleRecords) registry.RegisterGuiModuleRecord(record);
  for (const BuiltinGuiModule& m : kGuiModules) {
    // Gives non-null for each current row, since the class of every kGuiModules entry has its line
    // in kGuiClassHooks.
    const GuiClassHooks* hooks = FindHooks(m.guiClass);
    registry.RegisterGuiModule({m.id, m.menuText, m.flags}, hooks->pins, hooks->factory);
  }
  registry.RegisterXml(kBuiltinXml);
}

}  // namespace quillon
