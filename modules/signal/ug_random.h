#pragma once
// "random" (ug_random): each time "Trigger in" is set true (also true again) the output jumps,
// over one sample, to a new random value from 0 to 10 V (0 to 1.0); a false trigger changes
// nothing. The default trigger is true, so a fresh module starts with a random value. The output
// announces each change one-off and the module sleeps once it has settled.
//
// The values come from one generator per process (NextRandom15), not from the C runtime's rand:
// that is state the host and other plug-ins share and reseed, and stepping it from several audio
// threads at once would race.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"
#include "engine/module/SmoothedOutput.h"

namespace quillon {

// Uniform integers from 0 to 32767, from a generator shared by the whole process. Lock-free and
// wait-free: any thread may call it at any time.
std::int32_t NextRandom15();

class ug_random : public ug_base {
 public:
  ug_random();
  ug_base* Create() override { return new ug_random; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void Resume() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

  // Process function.
  void ProcessOutput(std::int32_t offset, std::int32_t count);

 private:
  SmoothedOutput output_;
  bool trigger_ = true;
};

}  // namespace quillon
