#pragma once
// Base of every DSP module. Adds to EventProcessor the module's pins, its module type and
// parent structure, the current process function (a member-function pointer switched at
// run time: the module's own, or the static-output chain that ends in sleep), the clone chain of
// polyphony and the per-voice id.
//
// Threads: construction, setup, wiring and Open on the GUI thread while the engine is stopped;
// processing, events and GUI messages on the audio thread.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/events/EventProcessor.h"
#include "engine/module/ModuleLink.h"
#include "engine/module/PinList.h"
#include "engine/module/UPlug.h"

namespace quillon {

class CloneMap;
class FeedbackTrace;
class IDspPatchManager;
class IDspStructure;
class IModuleType;
class LookupTable;
class SharedTable;
class my_input_stream;
struct ModuleDescription;

class ug_base : public EventProcessor {
 public:
  using ProcessFunction = void (ug_base::*)(std::int32_t offset, std::int32_t count);

  ug_base();
  ~ug_base() override;

  // A sleeping, not suspended module is woken; then HandleGuiMessage.
  void OnMessage(std::int32_t id, my_input_stream& stream) override;
  // Splits the sub-block at the queued events: new pin values of a sample are in place before any
  // event of that sample is handled; an event at the sub-block end waits for the next one.
  void Process(std::int32_t offset, std::int32_t count) override { ProcessSubBlock(offset, count); }
  // Process's work, inline for the run list's direct call.
  void ProcessSubBlock(std::int32_t offset, std::int32_t count) {
    // The usual sub-block has nothing due before its end (a timer further on is common): one
    // call, without the event loop's frame.
    const std::int64_t end = Clock() + count;
    if (pinEventsWaiting_ || (HasEvents() && EarliestEvent()->time < end)) [[unlikely]] {
      ProcessAtEvents(offset, count);
      return;
    }
    (this->*processFunction_)(offset, count);
    SetClock(end);
  }
  // Lets the run list call the process function directly when `Module`, the module's class, keeps
  // ug_base's Process (overrides none); a class that overrides it is always called through it.
  template <class Module>
  void AllowDirectRun() {
    SetRunsDirect(std::is_same_v<decltype(&Module::Process), decltype(&ug_base::Process)>);
  }
  // GUI notification code: resend the outputs marked changed.
  static constexpr std::int32_t kNotifyResendOutputs = 1;
  // kNotifyResendOutputs resends the outputs marked changed; other codes are ignored.
  void OnGuiNotify(std::int32_t code, std::int32_t value) override;
  void HandleEvent(TimedEvent* event) override;

  // A new module of the concrete class; null in the base.
  virtual ug_base* Create() { return nullptr; }
  virtual void OnProgramChange(std::int64_t time) {}
  // A MIDI program change (0..127) on `channel` (0..15) reached the module's note source.
  virtual void OnMidiProgramChange(std::int32_t channel, std::int32_t program) {}
  // Unless never suspended: out of the run list, flag suspended.
  virtual void Suspend(std::int64_t time);
  virtual void Resume();
  virtual void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) {}
  // Built-in module classes list their pins, one line each, in pin order (PinList.h).
  virtual void ListInterface(PinList& pins) {}
  // Into the run list, buffer variables bound, flag open, an open event at time 0. Returns 0.
  virtual std::int32_t Open();
  virtual void Close();
  // "noti" queues a GUI notification; other ids are ignored.
  virtual void HandleGuiMessage(std::int32_t id, my_input_stream& stream);
  virtual bool HasPolyphonicInput();
  virtual void AssignVoice(std::int32_t voiceId);
  virtual void AllocateBuffers();
  // Points a plug made from the module type's description (not from the class's own list) at the
  // member the class's pin list binds to that pin.
  virtual void BindPinVariable(std::int32_t pinIndex, UPlug* plug);
  virtual bool NoEventsPending() { return !HasEvents(); }

