/*
 * A structure inside the DSP graph: it holds modules in voices, makes its own service modules on
 * demand, and passes on whatever concerns its contents. Many lookups climb through Outer, so a
 * nested structure without its own registry or patch manager uses the nearest enclosing one.
 * CreateModule adopts a module before setting it up, since setup reads the parent. Opening tells
 * the MIDI channel first, then opens the voices, then builds the host parameter index.
 */
#include "engine/container/ug_container.h"

#include "engine/master/IQnAudioMaster.h"
#include "engine/container/ModuleSetup.h"
#include "engine/container/ServiceModules.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/QueMessages.h"
#include "engine/module/DspFactory.h"
#include "engine/module/IModuleType.h"
#include "engine/module/ModuleTypes.h"

namespace quillon {
namespace {

constexpr std::u16string_view kParameterSetterId = u"QN Patch Parameter Setter";
constexpr std::u16string_view kParameterWatcherId = u"QN Patch Parameter Watcher";
constexpr std::u16string_view kDefaultSetterId = u"QN Default Setter";
constexpr std::u16string_view kPatchAutomatorId = u"QN Patch Automator";
constexpr std::u16string_view kMidiAutomatorOutputId = u"MIDI Automator Output";

// The patch automator's MIDI output and its link to the parameter setter.
constexpr std::int32_t kAutomatorMidiOut = 2;
constexpr std::int32_t kAutomatorSetterOut = 3;

}  // namespace

QUILLON_REGISTER_DSP_FACTORY(u"Container", ug_container);

// The structure has no samples of its own to compute; its modules do the work.
ug_container::ug_container() { SetProcessFunction(&ug_base::SleepProcess); }

// Members go first (the patch manager), then the module base, then the voices with their modules.
ug_container::~ug_container() = default;

ug_container* ug_container::Outer() const { return dynamic_cast<ug_container*>(Parent()); }

ug_container& ug_container::Top() {
  ug_container* top = this;
  while (ug_container* outer = top->Outer()) top = outer;
  return *top;
}

// The nearest registry set on this structure or one around it wins; the process-wide one is the
// last resort.
IModuleTypes* ug_container::Registry() {
  if (registry_) return registry_;
  if (ug_container* outer = Outer()) return outer->Registry();
  return ProcessModuleTypes();
}

IModuleType* ug_container::FindModuleType(std::u16string_view id) {
  IModuleTypes* types = Registry();
  return types ? types->FindModuleType(id) : nullptr;
}

// The module joins the voice added last; the other overload names the voice.
ug_base* ug_container::AdoptModule(std::unique_ptr<ug_base> module) {
  module->SetParent(this);
  return AddModuleToLastVoice(std::move(module));
}

ug_base* ug_container::AdoptModule(std::unique_ptr<ug_base> module, Voice& voice) {
  module->SetParent(this);
  return voice.AddModule(std::move(module));
}

// Null when the id is unknown or its type makes no DSP object. The result belongs to a voice, so
// callers hold a plain pointer.
ug_base* ug_container::CreateModule(std::u16string_view id) {
  IModuleType* type = FindModuleType(id);
  std::unique_ptr<ug_base> made(type ? type->CreateDspObject() : nullptr);
  if (!made) return nullptr;
  ug_base* module = AdoptModule(std::move(made));
  SetupFromModuleInfo(*module, *type);
  return module;
}

// The module is made on first request and kept in the slot. A failed creation leaves the slot
// null, so the next request tries again.
ug_base* ug_container::ServiceModule(ug_base*& slot, std::u16string_view id) {
  if (!slot) slot = CreateModule(id);
  return slot;
}

ug_base* ug_container::GetParameterSetter() {
  return ServiceModule(parameterSetter_, kParameterSetterId);
}
ug_base* ug_container::GetParameterWatcher() {
  return ServiceModule(parameterWatcher_, kParameterWatcherId);
}
ug_base* ug_container::GetDefaultSetter() {
  return ServiceModule(defaultSetter_, kDefaultSetterId);
}

// An automator already present in voice 0 is reused, otherwise one is made. Its MIDI output
// companion and the link to the parameter setter are added in either case.
void ug_container::CreatePatchAutomator() {
  ug_base* automator = GetVoice(0).FindPatchAutomator();
  if (!automator) {
    automator = CreateModule(kPatchAutomatorId);
    if (!automator) return;
    // Replaces the parameter owner that setup copied from this structure, making the structure
    // itself the owner.
    automator->SetParameterOwner(this);
  }
  patchAutomator_ = automator;
  if (ug_base* output = CreateModule(kMidiAutomatorOutputId)) {
    output->SetParameterOwner(this);
    if (auto* companion = dynamic_cast<IMidiAutomatorOutput*>(output))
      companion->SetPatchAutomator(automator);
    if (UPlug* midi = automator->Plug(kAutomatorMidiOut))
      midi->proxy = output->Plug(kAutomatorMidiOut);
    midiAutomatorOutput_ = output;
  }
  // This request creates the setter if nothing has asked for it yet.
  ug_base* setter = GetParameterSetter();
  UPlug* drive = automator->Plug(kAutomatorSetterOut);
  if (setter && drive && setter->Plug(0)) automator->Connect(drive, setter->Plug(0));
}

void ug_container::SetPatchManager(std::unique_ptr<IDspPatchManager> manager) {
  patchManager_ = std::move(manager);
}

IDspPatchManager* ug_container::GetPatchManager() {
  if (patchManager_) return patchManager_.get();
  ug_container* outer = Outer();
  return outer ? outer->GetPatchManager() : nullptr;
}

// Finds a source for a host control and returns false when no structure up the chain has one.
// Voice controls climb to the first structure that owns voices, or to the outermost, which adds a
// pin for them. Other controls go to the nearest patch manager that has a parameter bound to them.
// The gate counts as a voice control only where a note source drives the voices.
bool ug_container::RouteHostControl(std::int32_t hostControl, UPlug* plug) {
  const bool voiceControl = hostControl == kHcVoiceVirtualVoiceId ||
                            hostControl == kHcVoiceActive ||
                            (hostControl == kHcVoiceGate && IsNoteSourceDriven());
  ug_container* outer = Outer();
  if (voiceControl) {
    if (OwnsVoices() || !outer) {
      AddVoiceControlPin(hostControl, plug);
      return true;
    }
    // Only the gate can fail here, when an outer structure has no note source and treats it as an
    // ordinary control; the patch managers are then tried.
    if (outer->RouteHostControl(hostControl, plug)) return true;
  }
  if (patchManager_ && patchManager_->ConnectHostControl(hostControl, plug)) return true;
  return outer && outer->RouteHostControl(hostControl, plug);
}

// Time stays as it is when the target is this structure or one enclosing it. Otherwise the walk
// ends at the outermost structure, and the time is converted only if the target runs under a
// different audio master.
std::int64_t ug_container::TranslateTime(IDspStructure* target, std::int64_t time) {
  for (ug_container* s = this; s; s = s->Outer()) {
    if (s == target) return time;
    if (!s->Outer()) {
      // A structure inside an oversampler runs on the oversampler's clock.
      auto* module = dynamic_cast<ug_base*>(target);
      // A target that is no module, or has no engine yet, counts as sharing this clock.
      IQnAudioMaster* master =
          module && module->AudioMaster() ? module->AudioMaster() : AudioMaster();
      return master == AudioMaster() ? time : master->TranslateTime(module, time);
    }
  }
  return time;
}

// The casts give null for a service module that was never made, so it is passed over.
void ug_container::TellMidiChannel(std::int32_t channel) {
  if (auto* automator = dynamic_cast<IPatchAutomator*>(patchAutomator_))
    automator->SetMidiChannel(channel);
  if (auto* output = dynamic_cast<IMidiAutomatorOutput*>(midiAutomatorOutput_))
    output->SetMidiChannel(channel);
}

std::int32_t ug_container::Open() {
  AudioMaster()->ActivateModule(this);
  if (patchAutomator_) {
    // The channel comes from the parameter owner's patch manager, which need not be this
    // structure's own.
    auto* owner = dynamic_cast<ug_container*>(ParameterOwner());
    IDspPatchManager* manager = owner ? owner->GetPatchManager() : nullptr;
    if (manager) TellMidiChannel(manager->GetMidiChannel());
  }
  AddFlags(DspFlag::open);
  // A structure that is itself per voice passes false here.
  OpenVoices(AudioMaster(), !(Flags() & DspFlag::perVoice));
  if (patchManager_) patchManager_->BuildHostParameterIndex();
  return 0;
}

void ug_container::Close() {
  CloseVoices();
  ug_base::Close();
}

// A program change is reported on behalf of the parameter owner; other events take the base
// module's path.
void ug_container::HandleEvent(TimedEvent* event) {
  if (event->type == UET_PROG_CHANGE)
    SendProgramChange(ParameterOwner());
  else
    ug_base::HandleEvent(event);
}

void ug_container::HandleGuiMessage(std::int32_t id, my_input_stream& stream) {
  if (id == kMsgSetProgram) {
    // Without a patch manager of its own the structure drops the message rather than passing it
    // outward.
    if (patchManager_) patchManager_->OnQueMessage(id, stream);
  } else if (id == kMsgSetChannel) {
    std::int32_t channel = 0;
    // A message that cannot be read leaves the channel unchanged.
    if (ReadMidiChannelMessage(stream, channel)) TellMidiChannel(channel);
  } else {
    ug_base::HandleGuiMessage(id, stream);
  }
}

// Adds the demand of every module in every voice, and nested structures do the same for theirs.
void ug_container::CountEventDemand(EventDemand& demand) const {
  ug_base::CountEventDemand(demand);
  for (const auto& voice : Voices())
    for (const auto& module : voice->modules) module->CountEventDemand(demand);
}

// The id goes to the structure itself and then down to the modules of all its voices.
void ug_container::AssignVoice(std::int32_t voiceId) {
  ug_base::AssignVoice(voiceId);
  for (const auto& voice : Voices()) voice->AssignVoiceToModules(voiceId);
}

// The qualified call reaches the voice list's version; an unqualified one would call this method
// again without end.
void ug_container::SuspendVoice(std::int64_t time, std::int32_t voice) {
  VoiceList::SuspendVoice(time, voice);
}

void ug_container::DeactivateVoice(std::int64_t time, std::int32_t voice) {
  VoiceList::DeactivateVoice(time, voice);
}

}  // namespace quillon
