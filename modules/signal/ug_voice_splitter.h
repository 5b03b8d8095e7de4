#pragma once
// "VoiceSplitter": each per-voice clone copies its input to the output of its voice number
// (voice 0 to the first output), so that downstream output k carries voice k; a splitter that is
// not cloned per voice uses the first output. Clones of voices beyond the last output have
// nothing to write and sleep. The output pin duplicates itself per wire: plugs from index 1.
// Polyphony stops at the module: its outputs are not per voice (polyVisited).
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"

namespace quillon {

class ug_voice_splitter : public ug_base {
 public:
  ug_voice_splitter();
  ug_base* Create() override { return new ug_voice_splitter; }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;

  // Process functions.
  void ProcessCopy(std::int32_t offset, std::int32_t count);
  void ProcessStatic(std::int32_t offset, std::int32_t count);

 private:
  UPlug* voiceOutput_ = nullptr;
  float* in_ = nullptr;
  float* voiceOut_ = nullptr;
};

}  // namespace quillon
