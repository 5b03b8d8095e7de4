#pragma once
// A structure around the voice list for voice tests: the structure's part is done by hand (clones
// are fresh test modules with the prototype's flags, pins and parent; wiring steps are recorded),
// a note source records the note events it is sent and answers event 19 like the real ones, and
// one recorder per voice receives the Voice/Active, VirtualVoiceId and Gate values. Nothing runs
// the engine: queued events are delivered by hand.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/module/IDspStructure.h"
#include "engine/voices/IVoiceListener.h"
#include "engine/voices/VoiceList.h"
#include "tests/engine/core/ProbeModule.h"

namespace quillon::test {

// Flags of the note sources: per voice, voice allocator, never suspended, runs early; "Midi to
// CV" adds cloning per voice.
inline constexpr DspFlags kNoteSourceFlags =
    DspFlag::perVoice | DspFlag::polyPathEnd | DspFlag::neverSuspend | DspFlag::runsEarly;
inline constexpr DspFlags kMidiToCvFlags =
    kNoteSourceFlags | DspFlag::clonedPerVoice | DspFlag::noteSourceSetsMuteMode;

// A test module that a clone can be made of.
class CloneableModule : public ProbeModule {
 public:
  virtual std::unique_ptr<CloneableModule> Fresh() const {
    return std::make_unique<CloneableModule>();
  }
  std::string label;
  bool drumTrigger = false;
  std::function<void(CloneableModule&)> assignDrumVoices;
};

struct NoteEvent {
  std::int64_t time;
  std::int32_t type;  // 7 on, 8 off, 11 aftertouch, 24 tuning
  std::int32_t parm1;
  std::int32_t parm2;
  std::int32_t parm3;
  bool operator==(const NoteEvent&) const = default;
};

// Records note events; answers event 19 with StartPendingNote on its structure.
class FakeNoteSource : public CloneableModule {
 public:
  explicit FakeNoteSource(DspFlags flags = kMidiToCvFlags) { SetFlags(flags); }
  std::unique_ptr<CloneableModule> Fresh() const override {
    return std::make_unique<FakeNoteSource>(Flags());
  }
  void HandleEvent(TimedEvent* e) override;
  // Hands every queued event to HandleEvent, as processing would.
  void Deliver();

  std::vector<NoteEvent> notes;
  std::int32_t pendingStarts = 0;
};

struct VoiceParameterCall {
  std::int64_t time;
  std::int32_t key;
  bool retrigger;
  bool operator==(const VoiceParameterCall&) const = default;
};

class RecordingListener : public IVoiceListener {
 public:
  void SendVoiceParameters(std::int64_t time, std::int32_t key, bool retrigger) override {
    calls.push_back({time, key, retrigger});
  }
  std::vector<VoiceParameterCall> calls;
};

// One value a voice-control pin sent to a voice.
struct ControlValue {
  std::int64_t time;
  char control;  // 'a' Active, 'k' VirtualVoiceId, 'g' Gate
  float value;
  bool operator==(const ControlValue&) const = default;
};

class TestStructure : public VoiceList, public ug_base, public IDspStructure {
 public:
  explicit TestStructure(EngineFixture& fx);
  ~TestStructure() override;

  // Adopts a module into the last voice (engine and parent set).
  template <typename M>
  M& Adopt(std::unique_ptr<M> module) {
    M& m = *module;
    m.SetAudioMaster(&fx_.engine);
    m.SetParent(this);
    AddModuleToLastVoice(std::move(module));
    return m;
  }
  // A note source in voice 0, `voices` voices made by CreateVoices (polyphony voices - reserve),
  // opened, with a control recorder per voice.
  FakeNoteSource& BuildPolyphonic(std::int32_t polyphony, std::int32_t reserve,
                                  DspFlags sourceFlags = kMidiToCvFlags);
  // Registers the three voice-control pins and a recorder per voice (after the voices exist).
  void AttachControlRecorders();
  // Values the voice's recorder received since the last call, in time then control order.
  std::vector<ControlValue> TakeControls(std::int32_t voice);
  // Note events every note source received since the last call, delivered in time order.
  std::vector<NoteEvent> TakeNotes(std::int32_t voice);
  // Hands every note source its queued events (answers to event 19 included).
  void DeliverAll();
  // "60 64r - 67x f": per voice its key, r released, p pedal-held, x cut, "-" never sounded,
  // "f" free.
  std::string Describe();

