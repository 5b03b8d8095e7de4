#pragma once
// The record a project stores for a "VST Plugin" module (document class "Ctl_VST_Plugin"), as
// the authoring tool writes it after CUG's fields, and the module's stored pins. Test thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/projectwriter/DocumentRecords.h"

namespace quillon::test {

struct VstPluginState {
  std::u16string fileName;
  std::int32_t uniqueId = 0;
  bool chunk = false;
  std::int32_t parameterCount = 0;
  std::int32_t programCount = 1;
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
std::vector<projectwriter::PinSpec> VstPluginPins();

}  // namespace quillon::test
