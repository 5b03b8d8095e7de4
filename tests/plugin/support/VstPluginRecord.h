#pragma once
// The record a project stores for a "VST Plugin" module (document class "Ctl_VST_Plugin"), as
// the authoring tool writes it after CUG's fields, and the module's stored pins. Test thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/PlayThroughProjects.h"
#include "tools/projectwriter/DocumentRecords.h"

namespace quillon::test {

struct VstPluginState {
  std::u16string fileName;
  std::int32_t uniqueId = 0;
  bool chunk = false;
  std::int32_t parameterCount = 0;
  std::int32_t programCount = 0;
  std::int32_t currentProgram = 0;
  std::vector<std::uint8_t> chunkBytes;
  // Written as they are, whatever the counts above say.
  std::vector<std::u16string> names;          // one per program
  std::vector<std::vector<float>> values;     // per program, without a chunk
  std::vector<std::int32_t> controllerCodes;  // the n words after the programs
};

std::function<void(projectwriter::ArchiveObject&)> VstPluginFields(const VstPluginState& state,
                                                                   std::int32_t version);

// The pins of "VST Plugin" as a project stores them: the module's own list, in order.
std::vector<projectwriter::PinLayout> VstPluginPins();

// A play-through project (PlayThroughProjects.h) with one "VST Plugin" module: the host's input
// (through "Thru") feeds every input of the module, its first output drives "After" (the right
// output), the host's MIDI reaches its MIDI input and, when asked, its MIDI output the host.
struct HostedPluginSetup {
  std::u16string fileName;            // the library's name in the project
  std::vector<std::uint8_t> library;  // embedded under that name; empty: not embedded
  VstPluginState state;               // its fileName is set from the setup
  std::int32_t inputs = 1;
  std::int32_t outputs = 1;
  bool midiAutomation = false;
  bool midiOut = false;
  bool controlsOnPanel = false;  // the module's panel on the project's panel
};
PlayThroughOptions HostingProject(const HostedPluginSetup& setup);

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& file);

}  // namespace quillon::test
