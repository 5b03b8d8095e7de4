#pragma once
// The patch manager a saved project holds for its panel's float controls (a "Slider"'s value):
// program 0 current, every MIDI channel; one float parameter a control, owned by its module,
// holding a value for each of the 128 programs and named as its module is titled: the host lists
// the control under the name the panel shows above it. Test and tool threads only.

#include <cstdint>
#include <vector>

#include "tools/projectwriter/ArchiveWriter.h"
#include "tools/projectwriter/DocumentRecords.h"

namespace quillon::projectwriter {

struct StoredControl {
  const ModuleRecord* owner = nullptr;  // the control's module
  std::vector<float> programs;          // program p's value; programs past the end hold 0
  float minimum = 0.0f, maximum = 10.0f;
  std::int32_t automation = -1;  // the MIDI that moves it (e.g. 0x02000007, CC 7); -1 none
};

// A structure's voice limit held for each program (private): selecting a program whose limit
// differs rebuilds the engine.
struct StoredPolyphony {
  const ArchiveObject* structure = nullptr;  // none: no voice limit among the parameters
  std::vector<std::int32_t> programs;        // program p's limit; programs past the end hold 6
};

// `handle` is the next free handle, advanced past the parameters' own.
ArchiveObject& ControlParameters(ArchiveModel& model, const std::vector<StoredControl>& controls,
                                 std::int32_t& handle, const StoredPolyphony& polyphony = {});

}  // namespace quillon::projectwriter
