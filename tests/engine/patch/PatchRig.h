/*
 * PatchRig joins an engine fixture, a recording structure and a manager, and gives tests short
 * ways to create parameters, bind modules to them and post messages. A test usually makes a
 * parameter with Twin, hangs a probe on it with BoundModule, then calls the parameter or uses
 * Post. The outcome is read from the structure's vectors, from Values for events queued on a
 * probe, or from ToGui for messages sent the other way.
 */
#pragma once
// A DSP patch manager under a real engine and real queues, in a stand-in structure that records
// what the manager and its parameters ask of it (voices, service modules, MIDI automator
// output, plug-in program). Modules bound to parameters are probes whose queued pin events the
// tests read back.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/patch/DspPatchManager.h"
#include "engine/patch/IPatchStructure.h"
#include "engine/patch/dsp_patch_parameter.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/QueMessages.h"
#include "tests/engine/core/ProbeModule.h"
#include "tests/engine/queue/QueTestSupport.h"

namespace quillon::test {

// One message's payload; reads past the end give zeros, as the queue's streams do.
class ByteSource final : public my_input_stream {
 public:
  explicit ByteSource(Bytes bytes) : bytes_(std::move(bytes)) {}
  void Read(void* data, std::int32_t count) override {
    if (count <= 0) return;
    // With 3 bytes left and 4 wanted, 3 are copied and the last one is zeroed. The position
    // advances by the copied bytes only, so Remaining never falls below 0.
    const std::int32_t n = std::min(count, Remaining());
    std::memcpy(data, bytes_.data() + at_, static_cast<std::size_t>(n));
    std::memset(static_cast<std::uint8_t*>(data) + n, 0, static_cast<std::size_t>(count - n));
    at_ += static_cast<std::size_t>(n);
  }
  std::int32_t Remaining() const override { return static_cast<std::int32_t>(bytes_.size() - at_); }

 private:
  Bytes bytes_;
  std::size_t at_ = 0;
};

struct NoteOnCall {
  std::int64_t time;
  std::int32_t key, velocity, mode;
  // Equality lets a test compare a whole log of calls with an expected vector in one check.
  bool operator==(const NoteOnCall&) const = default;
};
struct VoiceCall {
  std::int64_t time;
  std::int32_t value;  // key, voice or mode by call
  bool operator==(const VoiceCall&) const = default;
};
struct ControllerSend {
  float normalised;
  std::int32_t voiceOrController, code, noAutomation;
  bool operator==(const ControllerSend&) const = default;
};

class FakePatchStructure final : public IPatchStructure {
 public:
  static constexpr std::int32_t kHandle = 7;

  // The setter probe is owned by the fixture, so setter_ is a plain pointer. Its pins 0 and 1 are
  // float inputs, 2 and 3 float outputs.
  explicit FakePatchStructure(EngineFixture& fx) : fx_(fx) {
    setter_ = &fx.Adopt(std::make_unique<ProbeModule>());
    for (int i = 0; i < 4; ++i) setter_->AddPin(i < 2 ? kDirIn : kDirOut, kDtFloat);
  }

  IQnAudioMaster* AudioMaster() override { return &fx_.engine; }
  std::int32_t Handle() override { return kHandle; }
  // A non-zero shift lets a test tell translated times from raw ones: with timeShift 100, time 50
  // comes out as 150.
  std::int64_t TranslateTime(ug_base*, std::int64_t time) override { return time + timeShift; }
  std::int32_t VoiceCount() override { return voiceCount; }
  void NoteOn(std::int64_t time, std::int32_t key, std::int32_t velocity,
              std::int32_t mode) override {
    notesOn.push_back({time, key, velocity, mode});
  }
  // Answers only from voiceOfKey, which NoteOn does not fill. A test that needs a key to have a
  // voice must enter it in the map first.
  std::int32_t FindVoiceForKey(std::int32_t key) override {
    const auto it = voiceOfKey.find(key);
    return it == voiceOfKey.end() ? kNoVoice : it->second;
  }
  void VoiceNoteOff(std::int64_t time, std::int32_t key, std::int32_t) override {
    keysOff.push_back({time, key});
  }
  void SetVoiceReleaseTime(std::int32_t voice, std::int64_t time) override {
    releases.push_back({time, voice});
  }
  void ReleaseAllVoices(std::int64_t time) override { allReleased.push_back(time); }
  void SendProgramChangeToVoices(std::int32_t program) override {
    voicePrograms.push_back(program);
  }
  ug_base* GetParameterSetter() override { return setter_; }
  void AddWatchPin(dsp_patch_parameter_base* parameter, UPlug* pin) override {
    watched.push_back({parameter, pin});
  }
  // Claims every host control as routed, whatever its id, and records the request.
  bool RouteHostControl(std::int32_t id, UPlug* pin) override {
    routed.push_back({id, pin});
    return true;
  }
  bool HasMidiAutomatorOutput() override { return hasMidiOutput; }
  // The text and the trailing pointer are not recorded, and nothing is written through that
  // pointer.
  void SendControllerForParameter(float normalised, std::int32_t target, std::int32_t code,
                                  const std::u16string&, std::int32_t noAutomation,
                                  std::int32_t*) override {
    controllerSends.push_back({normalised, target, code, noAutomation});
  }
  void SendProgramChange(std::int32_t program) override { midiPrograms.push_back(program); }
  void RequestHostTimeInfo() override { ++timeInfoRequests; }
  void SetPatchAutomatorChannel(std::int32_t channel) override { channels.push_back(channel); }
  void SetPluginProgram(std::int32_t program, ChangeStamp) override {
    pluginPrograms.push_back(program);
  }

