#pragma once
// The VST 2 host of hosting/ with what tests watch besides: how often the plug-in made each host
// call, and texts read from a buffer pre-filled with a marker so that overruns show. Everything
// runs on the calling thread, which plays the host's GUI and audio threads in turn, unless a test
// calls from several threads as hosts do (the plug-in's calls back are recorded under a lock; read
// the records once those threads are done).

#include "hosting/vst2host/Vst2Host.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace quillon::test {

using hosting::AudioBlock;
using hosting::Automation;
using hosting::ChunkKind;
using hosting::EntryName;
using hosting::HostOptions;
using hosting::MidiEvent;
using hosting::ProcessCall;

// Text the plug-in wrote into a host buffer, and how many bytes of the buffer it touched.
struct HostText {
  std::string text;
  std::size_t bytesTouched;
};

class InProcessHost : public hosting::Vst2Host {
 public:
  explicit InProcessHost(HostOptions options = {}) : Vst2Host(std::move(options)) {}

  // A 256-byte buffer pre-filled with the marker.
  HostText text(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0);

  int calls(std::int32_t hostOpcode) const;
  void clearRecords() override;

 protected:
  std::intptr_t answer(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                       float opt) override;

 private:
  std::array<int, vst2::kNumAudioMasterOpcodes> calls_{};
  mutable std::mutex recordsMutex_;
};

}  // namespace quillon::test
