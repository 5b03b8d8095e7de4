#include "registry/Module_Info3.h"

#include <tinyxml.h>

#include <array>
#include <cstring>
#include <string_view>

#include "engine/PinDatatype.h"
#include "engine/text/NameTables.h"
#include "platform/gui/MessageBox.h"
#include "platform/text/TextCodec.h"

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

std::u16string Text(const char* utf8) { return platform::Utf8ToUtf16(utf8 ? utf8 : ""); }

bool Is(const char* value, std::string_view expected) { return value && value == expected; }

void ErrorBox(const std::u16string& text) {
  platform::MessageBox(text, platform::MB_OK | platform::MB_ICONERROR);
}

}  // namespace

Module_Info3_base::Module_Info3_base(std::u16string id) : Module_Info(std::move(id)) {
  SetFlags((GetModuleFlags() & ~kModuleBuiltIn) | kModuleOnStructure);
  SetDocumentFactory(&NewCug2);
}

void Module_Info3_base::ReadPluginXml(const TiXmlElement& plugin) {
  if (const char* name = plugin.Attribute("name"); name && *name)
    SetName(Text(name));
  else
    SetName(Id());
  SetCategory(Text(plugin.Attribute("category")));
  SetHelpUrl(Text(plugin.Attribute("helpUrl")));
  ReadGraphicsApi(plugin.Attribute("graphicsApi"));
  for (const bool gui : {false, true}) {
    const TiXmlElement* list = plugin.FirstChildElement(gui ? "GUI" : "Audio");
    if (!list) continue;
    bool& read = gui ? guiListRead_ : audioListRead_;
    if (read) {
      ErrorBox(u"Module FOUND TWICE!, only one loaded\n\n" + GetHostExeName());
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
  ErrorBox(u"module XML - 'graphicsApi' invalid. Legal: {none, composited, HWND, WPF-internal}\n" +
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
    ErrorBox(u"ERROR. module XML file (" + GetHostExeName() + u"): pin id " +
             Text(std::to_string(index).c_str()) + u" used twice.");
    return;
  }
  auto description = std::make_unique<InterfaceObject>(
      index, gui ? kPinGui : 0u, direction, datatype, Text(pin.Attribute("name")),
      Text(pin.Attribute("default")), std::u16string(), std::u16string());
  if (gui)
    SetGuiPlug(index, std::move(description));
  else
    SetPlug(index, std::move(description));
}

}  // namespace quillon
