#pragma once
// What the "VST Input" and "VST Output" modules need of their plug-in object, which the
// application (the engine's shell) offers. A module finds it by dynamic_cast on its audio
// master's shell; a shell without it (a test engine) leaves the module unregistered.
//
// Threads: Register* while the graph opens and closes (GUI thread, no block running);
// IsReplacing on the audio thread.

namespace quillon {

class ug_vst_in;
class ug_vst_out;

class IHostIoPort {
 public:
  virtual ~IHostIoPort() = default;
  // Null unregisters `module` when it is the registered one; a second module replaces the first.
  virtual void RegisterVstInput(ug_vst_in* module, bool add) = 0;
  virtual void RegisterVstOutput(ug_vst_out* module, bool add) = 0;
  // Whether the block running now replaces the host's outputs (processReplacing) or adds to them.
  virtual bool IsReplacing() const = 0;
};

}  // namespace quillon

#include <cstdint>

namespace quillon {

// The host channel that module pin k of a host IO module serves: channel k while k < count, else
// channel 0; none for a pin without a wire or when the host gave no channel.
template <typename Sample>
Sample* HostChannelFor(std::int32_t k, Sample* const* channels, std::int32_t count, bool wired) {
  if (!wired || channels == nullptr || count <= 0) return nullptr;
  return channels[k < count ? k : 0];
}

}  // namespace quillon
