#include "registry/Module_Info3.h"

#include <tinyxml.h>

#include <array>
#include <cstring>
#include <string_view>

#include "engine/module/PinDatatype.h"
#include "engine/text/NameTables.h"
#include "registry/RegistryNotices.h"

namespace quillon {

QUILLON_IMPLEMENT_DYNAMIC(Module_Info3_internal, Module_Info)

namespace {

struct GraphicsApiName {
  std::string_view name;
  std::int32_t code;
  bool noPanelFrame;
};

constexpr std::array kGraphicsApis{
    GraphicsApiName{"", kGraphicsNone, true},
    GraphicsApiName{"none", kGraphicsNone, true},
    GraphicsApiName{"HWND", kGraphicsHwnd, false},
    GraphicsApiName{"composited", kGraphicsComposited, false},
    GraphicsApiName{"WPF-internal", kGraphicsWpfInternal, true},
    GraphicsApiName{"VSTGUI", kGraphicsVstGui, false},
};

bool Is(const char* value, std::string_view expected) { return value && value == expected; }

}  // namespace

Module_Info3_base::Module_Info3_base(std::u16string id) : Module_Info(std::move(id)) {
  SetFlags((GetModuleFlags() & ~kModuleBuiltIn) | kModuleOnStructure);
  SetDocumentFactory(&NewCug2);
}

void Module_Info3_base::ReadPluginXml(const TiXmlElement& plugin) {
  if (const char* name = plugin.Attribute("name"); name && *name)
    SetName(WidenOrEmpty(name));
  else
    SetName(Id());
  SetCategory(WidenOrEmpty(plugin.Attribute("category")));
  SetHelpUrl(WidenOrEmpty(plugin.Attribute("helpUrl")));
  ReadGraphicsApi(plugin.Attribute("graphicsApi"));
  for (const bool gui : {false, true}) {
    const TiXmlElement* list = plugin.FirstChildElement(gui ? "GUI" : "Audio");
    if (!list) continue;
    bool& read = gui ? guiListRead_ : audioListRead_;
    if (read) {
      ShowRegistryError(u"Module FOUND TWICE!, only one loaded\n\n" + GetHostExeName());
      continue;
    }
    read = true;
    if (gui) AddFlags(kModuleOnPanel);
    ReadPinList(*list, gui);
    if (gui && Is(list->Attribute("DisplayOnPanel"), "false"))
      SetFlags(GetModuleFlags() & ~kModuleOnPanel);
    if (gui && Is(list->Attribute("DisplayOnStructure"), "false"))
      SetFlags(GetModuleFlags() & ~kModuleOnStructure);
  }
  if (guiListRead_) SetHasGuiPart();
  if (audioListRead_) SetHasDspPart();
}

void Module_Info3_base::ReadGraphicsApi(const char* value) {
  const std::string_view text = value ? value : "";
  for (const GraphicsApiName& api : kGraphicsApis) {
    if (api.name != text) continue;
    graphicsApi_ = api.code;
    if (api.noPanelFrame) AddFlags(kModuleNoPanelFrame);
    return;
  }
  ShowRegistryError(u"module XML - 'graphicsApi' invalid. Legal: {none, composited, HWND, WPF-internal}\n" +
           GetHostExeName());
}

void Module_Info3_base::ReadPinList(const TiXmlElement& list, bool gui) {
  for (const TiXmlElement* e = list.FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (Is(e->Value(), "Pin")) ReadPin(*e, gui);
    if (Is(e->Value(), "Group")) ReadPinList(*e, gui);
  }
}

void Module_Info3_base::ReadPin(const TiXmlElement& pin, bool gui) {
  int index = 0;
  pin.QueryIntAttribute("id", &index);
  std::int32_t datatype = kDtFloat;
  DatatypeFromName(pin.Attribute("datatype") ? pin.Attribute("datatype") : "", datatype);
  const std::int32_t direction = Is(pin.Attribute("direction"), "out") ? kDirOut : kDirIn;
  const Module_Info::PinMap& pins = gui ? GuiPlugs() : Plugs();
  if (pins.contains(index)) {
    ShowRegistryError(u"ERROR. module XML file (" + GetHostExeName() + u"): pin id " +
             WidenOrEmpty(std::to_string(index).c_str()) + u" used twice.");
    return;
  }
  auto description = std::make_unique<InterfaceObject>(
      index, gui ? kPinGui : 0u, direction, datatype, WidenOrEmpty(pin.Attribute("name")),
      WidenOrEmpty(pin.Attribute("default")), std::u16string(), std::u16string());
  if (gui)
    SetGuiPlug(index, std::move(description));
  else
    SetPlug(index, std::move(description));
}

}  // namespace quillon