  // ---- Graph build: cloning, polyphony marks and pins from the module type (GUI thread, engine
  // stopped) ----
  // A new module of the class (Create) made a copy of this one (CopyTo); null without Create.
  virtual std::unique_ptr<ug_base> Clone(CloneMap& map);
  // Clone, parented by `structure` and recorded in the map.
  virtual std::unique_ptr<ug_base> CloneInto(IDspStructure* structure, CloneMap& map);
  // Marks this module visited and follows the audio and control outputs downstream, marking each
  // input reached polyphonic; a path that reaches a voice allocator (polyPathEnd) comes back as a
  // trace of kind 3, its last wire first. Modules already visited or with polyStop end the walk.
  virtual std::unique_ptr<FeedbackTrace> FindPolyphonicPath();
  // A visited module that is not yet per voice becomes per voice, and so do its drivers.
  virtual void MarkPolyphonicUpstream();
  // The voice id spreads to the modules driven in the same structure (downstream) or to the
  // drivers of non-MIDI inputs (upstream): an unassigned module takes it, one holding another
  // voice gets 0 (several voices); modules holding 0 or the id already, or with polyStop, stop it.
  virtual void PropagateVoiceDownstream(std::int32_t voiceId);
  virtual void PropagateVoiceUpstream(std::int32_t voiceId);
  // Runs after the structure's modules are sorted.
  virtual void PostSortStep() {}
  // Runs when the builder's setup of this module is done (pins and handle in place): keeps the
  // description's link (Link), which every clone then shares, and calls OnDescription.
  void SetupFromDescription(const ModuleDescription& description);
  // A module that needs more than its pins (an enum list, a link to attach to) takes it here.
  // Clones do not get this call: what they need comes from the link they share.
  virtual void OnDescription(const ModuleDescription& description) {}
  // The patch manager of the module's structure.
  virtual IDspPatchManager* GetPatchManager();
  // This clone wired like `prototype`: outgoing wires to modules shared by every voice or cloned
  // in `map` (to their clones), incoming wires from modules that are not per voice (to the same
  // source). Every wire goes through Connect.
  virtual void ConnectLikeOriginal(ug_base& prototype, CloneMap& map);
  // This clone's outputs wired like `otherPrototype`'s, to the clones of its destinations.
  virtual void ConnectClonedOutputs(ug_base& otherPrototype, CloneMap& map);

  void SetPerVoice(bool perVoice);
  // Appends `clone` to this module's clone chain and gives it this module's type,
  // handle, rank, parent, parameter owner, engine, link, plugs and flags (per voice stays per
  // voice; neither open nor suspended).
  void CopyTo(ug_base& clone);
  // The plugs of the module type, then copies of `prototype`'s further plugs; buffers allocated.
  void CopyPlugs(const ug_base& prototype);
  // The plugs of a module without document: the pins its class lists (a built-in type) or its
  // module type describes (bound by BindPinVariable), but no GUI-only, plug-made (0x40) or
  // auto-duplicating pins.
  void CreatePlugsFromModuleInfo();
  // Every unwired input that is not MIDI takes its described default (empty without a module
  // type).
  void ApplyDescribedDefaults();

  // Process functions of the base.
  void EmptyProcess(std::int32_t offset, std::int32_t count) {}
  void RunOneStaticSample(std::int32_t offset, std::int32_t count);
  void FillStaticOutputs(std::int32_t offset, std::int32_t count);
  void SleepProcess(std::int32_t offset, std::int32_t count);
  template <typename Module>
  void SetProcessFunction(void (Module::*function)(std::int32_t, std::int32_t)) {
    processFunction_ = static_cast<ProcessFunction>(function);
  }
  ProcessFunction GetProcessFunction() const { return processFunction_; }

