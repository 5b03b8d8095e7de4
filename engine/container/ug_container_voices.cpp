// The structure's part of the voices: cloning, polyphony marks, the voice monitor and the note
// source families, done for the voice list by the module base's operations. GUI thread, while the
// graph is built.
#include <memory>

#include "engine/module/FeedbackTrace.h"
#include "engine/container/ServiceModules.h"
#include "engine/container/ug_container.h"
#include "engine/module/IModuleType.h"

namespace quillon {
namespace {
constexpr std::u16string_view kVoiceMonitorId = u"VoiceMonitor";
}  // namespace

// Works in two passes: first the modules of voice 0 are cloned, which the map records, then the
// boundary pins are paired. The pairing looks up the clone of each inner partner's owner in the
// map and would find nothing if it ran first.
std::unique_ptr<ug_base> ug_container::CloneInto(IDspStructure* structure, CloneMap& map) {
  std::unique_ptr<ug_base> made = ug_base::CloneInto(structure, map);
  auto* clone = dynamic_cast<ug_container*>(made.get());
  // A clone that is not a structure has no voices to fill and goes back as made.
  if (!clone) return made;
  clone->GetVoice(0).CloneAllModules(GetVoice(0), map);
  for (const auto& pin : Plugs()) {
    UPlug* partner = pin->partner;
    // Clone and original have matching pins at the same index, outside and inside.
    UPlug* mine = clone->Plug(pin->index);
    ug_base* partnerClone = partner ? map.Find(partner->owner) : nullptr;
    UPlug* theirs = partnerClone ? partnerClone->Plug(partner->index) : nullptr;
    if (!mine || !theirs) continue;
    // Both directions are set, since either pin may be asked for its partner.
    mine->partner = theirs;
    theirs->partner = mine;
  }
  return made;
}

void ug_container::ConnectLikeOriginal(ug_base& prototype, CloneMap& map) {
  ug_base::ConnectLikeOriginal(prototype, map);
  // The base has wired the structure's own pins; the modules inside its voices follow.
  if (auto* original = dynamic_cast<ug_container*>(&prototype))
    ConnectVoicesLikeOriginal(*original, map);
}

std::unique_ptr<ug_base> ug_container::CloneModule(ug_base& prototype, CloneMap& map) {
  return prototype.Clone(map);
}

std::unique_ptr<ug_base> ug_container::CloneModuleInto(ug_base& prototype, CloneMap& map) {
  return prototype.CloneInto(this, map);
}

void ug_container::ConnectCloneLikeOriginal(ug_base& clone, ug_base& prototype, CloneMap& map) {
  clone.ConnectLikeOriginal(prototype, map);
}

void ug_container::ConnectCloneOutputs(ug_base& clone, ug_base& prototype, CloneMap& map) {
  clone.ConnectClonedOutputs(prototype, map);
}

void ug_container::ThrowOnPolyphonicPath(ug_base& noteSource) {
  // Throws a copy, so the trace owned by the pointer can be freed while the stack unwinds.
  if (std::unique_ptr<FeedbackTrace> trace = noteSource.FindPolyphonicPath()) throw *trace;
}

void ug_container::MarkModulePolyphonicUpstream(ug_base& module) {
  module.MarkPolyphonicUpstream();
}

void ug_container::PropagateModuleVoiceUpstream(ug_base& module, std::int32_t id) {
  module.PropagateVoiceUpstream(id);
}

void ug_container::ApplyModuleDescribedDefaults(ug_base& module) {
  module.ApplyDescribedDefaults();
}

IVoiceListener* ug_container::ModulePatchManager(ug_base& module) {
  return module.GetPatchManager();
}

bool ug_container::IsDrumTrigger(ug_base& module) {
  // Told by interface and not by type id, so a module of another id that implements it counts as
  // well.
  return dynamic_cast<IDrumTrigger*>(&module) != nullptr;
}

void ug_container::AssignDrumVoices(ug_base& drumTrigger) {
  if (auto* drums = dynamic_cast<IDrumTrigger*>(&drumTrigger)) drums->AssignDrumVoices();
}

bool ug_container::IsPatchAutomator(ug_base& module) {
  return dynamic_cast<IPatchAutomator*>(&module) != nullptr;
}

// Returns null when the registry has no such type or the type makes no object, so the caller must
// allow for a voice without a monitor.
ug_base* ug_container::CreateVoiceMonitor(Voice& voice, ug_base& pinOwner) {
  IModuleType* type = FindModuleType(kVoiceMonitorId);
  std::unique_ptr<ug_base> made(type ? type->CreateDspObject() : nullptr);
  if (!made) return nullptr;
  // Taken from the module whose pin is watched, before the plugs and buffers are made.
  made->SetAudioMaster(pinOwner.AudioMaster());
  made->CreatePlugsFromModuleInfo();
  made->AllocateBuffers();
  if (auto* monitor = dynamic_cast<IVoiceMonitor*>(made.get())) monitor->SetVoice(&voice);
  // Marks the monitor as part of the voice, so InsertVoiceMutes leaves the wires that lead to it
  // unchanged.
  made->AddFlags(DspFlag::perVoice);
  // The voice is named because the shorter AdoptModule would add the monitor to the last voice.
  return AdoptModule(std::move(made), voice);
}

}  // namespace quillon
