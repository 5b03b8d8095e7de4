#pragma once
// The exported entry of a plug-in library. Linux hosts look for "VSTPluginMain" and, where it is
// missing, "main"; a C++ function cannot be called main with this signature, so the second is a
// separate function named through an assembler label. Everything else in the library stays
// hidden (-fvisibility=hidden and the export list of quillon_add_vst2_plugin).
//
// Use once per plug-in library, at namespace scope, with a factory of type PluginEntryProc:
//   QUILLON_VST2_EXPORT_ENTRY(createMyPlugin)
// The host calls the entry on its GUI thread. An exception from the factory answers null.

#include "platform/vst2/AEffect.h"

namespace quillon::vst2 {

// Runs `factory` with `host`, stopping every exception (the answer is then null).
AEffect* callPluginFactory(PluginEntryProc factory, audioMasterCallback host) noexcept;

}  // namespace quillon::vst2

#define QUILLON_VST2_EXPORT_VSTPLUGINMAIN(factory)                                           \
  extern "C" __attribute__((visibility("default"))) ::quillon::vst2::AEffect* VSTPluginMain( \
      ::quillon::vst2::audioMasterCallback host) {                                           \
    return ::quillon::vst2::callPluginFactory(factory, host);                                \
  }

#define QUILLON_VST2_EXPORT_MAIN(factory)                                          \
  extern "C" __attribute__((visibility("default"))) ::quillon::vst2::AEffect*      \
  quillonVst2MainEntry(::quillon::vst2::audioMasterCallback host) __asm__("main"); \
  extern "C" ::quillon::vst2::AEffect* quillonVst2MainEntry(                       \
      ::quillon::vst2::audioMasterCallback host) {                                 \
    return ::quillon::vst2::callPluginFactory(factory, host);                      \
  }

#define QUILLON_VST2_EXPORT_ENTRY(factory)   \
  QUILLON_VST2_EXPORT_VSTPLUGINMAIN(factory) \
  QUILLON_VST2_EXPORT_MAIN(factory)
