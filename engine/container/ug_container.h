#pragma once
// The DSP twin of a structure ("Container"): a module that holds the structure's modules, grouped
// into voices by its voice list (its first base), owns the structure's DSP patch manager and
// makes on demand the service modules the engine needs inside every structure (parameter setter,
// parameter watcher, default setter; the patch automator with its MIDI output for a structure with
// a patch manager of its own). It wires its modules (summing adders where several wires meet an
// audio input), takes its boundary pins out of the signal path, sorts every module into execution
// order and opens its voices. The container itself never processes audio: it sleeps and wakes
// only for its own events and messages.
//
// Service modules, adders and voice mutes are made through the module registry: the process's
// registry unless one is set on this structure or an enclosing one (tests).
//
// Threads: building, wiring, sorting and Open on the GUI thread while the engine is stopped;
// HandleEvent and HandleGuiMessage on the audio thread.

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/module/IDspPatchManager.h"
#include "engine/module/IDspStructure.h"
#include "engine/module/ug_base.h"
#include "engine/voices/VoiceList.h"

namespace quillon {

class IModuleType;
class IModuleTypes;
class ug_adder2;

class ug_container : public VoiceList, public ug_base, public IDspStructure {
 public:
  ug_container();
  ~ug_container() override;

  ug_base* Create() override { return new ug_container; }
  // Program changes go to the modules whose parameters this structure's owner keeps.
  void HandleEvent(TimedEvent* event) override;
  // Into the run list, the MIDI channel to the patch automator pair, the voices opened, the
  // host-parameter index of an own patch manager built.
  std::int32_t Open() override;
  void Close() override;
  // "noti" as any module; "setp" to the patch manager; "setc" (int32 channel) to the patch
  // automator and its MIDI output.
  void HandleGuiMessage(std::int32_t id, my_input_stream& stream) override;
  // The container and every module of every voice take the voice.
  void AssignVoice(std::int32_t voiceId) override;
  // Each voice's post-sort steps, then the further voices cloned from voice 0.
  void PostSortStep() override;
  // The clone of a whole structure: its first voice clones every module of this one's first voice
  // and its boundary pins are paired with the clones of their inner partners.
  std::unique_ptr<ug_base> CloneInto(IDspStructure* structure, CloneMap& map) override;
  void ConnectLikeOriginal(ug_base& prototype, CloneMap& map) override;

  // ---- Service modules (made on first use; null when the registry lacks the type) ----
  ug_base* GetParameterSetter() override;
  ug_base* ExistingParameterSetter() override { return parameterSetter_; }
  void CountEventDemand(EventDemand& demand) const override;
  ug_base* GetParameterWatcher();
  ug_base* GetDefaultSetter() override;
  // Finds or makes the "QN Patch Automator" of the first voice and makes its "MIDI Automator
  // Output"; wires to the automator's MIDI output land on the companion, and the automator
  // drives the parameter setter.
  void CreatePatchAutomator();
  ug_base* PatchAutomator() const { return patchAutomator_; }
  ug_base* MidiAutomatorOutput() const { return midiAutomatorOutput_; }
  // A summing adder ("Float Adder2") for audio, adopted with its plugs and buffers; null for
  // other datatypes and when the registry lacks the type.
  ug_adder2* CreateAdder(std::int32_t datatype);
  // Parents the module and adds it to the last voice (or to `voice`).
  ug_base* AdoptModule(std::unique_ptr<ug_base> module);
  ug_base* AdoptModule(std::unique_ptr<ug_base> module, Voice& voice);
  // Makes a module of the type `id`, adopts it and sets it up from its type; null when the
  // registry cannot make it.
  ug_base* CreateModule(std::u16string_view id);

  void SetPatchManager(std::unique_ptr<IDspPatchManager> manager);
  bool HasPatchManager() const { return patchManager_ != nullptr; }
  // The own patch manager, else the enclosing structure's; null at the top without one.
  IDspPatchManager* GetPatchManager() override;

  // Hands a pin fed by a host control to whoever supplies that control: the voice-control pins
  // (Active, VirtualVoiceId, and Gate when the voices are driven by a MIDI note source) to the
  // nearest structure outwards that owns its voices, or the top; otherwise the own patch
  // manager, else the enclosing structures. False when nobody takes it.
  bool RouteHostControl(std::int32_t hostControl, UPlug* plug);
  std::int64_t TranslateTime(IDspStructure* target, std::int64_t time) override;