  ProbeModule& Setter() { return *setter_; }

  std::int64_t timeShift = 0;
  std::int32_t voiceCount = 4;
  std::map<std::int32_t, std::int32_t> voiceOfKey;
  bool hasMidiOutput = false;
  std::vector<NoteOnCall> notesOn;
  std::vector<VoiceCall> keysOff, releases;
  std::vector<std::int64_t> allReleased;
  std::vector<std::int32_t> voicePrograms, midiPrograms, channels, pluginPrograms;
  std::vector<std::pair<dsp_patch_parameter_base*, UPlug*>> watched;
  std::vector<std::pair<std::int32_t, UPlug*>> routed;
  std::vector<ControllerSend> controllerSends;
  std::int32_t timeInfoRequests = 0;

 private:
  EngineFixture& fx_;
  ProbeModule* setter_;
};

struct PinValue {
  std::int64_t time;
  std::int32_t pin;
  Bytes bytes;
  bool operator==(const PinValue&) const = default;
};

// Gives the bytes a pin event should carry for a value, to compare with PinValue::bytes. T must be
// trivially copyable, because the object is copied as raw memory.
template <typename T>
Bytes RawOf(const T& value) {
  Bytes out(sizeof value);
  std::memcpy(out.data(), &value, sizeof value);
  return out;
}

class PatchRig {
 public:
  PatchRig() { fx.shell.SetQueueUser(&fx.engine); }

  // A parameter set up as its editor twin does it.
  template <typename P>
  P& Twin(std::int32_t classId, std::int32_t handle, std::int32_t programs = 128,
          std::int32_t voices = 1) {
    // The cast yields null when the class id makes a parameter of another type. Throwing here
    // stops the test before it uses a null reference.
    auto* parameter = dynamic_cast<P*>(manager.CreateParameter(classId));
    if (!parameter) throw std::logic_error("class id of another type");
    parameter->RegisterHandle(handle);
    // More than one voice makes the parameter polyphonic, and this is set before its storage is
    // created.
    parameter->SetPolyphonic(voices > 1);
    parameter->CreateStorage(programs, voices);
    return *parameter;
  }

  // A module of a voice with one input of `datatype`, bound to the parameter.
  ProbeModule& BoundModule(dsp_patch_parameter_base& parameter, std::int32_t datatype,
                           std::int32_t voiceId = -1) {
    ProbeModule& m = fx.Adopt(std::make_unique<ProbeModule>());
    m.SetParent(nullptr);
    // Voice 0 is a real voice, so -1 stands for a module outside any voice, which gets neither the
    // flag nor an id.
    if (voiceId >= 0) {
      m.AddFlags(DspFlag::perVoice);
      m.SetVoiceId(voiceId);
    }
    // The pin has to exist before Plug(0) can be connected.
    m.AddPin(kDirIn, datatype);
    parameter.ConnectPlug(m.Plug(0));
    return m;
  }

  // The pin values queued on a module, in time order.
  static std::vector<PinValue> Values(const ProbeModule& m) {
    std::vector<PinValue> out;
    for (TimedEvent* e = m.EarliestEvent(); e; e = m.LaterEvent(e)) {
      // Other event types may sit in the same queue and are passed over. For a set-pin event parm1
      // is the pin index and parm2 the payload size in bytes; the payload is copied, so the result
      // does not depend on the event's lifetime.
      if (e->type != UET_EVENT_SETPIN) continue;
      const auto* p = static_cast<const std::uint8_t*>(e->PayloadBytes());
      out.push_back({e->time, e->parm1, Bytes(p, p + e->parm2)});
    }
    return out;
  }

  // Pumps the engine's messages right after posting, so a test need not run audio to get the
  // message delivered.
  void Post(std::int32_t handle, std::int32_t id, Bytes payload) {
    fx.shell.PostToDsp(handle, id, std::move(payload));
    fx.engine.PumpGuiMessages();
  }
  std::vector<GuiMessage> ToGui() { return fx.shell.TakeGuiMessages(); }

  // Members are built in this order and destroyed in reverse: the structure refers to fx and the
  // manager to the structure, so reordering them would hand out references to objects not yet
  // built.
  EngineFixture fx;
  FakePatchStructure structure{fx};
  DspPatchManager manager{&structure};
};

}  // namespace quillon::test
