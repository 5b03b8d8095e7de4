#pragma once
// A DSP structure built without documents, for structure tests: a top ug_container under a real
// engine, with its own module registry holding test module types (sources, pass-throughs, sinks
// that record what they hear, a note source that is cloned per voice) and stand-ins for the
// service modules the structure makes by id ("QN Patch Parameter Setter", "QN Patch Automator",
// "MIDI Automator Output", "QN Default Setter", "QN Voice Mute"). Modules are made through the
// structure (CreateModule: adopted and set up from their type), wired by pin index, built,
// sorted, opened and run block by block. Every test module notes when it first runs.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/master/QnAudioMaster.h"
#include "engine/container/ServiceModules.h"
#include "engine/container/ug_container.h"
#include "registry/ModuleFactory.h"
#include "tests/support/FakeShell.h"

namespace quillon::test {

inline constexpr std::int32_t kTestBlock = 96;

// Flags of a note source that is cloned per voice: per voice, voice allocator, never suspended,
// runs early, cloned per voice.
inline constexpr DspFlags kClonedNoteSourceFlags = DspFlag::perVoice | DspFlag::polyPathEnd |
                                                   DspFlag::neverSuspend | DspFlag::runsEarly |
                                                   DspFlag::clonedPerVoice;

class TestModule : public ug_base {
 public:
  TestModule();
  std::int32_t Open() override;
  void Run(std::int32_t offset, std::int32_t count);
  std::int64_t firstRun = -1;  // order of the first process call among all test modules

 protected:
  virtual void Work(std::int32_t offset, std::int32_t count) {}
};

// "Test Source": Out (audio) streams `value`, or for a per-voice module 0.01 x (voice + 1).
class TestSource : public TestModule {
 public:
  ug_base* Create() override { return new TestSource; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  float value = 0.1f;

 protected:
  void Work(std::int32_t offset, std::int32_t count) override;
  float* out_ = nullptr;
};

// "Test Note Source": a TestSource that allocates voices and is cloned per voice.
class TestNoteSource : public TestSource {
 public:
  TestNoteSource();
  ug_base* Create() override { return new TestNoteSource; }
};

// "Test Thru": In (audio) -> Out (audio); passes its input's stream state on.
class TestThru : public TestModule {
 public:
  ug_base* Create() override { return new TestThru; }
  void ListInterface(PinList& pins) override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

 protected:
  void Work(std::int32_t offset, std::int32_t count) override;
  float* in_ = nullptr;
  float* out_ = nullptr;
  std::int32_t outPin_ = 1;
};

// "Test Sink": two linear audio inputs whose samples it records; polyphony does not spread into
// it, so it stays single-voice.
class TestSink : public TestModule {
 public:
  ug_base* Create() override { return new TestSink; }
  void ListInterface(PinList& pins) override;
  std::vector<float> heard[2];

 protected:
  void Work(std::int32_t offset, std::int32_t count) override;
};

// "Test MIDI": MIDI In, MIDI Out, "Level" (float in, default 2.5) and "Level Out" (float out).
class TestMidi : public TestModule {
 public:
  ug_base* Create() override { return new TestMidi; }
  void ListInterface(PinList& pins) override;
  float level = 0;
  float levelOut = 0;
  MidiOutputPin midiOut;
};

// "QN Voice Mute" stand-in: In (0) -> Out (2), "Mode" (3).
class VoiceMuteStandIn : public TestThru {
 public:
  VoiceMuteStandIn() { outPin_ = 2; }
  ug_base* Create() override { return new VoiceMuteStandIn; }
  void ListInterface(PinList& pins) override;
};

class SetterStandIn : public TestModule, public IParameterSetter {
 public:
  ug_base* Create() override { return new SetterStandIn; }
  void ListInterface(PinList& pins) override;
  void ConnectHostControl(std::int32_t hostControl, UPlug* plug) override {
    hostControls.push_back(hostControl);
  }
  std::vector<std::int32_t> hostControls;
  float in = 0;
};

class AutomatorStandIn : public TestModule, public IPatchAutomator {
 public:
  ug_base* Create() override { return new AutomatorStandIn; }
  void ListInterface(PinList& pins) override;
  void SetMidiChannel(std::int32_t channel) override { channels.push_back(channel); }
  std::vector<std::int32_t> channels;
  float toSetter = 0;
  MidiOutputPin midiOut;
};

class AutomatorOutputStandIn : public TestModule, public IMidiAutomatorOutput {
 public:
  ug_base* Create() override { return new AutomatorOutputStandIn; }
  void ListInterface(PinList& pins) override;
  void SetMidiChannel(std::int32_t channel) override { channels.push_back(channel); }
  void SetPatchAutomator(ug_base* a) override { automator = a; }
  std::vector<std::int32_t> channels;
  ug_base* automator = nullptr;
  MidiOutputPin midiOut;
};

// "QN Default Setter" stand-in: carries the outputs that feed unwired inputs.
class DefaultSetterStandIn : public TestModule {
 public:
  DefaultSetterStandIn() { AddFlags(DspFlag::defaultSetter); }
  ug_base* Create() override { return new DefaultSetterStandIn; }
};

class ContainerFixture {
 public:
  // `withVoiceMute`: whether the registry holds a "QN Voice Mute" type; `withSetterStandIns`:
  // whether it holds the stand-ins of the parameter and default setters (else the caller
  // registers the real ones).
  explicit ContainerFixture(bool withVoiceMute = true, bool withSetterStandIns = true);
  ~ContainerFixture();

  // A module of a registered type made inside `structure` (the top one by default).
  template <typename M>
  M& Make(std::u16string_view id, ug_container* structure = nullptr) {
    ug_base* m = (structure ? structure : top)->CreateModule(id);
    return dynamic_cast<M&>(*m);
  }
  TestSource& Source(float value, ug_container* structure = nullptr);
  TestThru& Thru(ug_container* structure = nullptr) {
    return Make<TestThru>(u"Test Thru", structure);
  }
  TestSink& Sink(ug_container* structure = nullptr) {
    return Make<TestSink>(u"Test Sink", structure);
  }
  // A structure inside `outer` with `ins` audio inputs and `outs` audio outputs, each paired with
  // a pin of its IO module.
  ug_container& Nested(std::int32_t ins, std::int32_t outs, ug_container* outer = nullptr);
  ug_base& IoModuleOf(ug_container& structure);
  void Wire(ug_base& from, std::int32_t out, ug_base& to, std::int32_t in);

  // BuildAndSort, then the engine starts (the top structure opens).
  void Start();
  void Run(std::int32_t blocks);

  // Modules of a voice of `structure` whose class is M.
  template <typename M>
  std::vector<M*> Modules(ug_container& structure, std::int32_t voice = 0) {
    std::vector<M*> found;
    for (const auto& m : structure.GetVoice(voice).modules)
      if (auto* typed = dynamic_cast<M*>(m.get())) found.push_back(typed);
    return found;
  }

  ModuleFactory registry;
  FakeShell shell;
  QnAudioMaster engine;
  ug_container* top;
};

}  // namespace quillon::test