  // Every output has become constant: one real sample, one block of copies, then sleep.
  void OutputsGoingStatic();
  void ResetStaticCountdown();
  std::int32_t StaticCountdown() const { return staticCountdown_; }
  // Takes `count` samples off the static countdown; true once it has run out.
  bool CountDownStatic(std::int32_t count) { return (staticCountdown_ -= count) < 1; }
  // Leaves the run list when no event is queued.
  void Sleep();
  // Queues the pin events the pool could not take before (at the start of a process call).
  void QueueWaitingPinEvents();
  // Shared tables claimed for filling become ready (a module that fills them after the base's Open
  // calls it again).
  void MarkFilledTablesReady();

  // Pins. AddPlug takes ownership; a plug with id -1 gets its index as id.
  UPlug* AddPlug(std::unique_ptr<UPlug> plug);
  const std::vector<std::unique_ptr<UPlug>>& Plugs() const { return plugs_; }
  UPlug* Plug(std::int32_t index) const;
  UPlug* GetPlugById(std::int32_t id) const;
  UPlug* GetPlugByName(std::u16string_view name);
  void AllocateAllPlugBuffers();
  // Ask for the memory a voice start reads beyond the module itself, a step at a time (each step
  // reads what the one before fetched), so that it arrives while other modules resume.
  void PrefetchPinList() const { __builtin_prefetch(plugs_.data()); }
  void PrefetchPins() const {
    for (const auto& plug : plugs_) __builtin_prefetch(plug.get());
  }
  void PrefetchDrivenInputs() const {
    for (const auto& plug : plugs_) __builtin_prefetch(plug->drivenInputs.data());
  }
  // Queues a value (datatype other than MIDI) or MIDI message for the pin: up to 4 bytes travel in
  // the event, more in pooled extra data (`shared`, when it is of this module's pool and holds
  // the same bytes, is used instead of a copy). A suspended module takes a value at once and keeps
  // only the pin's latest event kind, holding no event; it gets that event when it resumes.
  void QueueDataEvent(std::int64_t time, std::int32_t pin, std::int32_t datatype, const void* bytes,
                      std::int32_t size, const void* bytes2 = nullptr, std::int32_t size2 = 0,
                      const EventPool::Payload* shared = nullptr);
  // A suspended module's pin changed stream state: kept on the pin as for a value. Also where a
  // pin event finds the event pool empty: the module stays awake and queues it at its next
  // processing that finds room.
  void KeepPendingPinEvent(std::int64_t time, std::int32_t pin, std::int32_t type);
  // Adds what this module (and, for a structure, every module it holds) needs of the event pool.
  virtual void CountEventDemand(EventDemand& demand) const;
  // Sends the value of an output plug to every connected module.
  void SendPinValue(std::int64_t time, UPlug* plug);
  void ApplyPinValueEvent(const TimedEvent& event);
  // parm4 of a pin event whose value the holder has already.
  static constexpr std::int32_t kValueApplied = 1;
  void ResendChangedOutputs();
  // Wires an output to an input (following both pins' proxies). A further wire into an input that
  // has one goes through the parent structure's summing adder; MIDI inputs take any number.
  void Connect(UPlug* from, UPlug* to);

  // Messages to the GUI thread (audio thread). An "mbox" of "<module name> : " and the text,
  // given in pieces when it has several ({u"Can't open ", name}): they are written one after the
  // other into the queues, which were made before the audio started, so nothing is allocated.
  void MessageBoxToGui(std::u16string_view text, std::int32_t flags);
  void MessageBoxToGui(std::initializer_list<std::u16string_view> text, std::int32_t flags);
  void SendRefreshToGui();
  // Reads code and value and posts a UET_UI_NOTIFY at the sub-block end to this module and every
  // later clone.
  void QueueGuiNotify(my_input_stream& stream);

