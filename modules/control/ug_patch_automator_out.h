#pragma once
// "MIDI Automator Output": patch-parameter changes back into MIDI on "MIDI Out" (controllers,
// RPN and NRPN pairs, SysEx patterns, bend, pressure, per-key notes and aftertouch) and the
// program change. The structure makes one beside its patch automator, whose "MIDI Out" is proxied
// through this module's. It only sends from calls; its process function sleeps for good.
//
// Threads: SetMidiChannel and SetPatchAutomator while the graph is built; the rest on the audio
// thread, without allocation (messages are built in place, SysEx in a buffer of fixed size).

#include <array>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/container/ServiceModules.h"
#include "engine/module/ModuleClass.h"
#include "engine/module/PlugConnection.h"
#include "engine/patch/PatchServiceModules.h"

namespace quillon {

class ug_patch_automator_out : public ug_base,
                               public IMidiAutomatorOutput,
                               public IParameterMidiOutput {
 public:
  static constexpr std::size_t kMaxSysexBytes = 64;

  ug_patch_automator_out();
  ug_base* Create() override { return new ug_patch_automator_out; }
  void ListInterface(PinList& pins) override;

  void SetMidiChannel(std::int32_t channel) override { channel_ = channel; }
  void SetPatchAutomator(ug_base* automator) override { automator_ = automator; }
  void SendControllerForParameter(float value, std::int32_t key, std::int32_t code,
                                  const std::u16string& sysex, std::int32_t programChangeResend,
                                  std::int32_t* lastSent) override;
  // [C0, program, 0] on the first channel, whatever the module's.
  void SendProgramChange(std::int32_t program) override;

  // A SysEx message held in place: at most kMaxSysexBytes bytes.
  struct SysexBytes {
    std::array<std::uint8_t, kMaxSysexBytes> bytes{};
    std::size_t size = 0;
  };
  // The bytes a SysEx pattern gives for a value, and the value it carries (INT_MAX: none).
  static SysexBytes BuildSysex(const std::u16string& pattern, float value, std::int32_t channel,
                               std::int32_t& carried);

 private:
  void SendBytes(const std::uint8_t* bytes, std::size_t size);
  void SendBytes(std::initializer_list<std::uint8_t> bytes) {
    SendBytes(bytes.begin(), bytes.size());
  }
  void SendControllerPair(std::int32_t number, std::int32_t value);
  void SendController(std::int32_t kind, float value, std::int32_t code, std::int32_t* lastSent);
  std::uint8_t Channel() const {
    return static_cast<std::uint8_t>(channel_ < 0 ? 0 : channel_ & 0x0F);
  }
  bool SendsAllOnPatchChange() const;

  MidiOutputPin midiOut_;
  MidiOutputPin hiddenOut_;
  bool sendAll_ = false;
  std::int32_t channel_ = 0;
  std::int64_t lastSendTime_ = 0;
  ug_base* automator_ = nullptr;
  std::array<float, 128> pitch_{};
  std::array<float, 128> velocityOn_{};
  std::array<float, 128> velocityOff_{};
  std::int32_t lastSelectCode_ = INT_MAX;
};

}  // namespace quillon
