#pragma once
// "QN Patch Automator": the DSP-side service module of a structure that owns patch memory.
// - MIDI that passes its channel filter becomes automation codes and values for the structure's
//   patch manager (notes, controllers, RPN/NRPN data entry, pressure, bend, program change, SysEx).
// - The host's time info becomes the "Time/BPM", "Time/TransportPlaying" and "Time/SongPosition"
//   host controls, and while the transport plays each whole beat is reported at its sample.
// - In the outermost structure of the top-level engine it services the GUI-to-DSP queue on a
//   timer, a whole number of internal blocks apart, about every 10 ms of audio.
// A type of the DSP record form (DspFactory.h): its pins are this class's list.
//
// Threads: RequestHostTimeInfo and SetMidiChannel while the graph is built; the rest on the
// audio thread. The data-entry map allocates one node the first time a key is used.

#include <cstdint>
#include <map>
#include <span>

#include "engine/master/HostTimeInfo.h"
#include "engine/midi/hasMidiTuning.h"
#include "engine/container/ServiceModules.h"
#include "engine/module/PlugConnection.h"
#include "engine/module/ug_base.h"
#include "engine/patch/PatchServiceModules.h"
#include "modules/control/AutomationCodes.h"

namespace quillon {

class IDspPatchManager;
class VoiceList;

class ug_patch_automator : public ug_base,
                           public hasMidiTuning,
                           public HostTimeInfoClient,
                           public IPatchAutomator,
                           public IHostTimeRequester {
 public:
  // Automation codes (AutomationCodes.h).
  static constexpr std::int32_t kController = automation::Code(automation::kController);
  static constexpr std::int32_t kRpn = automation::Code(automation::kRpn);
  static constexpr std::int32_t kNrpn = automation::Code(automation::kNrpn);
  static constexpr std::int32_t kSysex = automation::Code(automation::kSysex);
  static constexpr std::int32_t kBender = automation::Code(automation::kBender);
  static constexpr std::int32_t kChannelPressure = automation::Code(automation::kChannelPressure);
  static constexpr std::int32_t kTempo = automation::Code(automation::kTempo);
  static constexpr std::int32_t kTransportPlaying = automation::Code(automation::kTransportPlaying);
  static constexpr std::int32_t kSongPosition = automation::Code(automation::kSongPosition);
  static constexpr std::int32_t kVoicePitch = automation::Code(automation::kVoicePitch);
  static constexpr std::int32_t kVoiceGate = automation::Code(automation::kVoiceGate);
  static constexpr std::int32_t kVoiceVelocityOn = automation::Code(automation::kVoiceVelocityOn);
  static constexpr std::int32_t kVoiceVelocityOff = automation::Code(automation::kVoiceVelocityOff);
  static constexpr std::int32_t kVoiceAftertouch = automation::Code(automation::kVoiceAftertouch);
  static constexpr std::uint16_t kNoneSelected = 0xFFFF;

  ug_patch_automator();
  ug_base* Create() override { return new ug_patch_automator; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void HandleEvent(TimedEvent* event) override;

  // -1 for all channels, else 0..15.
  void SetMidiChannel(std::int32_t channel) override { channel_ = channel; }
  // One MIDI message at `time` (the channel filter already passed).
  void OnMidiData(std::int64_t time, std::span<const std::uint8_t> message);
  // Once: host time info every block from now on.
  void RequestHostTimeInfo() override;
  void OnHostTimeInfo(const HostTimeInfo& info) override;
  void OnTuningChanged(std::int64_t time, std::int32_t key, std::int32_t tuning) override;

  // Samples between two queue services: B * max(1, floor(floor(R) / (100 * B))).
  static std::int32_t TimerPeriod(float sampleRate, std::int32_t blockSize);
  std::int32_t Period() const { return period_; }
  bool SendsAllOnPatchChange() const { return sendAllOnPatchChange_; }

 protected:
  // The patch manager of the module's parameter owner.
  virtual IDspPatchManager* Patches();

 private:
  // The voices of the module's parameter owner, or null.
  VoiceList* Voices();
  void Send(std::int64_t time, std::int32_t code, float value);
  void SendRaw(std::int64_t time, std::int32_t code, float value);
  void OnController(std::int64_t time, std::uint8_t controller, std::uint8_t value);
  void OnSysex(std::int64_t time, std::span<const std::uint8_t> message);
  float PitchOfKey(std::int32_t key) const;
  void ProcessSongPosition(std::int32_t offset, std::int32_t count);

  MidiOutputPin midiOut_;
  MidiOutputPin hiddenOut_;
  bool sendAllOnPatchChange_ = false;
  std::int32_t channel_ = -1;
  std::uint16_t rpn_ = kNoneSelected;
  std::uint16_t nrpn_ = kNoneSelected;
  std::map<std::uint16_t, std::int32_t> dataEntry_;
  float tempo_ = -1.0f;
  double beatsPerSample_ = 0.0;
  double songPosition_ = 0.0;
  bool timeInfoRequested_ = false;
  bool playing_ = false;
  std::int32_t period_ = 0;
};

}  // namespace quillon