  // IDspStructure
  ug_base* GetParameterSetter() override { return &setter; }
  ug_base* ExistingParameterSetter() override { return &setter; }
  ug_base* GetDefaultSetter() override { return nullptr; }
  void ConnectThroughAdder(UPlug*, UPlug*) override {}
  void SuspendVoice(std::int64_t time, std::int32_t voice) override {
    VoiceList::SuspendVoice(time, voice);
  }
  void DeactivateVoice(std::int64_t time, std::int32_t voice) override {
    VoiceList::DeactivateVoice(time, voice);
  }
  // VoiceList
  void ResolveProxyPlugs() override { ++proxyResolutions; }
  std::int64_t TranslateTime(IDspStructure*, std::int64_t time) override { return time; }

  // What the voice list asked of the structure: "step:module-name" in call order.
  std::vector<std::string> steps;
  std::int32_t proxyResolutions = 0;
  bool polyphonicPath = false;
  RecordingListener listener;
  ProbeModule setter;

 protected:
  std::unique_ptr<ug_base> CloneModule(ug_base& prototype, CloneMap& map) override;
  std::unique_ptr<ug_base> CloneModuleInto(ug_base& prototype, CloneMap& map) override;
  void ConnectCloneLikeOriginal(ug_base& clone, ug_base& prototype, CloneMap& map) override;
  void ConnectCloneOutputs(ug_base& clone, ug_base& prototype, CloneMap& map) override;
  void ThrowOnPolyphonicPath(ug_base& noteSource) override;
  void MarkModulePolyphonicUpstream(ug_base& module) override;
  void PropagateModuleVoiceUpstream(ug_base& module, std::int32_t id) override;
  void InsertModuleVoiceMutes(ug_base& module) override;
  void ApplyModuleDescribedDefaults(ug_base& module) override;
  void RunModulePostSortStep(ug_base& module) override;
  IVoiceListener* ModulePatchManager(ug_base&) override { return &listener; }
  bool IsDrumTrigger(ug_base& module) override;
  void AssignDrumVoices(ug_base& drumTrigger) override;
  bool IsPatchAutomator(ug_base&) override { return false; }
  ug_base* CreateVoiceMonitor(Voice& voice, ug_base& pinOwner) override;

 private:
  void Step(const char* what, ug_base& module);

  EngineFixture& fx_;
  ProbeModule controls_;  // drives the voice-control pins
  std::vector<std::unique_ptr<ProbeModule>> recorders_;
};

// Thrown by ThrowOnPolyphonicPath when `polyphonicPath` is set.
struct PolyphonicPathFound {};

// One row of a note scenario and the voices it leaves (TestStructure::Describe).
struct NoteStep {
  std::int64_t time;
  char op;  // 'n' note on, 'o' note off, 'P' pedal down, 'p' pedal up, 'A' all notes off,
            // 'S' the voice `key` is silent (UET_SUSPEND), 'C' cut event (UET_DEACTIVATE_VOICE)
  std::int32_t key;
  std::int32_t velocity;
  std::string voices;
};
// A named note scenario: the allocation mode, the voices to build and the rows to play.
struct NoteScenario {
  const char* name;
  std::int32_t mode, polyphony, reserve;
  std::vector<NoteStep> steps;
};
// Builds a structure of the scenario's voices (BuildPolyphonic) and plays the rows with its
// allocation mode, checking the voices after each; note sources get their events after each row.
void PlayScenario(const NoteScenario& scenario);
// Names each case of a parameterised suite of scenarios after its scenario.
struct ScenarioName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};

}  // namespace quillon::test