  // Shared tables (GUI thread, when opening).
  LookupTable* AllocateSharedFloatTable(const std::u16string& name, std::int32_t sampleRate,
                                        std::int32_t size, bool create, bool allInstances);
  LookupTable* AllocateSharedIntTable(const std::u16string& name, std::int32_t sampleRate,
                                      std::int32_t size, bool create, bool allInstances);
  // Shared bytes: 0 and the data, with needsInitialising set for the first user, who fills them
  // before ug_base::Open, which marks them ready; -1 without table (or when another user's fill
  // did not finish in time).
  std::int32_t AllocateSharedMemory(const std::u16string& name, void** data, float sampleRate,
                                    std::int32_t bytes, bool* needsInitialising, bool allInstances);
  // The shared 8-tap interpolation table "Sine-C Interpolation" (33 rows), filled on first use,
  // held by `table` (a private copy when no shared one can be had).
  const float* GetSineCTable(SharedTable& table);

  // The module type's name, or the class name without a module type; optionally "[handle]".
  std::u16string ModuleName(bool withHandle = false);

  std::int32_t VoiceId() const { return voiceId_; }
  void SetVoiceId(std::int32_t id) { voiceId_ = id; }
  IDspStructure* Parent() const { return parent_; }
  void SetParent(IDspStructure* parent) { parent_ = parent; }
  IDspStructure* ParameterOwner() const { return parameterOwner_; }
  void SetParameterOwner(IDspStructure* owner) { parameterOwner_ = owner; }
  ug_base* GetFirstClone() const { return cloneRoot_; }
  void SetCloneRoot(ug_base* root) { cloneRoot_ = root; }
  ug_base* NextClone() const { return nextClone_; }
  void SetNextClone(ug_base* clone) { nextClone_ = clone; }
  IModuleType* ModuleInfo() const { return moduleInfo_; }
  void SetModuleInfo(IModuleType* info) {
    moduleInfo_ = info;
    openName_.clear();  // the next Open names the module after its new type
  }
  // The link the document shared (ModuleDescription::link) as the type this module expects; null
  // when there is none or it is another kind. Every clone has the original's.
  template <class T>
  T* Link() const {
    return dynamic_cast<T*>(link_.get());
  }

 private:
  // Process with events or waiting pin events: the sub-block cut at each event.
  [[gnu::noinline]] void ProcessAtEvents(std::int32_t offset, std::int32_t count);
  void SetPinState(const TimedEvent& event, std::int32_t state, std::int32_t after);
  // Writes a value of the pin's datatype into its holder; up to 4 bytes come as a padded word.
  void ApplyPinValue(UPlug& plug, const void* payload, std::int32_t size);
  void QueuePendingPinEvents();
  bool InStaticChain() const;

  // What every sub-block reads comes first, next to the event list and clock of the base.
  ProcessFunction processFunction_ = &ug_base::EmptyProcess;
  bool pinEventsWaiting_ = false;  // a pin keeps an event the pool could not give yet
  std::int32_t staticCountdown_ = 0;
  std::int32_t voiceId_ = -1;
  std::vector<std::unique_ptr<UPlug>> plugs_;
  IDspStructure* parent_ = nullptr;
  IDspStructure* parameterOwner_ = nullptr;
  ug_base* cloneRoot_;
  ug_base* nextClone_ = nullptr;
  ProcessFunction savedProcessFunction_ = &ug_base::EmptyProcess;
  IModuleType* moduleInfo_ = nullptr;
  std::vector<LookupTable*> tablesBeingFilled_;  // claimed by AllocateSharedMemory
  // ModuleName() as the chain's first Open found it, held by the first clone for the chain: what
  // the audio thread's messages start with.
  std::u16string openName_;
  std::shared_ptr<ModuleLink> link_;
};

// One sub-block of a module of a run list: without the virtual call where the module allows it.
inline void RunModule(EventProcessor* module, std::int32_t offset, std::int32_t count) {
  if (module->RunsDirect()) {
    static_cast<ug_base*>(module)->ProcessSubBlock(offset, count);
  } else {
    module->Process(offset, count);
  }
}

}  // namespace quillon