  // ---- Building the graph ----
  // Joins a further wire into an input: a summing input's adder takes another input; an audio
  // input gets a summing adder holding the new source, then the old one, and every later wire
  // joins it. Other datatypes (which the editor never wires twice) take the wire side by side.
  void ConnectThroughAdder(UPlug* from, UPlug* to) override;
  // Nested structures first, then this structure's voices are prepared; then its boundary pins
  // leave the signal path: outer sources drive inner destinations directly and back.
  void ResolveProxyPlugs() override;
  // Ranks every module, nested ones included. Throws the FeedbackTrace of a loop; returns the
  // highest rank.
  std::int32_t SortModules();
  // ResolveProxyPlugs, SortModules, the post-sort step and each voice's modules in rank order.
  void BuildAndSort();
  // Routes the per-voice outputs of `module` that reach modules outside the voice through a
  // voice mute into a summing adder.
  void InsertVoiceMutes(ug_base& module);

  // The module types for this structure and the ones inside it: the outer structure's, else the
  // process's (ModuleTypes.h); null when no registry is linked.
  void UseModuleRegistry(IModuleTypes* registry) { registry_ = registry; }
  IModuleTypes* Registry();
  // The type of that id in Registry(); null when there is none.
  IModuleType* FindModuleType(std::u16string_view id);

  // IDspStructure: the voice-end events of this structure's voices.
  void SuspendVoice(std::int64_t time, std::int32_t voice) override;
  void DeactivateVoice(std::int64_t time, std::int32_t voice) override;

 protected:
  // The voice list's steps, done by the module base's operations.
  std::unique_ptr<ug_base> CloneModule(ug_base& prototype, CloneMap& map) override;
  std::unique_ptr<ug_base> CloneModuleInto(ug_base& prototype, CloneMap& map) override;
  void ConnectCloneLikeOriginal(ug_base& clone, ug_base& prototype, CloneMap& map) override;
  void ConnectCloneOutputs(ug_base& clone, ug_base& prototype, CloneMap& map) override;
  // Throws the FeedbackTrace (kind 3) of a polyphonic path from the note source.
  void ThrowOnPolyphonicPath(ug_base& noteSource) override;
  void MarkModulePolyphonicUpstream(ug_base& module) override;
  void PropagateModuleVoiceUpstream(ug_base& module, std::int32_t id) override;
  void InsertModuleVoiceMutes(ug_base& module) override { InsertVoiceMutes(module); }
  void ApplyModuleDescribedDefaults(ug_base& module) override;
  void RunModulePostSortStep(ug_base& module) override { module.PostSortStep(); }
  IVoiceListener* ModulePatchManager(ug_base& module) override;
  bool IsDrumTrigger(ug_base& module) override;
  void AssignDrumVoices(ug_base& drumTrigger) override;
  bool IsPatchAutomator(ug_base& module) override;
  ug_base* CreateVoiceMonitor(Voice& voice, ug_base& pinOwner) override;

 private:
  ug_container* Outer() const;
  ug_container& Top();
  ug_base* ServiceModule(ug_base*& slot, std::u16string_view id);
  // A "QN Voice Mute" adopted and set up in this structure: the registered type of that id (a
  // project's module library) when there is one, else the engine's own.
  ug_base* CreateVoiceMute();
  // The output of the voice mute made for `signal`, or `signal` itself without one.
  UPlug* ThroughVoiceMute(UPlug* signal);
  // One voice's signal into an input outside the voice: an adder's input takes it directly,
  // any other input through a summing adder made for it (noVoiceMutes of the destination copied).
  void JoinVoices(UPlug* signal, UPlug* input, DspFlags noVoiceMutes);
  void TellMidiChannel(std::int32_t channel);

  ug_base* patchAutomator_ = nullptr;
  ug_base* midiAutomatorOutput_ = nullptr;
  std::unique_ptr<IDspPatchManager> patchManager_;
  ug_base* parameterSetter_ = nullptr;
  ug_base* parameterWatcher_ = nullptr;
  ug_base* defaultSetter_ = nullptr;
  IModuleTypes* registry_ = nullptr;
};

}  // namespace quillon
