// Module_Info3_base: reading a "Plugin" element of module XML.
#include <tinyxml.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "engine/module/PinDatatype.h"
#include "engine/text/NameTables.h"
#include "engine/text/NumberText.h"
#include "registry/Module_Info3.h"
#include "registry/RegistryNotices.h"

namespace quillon {

namespace {

struct GraphicsApiName {
  std::string_view name;
  std::int32_t code;
  bool noPanelFrame;
};

// A missing attribute reaches the search as empty text through TextOf, so the first row makes it
// mean the same as "none". Spelling and case must match exactly.
constexpr std::array kGraphicsApis{
    GraphicsApiName{"", kGraphicsNone, true},
    GraphicsApiName{"none", kGraphicsNone, true},
    GraphicsApiName{"HWND", kGraphicsHwnd, false},
    GraphicsApiName{"composited", kGraphicsComposited, false},
    GraphicsApiName{"WPF-internal", kGraphicsWpfInternal, true},
    GraphicsApiName{"VSTGUI", kGraphicsVstGui, false},
};

// A "true" attribute of a module and what it adds: module flags and DSP flags of the type.
struct PluginAttribute {
  const char* name;
  ModuleFlags moduleFlags;
  std::uint32_t dspFlags;
};
// A "true" attribute of a pin and the flag it sets.
struct PinAttribute {
  const char* name;
  PinFlag flag;
};

// Only attributes equal to "true" count, and their bits are added together. The source's 0x24
// already holds the 0x4 that "polyphonic" adds alone, so a source needs no second attribute to
// carry that bit.
constexpr std::array kPluginFlags{
    PluginAttribute{"polyphonicSource", ModuleFlag::voiceAllocator | ModuleFlag::ownDspContainer,
                    0x24},
    PluginAttribute{"polyphonicAggregator", {}, 0x40},
    PluginAttribute{"polyphonic", {}, 0x4},
    PluginAttribute{"cloned", {}, 0x100000},
    PluginAttribute{"voiceMonitorIgnore", {}, 0x2},
};

constexpr std::array kPinFlags{
    PinAttribute{"private", PinFlag::isPrivate},
    PinAttribute{"autoRename", PinFlag::autoRename},
    PinAttribute{"isFilename", PinFlag::filename},
    PinAttribute{"linearInput", PinFlag::linearInput},
    PinAttribute{"ignorePatchChange", PinFlag::ignorePatchChange},
    PinAttribute{"autoDuplicate", PinFlag::autoDuplicate},
    PinAttribute{"isMinimised", PinFlag::minimised},
    PinAttribute{"isPolyphonic", PinFlag::polyphonic},
    PinAttribute{"autoConfigureParameter", PinFlag::autoConfigureParameter},
    PinAttribute{"noAutomation", PinFlag::noAutomation},
};

// A "true" attribute of a parameter and the flag it sets.
struct ParameterAttribute {
  const char* name;
  ParameterFlag flag;
};
constexpr std::array kParameterFlags{
    ParameterAttribute{"private", ParameterFlag::isPrivate},
    ParameterAttribute{"ignorePatchChange", ParameterFlag::ignoreProgramChange},
    ParameterAttribute{"isFilename", ParameterFlag::filename},
    ParameterAttribute{"isPolyphonic", ParameterFlag::polyphonic},
    ParameterAttribute{"isPolyphonicGate", ParameterFlag::polyphonicGate},
};

bool Is(const char* value, std::string_view expected) { return value && value == expected; }
std::string_view TextOf(const char* value) { return value ? value : ""; }
// Just the exact text "true" counts, so "True", "1" and a missing attribute all read as false.
bool IsTrue(const TiXmlElement& e, const char* name) { return Is(e.Attribute(name), "true"); }

PinFlags TruePinFlags(const TiXmlElement& e) {
  PinFlags flags;
  for (const PinAttribute& a : kPinFlags)
    if (IsTrue(e, a.name)) flags |= a.flag;
  return flags;
}

std::u16string Decimal(std::int32_t value) { return IntToString(value); }

// An audio-rate default is given in signal units; pins hold volts.
std::u16string AudioRateDefault(const std::u16string& text) {
  // A default of "0.5" becomes 5 volts. ReadPin skips empty text beforehand, so a pin without a
  // default does not gain a zero here.
  return DoubleToString(StringToDouble(text) * 10.0);
}

}  // namespace

// Parameters are read before the pin lists because ReadPin looks a bound parameter up and reports
// one that is not there yet. The two read marks are members, so a type described by several
// elements can take its audio list from one and its GUI list from another, but each list just
// once. The attributes are applied on every call, even when both lists are then refused.
void Module_Info3_base::ReadPluginXml(const TiXmlElement& plugin) {
  ApplyPluginAttributes(plugin);
  if (const TiXmlElement* list = plugin.FirstChildElement("Parameters")) ReadParameters(*list);
  for (const bool gui : {false, true}) {
    const TiXmlElement* list = plugin.FirstChildElement(gui ? "GUI" : "Audio");
    if (!list) continue;
    bool& read = gui ? guiListRead_ : audioListRead_;
    // The first list stays: a second could collide with the pin ids already stored. The loop goes
    // on, so a refused audio list does not stop the GUI list.
    if (read) {
      ShowRegistryError(u"Module FOUND TWICE!, only one loaded\n\n" + GetHostExeName());
      continue;
    }
    read = true;
    // Set before the display attributes are looked at, so that DisplayOnPanel="false" below can
    // take it away again; the other way round the flag would always win.
    if (gui) AddFlags(ModuleFlag::onPanel);
    ReadPinList(*list, gui);
    if (gui && Is(list->Attribute("DisplayOnPanel"), "false"))
      SetFlags(GetModuleFlags().Without(ModuleFlag::onPanel));
    if (gui && Is(list->Attribute("DisplayOnStructure"), "false"))
      SetFlags(GetModuleFlags().Without(ModuleFlag::onStructure));
  }
  if (guiListRead_) SetHasGuiPart();
  if (audioListRead_) SetHasDspPart();
}

void Module_Info3_base::ApplyPluginAttributes(const TiXmlElement& plugin) {
  const char* id = plugin.Attribute("id");
  // The id comes first because the name falls back to Id() when the element has none, and a
  // missing id must already have been replaced by the blank one.
  SetId(id && *id ? WidenOrEmpty(id) : std::u16string(kBlankModuleId));
  if (const char* name = plugin.Attribute("name"); name && *name)
    SetName(WidenOrEmpty(name));
  else
    SetName(Id());
  // Set without a test, so an element with no category clears the one the type had before.
  SetCategory(WidenOrEmpty(plugin.Attribute("category")));
  SetHelpUrl(WidenOrEmpty(plugin.Attribute("helpUrl")));
  ReadGraphicsApi(plugin.Attribute("graphicsApi"));
  for (const PluginAttribute& a : kPluginFlags) {
    if (!IsTrue(plugin, a.name)) continue;
    AddFlags(a.moduleFlags);
    sdkFlags_ |= a.dspFlags;
  }
}

void Module_Info3_base::ReadGraphicsApi(const char* value) {
  for (const GraphicsApiName& api : kGraphicsApis) {
    if (api.name != TextOf(value)) continue;
    graphicsApi_ = api.code;
    if (api.noPanelFrame) AddFlags(ModuleFlag::noPanelFrame);
    return;
  }
  ShowRegistryError(
      u"module XML - 'graphicsApi' invalid. Legal: {none, composited, HWND, WPF-internal}\n" +
      GetHostExeName());
}

void Module_Info3_base::ReadParameters(const TiXmlElement& list) {
  for (const TiXmlElement* e = list.FirstChildElement("Parameter"); e;
       e = e->NextSiblingElement("Parameter")) {
    ParameterDescription parameter;
    e->QueryIntAttribute("id", &parameter.id);
    if (!DatatypeFromName(TextOf(e->Attribute("datatype")), parameter.datatype))
      parameter.datatype = 0;
    parameter.name = WidenOrEmpty(e->Attribute("name"));
    parameter.metadata = WidenOrEmpty(e->Attribute("metadata"));
    parameter.defaultText = WidenOrEmpty(e->Attribute("default"));
    std::int32_t automationType = -1;
    if (!AutomationTypeFromName(TextOf(e->Attribute("automation")), automationType))
      automationType = -1;
    // The automation type goes into the top byte: 2 is stored as 0x02000000, and the -1 of a
    // failed lookup as 0xFF000000. It is shifted as unsigned so that -1 is not shifted as a
    // negative number.
    parameter.automation =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(automationType) << 24);
    for (const ParameterAttribute& a : kParameterFlags)
      if (IsTrue(*e, a.name)) parameter.flags |= a.flag;
    // Persistence can only be switched off here, by the exact text "false"; any other value or no
    // attribute leaves the description's default. The attribute is looked up with this spelling.
    if (Is(e->Attribute("persistant"), "false"))
      parameter.flags = parameter.flags.Without(ParameterFlag::persistent);

    if (parameter.flags.Has(ParameterFlag::polyphonic) &&
        !parameter.flags.Has(ParameterFlag::ignoreProgramChange))
      ShowRegistryError(u"err. '" + GetNameText() + u"' module XML file: pin id " +
                        Decimal(parameter.id) +
                        u" - Polyphonic parameters need ignorePatchChange=true");
    // Tested before the store because GetOrCreateParameter would hand back the existing entry and
    // the assignment would overwrite it: the first definition wins.
    if (FindParameter(parameter.id)) {
      ShowRegistryError(u"err. module XML file: parameter id " + Decimal(parameter.id) +
                        u" used twice.");
      continue;
    }
    GetOrCreateParameter(parameter.id) = std::move(parameter);
  }
}

