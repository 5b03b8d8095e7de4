#pragma once
// The static records that module source files hand to the registry's registrations. All static,
// never freed. Ids are narrow UTF-8 text.

#include <cstdint>
#include <string>

#include "registry/ClassFactories.h"
#include "engine/module/DspFactory.h"
#include "registry/InterfaceObject.h"

namespace quillon {

// What a GUI module's info function fills: id, menu text ("Group/Name"), module flags.
struct GuiModuleInfo {
  std::string id;
  std::u16string menuText;
  ModuleFlags flags;
};
using GuiModuleInfoFunction = void (*)(GuiModuleInfo& info);

// A GUI-side module type described by a record; its pins are GUI pins (pin flag 0x400).
struct GuiModuleRecord {
  std::int32_t reserved;  // always 0
  const char* id;
  std::int32_t nameStringId;  // negative: the string ids are not taken
  std::int32_t groupStringId;
  DocumentFactory documentFactory;
  DspFactory dspFactory;
  ModuleFlags flags;
  const StaticPinRecord* pins;
  std::int32_t pinCount;
};

// A DSP module type described by a record.
struct DspModuleRecord {
  const char* id;
  std::int32_t nameStringId;
  std::int32_t groupStringId;
  DspFactory dspFactory;
  ModuleFlags flags;
  const StaticPinRecord* pins;
  std::int32_t pinCount;
};

}  // namespace quillon
