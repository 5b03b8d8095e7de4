#pragma once
// "VoiceMonitor": frees a voice once it has gone silent after its release. The voice system makes
// one per voice and wires into it the audio signals that leave the voice; the monitor follows
// their stream states only. At each internal-block end, when none streams and the release lies
// more than 3 samples before the sub-block: first the voice is cut (event 23 to its root module),
// then, once a block length has passed since the last stream change, deactivated (event 1 to the
// structure's parameter setter), so its modules stop and the voice can take a new note. While an
// input streams it sleeps (out of the run list) until a stream event comes.
//
// A monitor that watches no voice does nothing. Threads: construction, cloning and Open while the
// graph is built; the rest on the audio thread.

#include <cstdint>
#include <memory>

#include "engine/container/ServiceModules.h"
#include "engine/container/ug_adder2.h"

namespace quillon {

class ug_voice_monitor : public ug_adder2, public IVoiceMonitor {
 public:
  enum State : std::int32_t { kWatching = 0, kCutPosted = 1, kDeactivationPosted = 2 };

  ug_voice_monitor();
  ug_base* Create() override { return new ug_voice_monitor; }
  // The copy watches the structure's newest voice (voices are built by appending a voice and
  // then cloning voice 0's modules into it).
  std::unique_ptr<ug_base> Clone(CloneMap& map) override;
  std::int32_t Open() override;
  void Process(std::int32_t offset, std::int32_t count) override;
  void HandleEvent(TimedEvent* event) override;
  // Stream states are followed through their events alone; the adder's sums are not made.
  void OnPlugStateChange(std::int64_t, UPlug*, std::int32_t) override {}

  void SetVoice(Voice* voice) override { voice_ = voice; }
  Voice* WatchedVoice() const { return voice_; }
  std::int32_t MonitorState() const { return state_; }

 private:
  void UpdateInputActivity();
  void Post(ug_base* target, std::int64_t time, std::int32_t type);

  std::int32_t countdown_ = 0;
  Voice* voice_ = nullptr;
  std::int32_t inputActivity_ = 0;
  std::int32_t state_ = kWatching;
  ug_base* parameterSetter_ = nullptr;
  std::int64_t savedReleaseTime_ = 0;
};

}  // namespace quillon