// Groups are walked recursively with the same gui value, so grouping has no effect on the stored
// pins: a pin two groups deep lands in the same list as one at the top. Other elements are
// skipped.
void Module_Info3_base::ReadPinList(const TiXmlElement& list, bool gui) {
  for (const TiXmlElement* e = list.FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (Is(e->Value(), "Pin")) ReadPin(*e, gui);
    if (Is(e->Value(), "Group")) ReadPinList(*e, gui);
  }
}

void Module_Info3_base::ShowPinError(std::int32_t pinId, std::u16string_view what) {
  ShowRegistryError(u"ERROR. module XML file (" + GetHostExeName() + u"): pin id " +
                    Decimal(pinId) + std::u16string(what));
}

// Problems are handled in two ways: a pin with no id or a repeated id is dropped, while each other
// message leaves the pin stored as described.
void Module_Info3_base::ReadPin(const TiXmlElement& pin, bool gui) {
  std::int32_t id = 0;
  if (pin.QueryIntAttribute("id", &id) != TIXML_SUCCESS) {
    // Its index would be a guess: the pin is left out.
    ShowRegistryError(u"ERROR. module XML file (" + GetHostExeName() +
                      u"): a pin without an id was ignored.");
    return;
  }
  const std::string_view datatypeName = TextOf(pin.Attribute("datatype"));
  std::int32_t datatype = kDtFloat;
  DatatypeFromName(datatypeName, datatype);  // an unknown name keeps the lookup's "float"
  std::u16string defaultText = WidenOrEmpty(pin.Attribute("default"));
  // An audio rate decides the datatype whatever the XML names. Any name but "float", a missing one
  // included, brings the error box, yet the pin is still made as kDtAudio with its default scaled.
  if (Is(pin.Attribute("rate"), "audio")) {
    if (!defaultText.empty()) defaultText = AudioRateDefault(defaultText);
    datatype = kDtAudio;
    if (datatypeName != "float") ShowPinError(id, u" audio-rate not supported.");
  }
  const std::int32_t direction = Is(pin.Attribute("direction"), "out") ? kDirOut : kDirIn;
  if (direction == kDirOut && !defaultText.empty())
    ShowRegistryError(u"module data: default not supported on output pin");
  if (pin.Attribute("isParameter")) ShowRegistryError(u"'isParameter' not allowed in pin XML");
  if (!TextOf(pin.Attribute("automation")).empty())
    ShowRegistryError(u"'automation' not allowed in pin XML");

  PinFlags flags = TruePinFlags(pin);
  if (gui) flags |= PinFlag::gui;
  // -1 stands for no parameter. A pin bound to one is also made private, as is a host-connected
  // pin below.
  std::int32_t parameterId = -1;
  if (const char* text = pin.Attribute("parameterId"); text && *text) {
    parameterId = static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
    flags |= PinFlag::parameter | PinFlag::isPrivate;
  }
  std::int32_t parameterField = 0;
  if (!ParameterFieldFromName(TextOf(pin.Attribute("parameterField")), parameterField))
    parameterField = 0;
  const std::u16string hostControl = WidenOrEmpty(pin.Attribute("hostConnect"));
  if (!hostControl.empty()) flags |= PinFlag::hostConnected | PinFlag::isPrivate;

  // GUI and audio pins have separate lists, so pin 0 may exist in both; within one list the first
  // pin keeps the id.
  if ((gui ? GuiPlugs() : Plugs()).contains(id)) {
    ShowPinError(id, u" used twice.");
    return;
  }
  auto description = std::make_unique<InterfaceObject>(
      id, flags, direction, datatype, WidenOrEmpty(pin.Attribute("name")), std::move(defaultText),
      WidenOrEmpty(pin.Attribute("metadata")), hostControl);
  description->SetParameterBinding(parameterId, parameterField);

  const bool isParameter = flags.Has(PinFlag::invertedParameter | PinFlag::parameter);
  if (direction == kDirOut && (flags & PinFlag::gui) && isParameter)
    ShowPinError(id, u" Can't have isParameter on output Gui Pin");
  if (isParameter && !(flags & PinFlag::gui) && parameterField != 0)
    ShowPinError(id, u" parameterField not supported on Audio (DSP) pins.");
  if (isParameter && !FindParameter(parameterId))
    ShowPinError(id, u" parameter: " + Decimal(parameterId) + u" not defined");
  if (isParameter && (flags & PinFlag::autoDuplicate))
    ShowPinError(id, u"  - can't have both 'autoDuplicate' and 'parameterId'");

  if (gui)
    SetGuiPlug(id, std::move(description));
  else
    SetPlug(id, std::move(description));
}

}  // namespace quillon
