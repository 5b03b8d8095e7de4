// The module base's build-time operations: cloning for polyphony, the polyphony and voice marks,
// plugs from the module type and described defaults. GUI thread, while the graph is built.
#include <memory>
#include <vector>

#include "engine/module/FeedbackTrace.h"
#include "engine/module/FixedPins.h"
#include "engine/module/IDspStructure.h"
#include "engine/module/IModuleType.h"
#include "engine/module/PlugConnection.h"
#include "engine/module/ug_base.h"
#include "engine/voices/CloneMap.h"
#include "platform/text/TextCodec.h"
#include "engine/module/ModuleDescription.h"
#include "engine/module/ModuleFlags.h"
#include "engine/module/PinDescription.h"

namespace quillon {
namespace {

// State that belongs to the original's own run. A clone copies every other flag, but it has not
// been opened itself, so it must not start out marked open or suspended.
constexpr DspFlags kCloneClearedFlags = DspFlag::suspended | DspFlag::open;

// Wires are copied first: connecting may change the lists being walked.
std::vector<PlugConnection*> WiresOf(const UPlug& plug) { return plug.connections; }

}  // namespace

std::unique_ptr<ug_base> ug_base::Clone(CloneMap&) {
  std::unique_ptr<ug_base> clone(Create());
  if (clone) CopyTo(*clone);
  return clone;
}

std::unique_ptr<ug_base> ug_base::CloneInto(IDspStructure* structure, CloneMap& map) {
  std::unique_ptr<ug_base> clone = Clone(map);
  if (!clone) return nullptr;
  // CopyTo gave the clone the original's parent; this replaces it with the structure the clone
  // will live in.
  clone->SetParent(structure);
  // The wiring methods below find a destination's clone through this entry, so clones have to be
  // recorded before the modules that drive them are wired.
  map.Add(this, clone.get());
  return clone;
}

void ug_base::CopyTo(ug_base& clone) {
  // Walks to the end so the chain keeps creation order. The clone's root becomes this module, not
  // the chain's head, so call CopyTo on the first module of a chain; otherwise GetFirstClone
  // returns a later one.
  ug_base* last = this;
  while (last->nextClone_) last = last->nextClone_;
  last->nextClone_ = &clone;
  clone.cloneRoot_ = this;
  // Has to be set before CopyPlugs, which creates the plugs from the module type.
  clone.moduleInfo_ = moduleInfo_;
  clone.SetHandle(Handle());
  clone.SetSortOrder(SortOrder());
  clone.parent_ = parent_;
  clone.parameterOwner_ = parameterOwner_;
  clone.SetAudioMaster(AudioMaster());
  clone.link_ = link_;
  clone.CopyPlugs(*this);
  // Per voice stays per voice.
  clone.SetFlags(Flags().Without(kCloneClearedFlags));
  // Create gave the clone this module's class (or the base whose Create it inherits).
  clone.SetRunsDirect(RunsDirect());
}

void ug_base::SetupFromDescription(const ModuleDescription& description) {
  // Stored first so that OnDescription can already use Link.
  link_ = description.link;
  OnDescription(description);
}

void ug_base::CopyPlugs(const ug_base& prototype) {
  CreatePlugsFromModuleInfo();
  // Starts after the plugs just created: if the type gives 3 and the prototype has 5, those at
  // index 3 and 4 are copied. Indices must agree with the prototype's, because the wiring methods
  // pair plugs by index.
  for (std::size_t i = plugs_.size(); i < prototype.plugs_.size(); ++i)
    AddPlug(std::make_unique<UPlug>(this, *prototype.plugs_[i]));
  AllocateBuffers();
}

void ug_base::CreatePlugsFromModuleInfo() {
  ForEachFixedPin(*this, [this](const PinDescription& d, std::int32_t pinIndex, bool described) {
    UPlug* plug = AddPlug(std::make_unique<UPlug>(this, d));
    if (described) BindPinVariable(pinIndex, plug);
  });
}

void ug_base::ApplyDescribedDefaults() {
  for (const auto& plug : plugs_) {
    if (!plug->IsInput() || !plug->connections.empty() || plug->datatype == kDtMidi) continue;
    // Looked up by plug id, which can differ from the index. An id without a description gets an
    // empty default too.
    const PinDescription* d = moduleInfo_ ? moduleInfo_->FindPlug(plug->id) : nullptr;
    plug->SetDefault(d ? platform::Utf16ToUtf8(d->DefaultRef()) : std::string());
  }
}

IDspPatchManager* ug_base::GetPatchManager() {
  return parent_ ? parent_->GetPatchManager() : nullptr;
}

void ug_base::SetPerVoice(bool perVoice) {
  if (perVoice)
    AddFlags(DspFlag::perVoice);
  else
    ClearFlags(DspFlag::perVoice);
}

std::unique_ptr<FeedbackTrace> ug_base::FindPolyphonicPath() {
  if (Flags() & (DspFlag::polyVisited | DspFlag::polyStop)) return nullptr;
  // Set before following any wire, so a feedback loop ends when it comes back here. The mark
  // stays, so a later walk stops here as long as it is set.
  AddFlags(DspFlag::polyVisited);
  for (const auto& plug : plugs_) {
    if (!plug->IsOutput() || plug->datatype == kDtMidi) continue;
    for (PlugConnection* wire : WiresOf(*plug)) {
      ug_base& next = *wire->to->owner;
      // Tested before the input is marked, so the allocator's own input is not marked polyphonic
      // by this wire. The walk ends at the first such path and leaves the remaining outputs
      // unexplored.
      if (next.Flags() & DspFlag::polyPathEnd)
        return std::make_unique<FeedbackTrace>(FeedbackTrace::kPolyphonicPath, wire);
      wire->to->flags |= PlugFlag::polyphonic;
      if (auto trace = next.FindPolyphonicPath()) {
        // Added while the recursion unwinds: for A to B to allocator C, the trace starts with the
        // wire B-C and then gets A-B.
        trace->connections.push_back(wire);
        return trace;
      }
    }
  }
  return nullptr;
}

void ug_base::MarkPolyphonicUpstream() {
  // Only modules that FindPolyphonicPath reached qualify, so a source outside the polyphonic path
  // stays shared by all voices. The per-voice test also ends loops, as the flag is set before the
  // drivers are visited.
  if (!(Flags() & DspFlag::polyVisited) || (Flags() & DspFlag::perVoice)) return;
  AddFlags(DspFlag::perVoice);
  for (const auto& plug : plugs_) {
    if (!plug->IsInput()) continue;
    for (PlugConnection* wire : WiresOf(*plug)) wire->from->owner->MarkPolyphonicUpstream();
  }
}

namespace {
// Takes the voice id; false when the spread stops at this module.
bool TakeVoice(ug_base& m, std::int32_t id) {
  const std::int32_t held = m.VoiceId();
  if (held == 0 || held == id || (m.Flags() & DspFlag::polyStop)) return false;
  // An unassigned module (-1) offered voice 3 holds 3; offered 5 later, it drops to 0 and the
  // spread goes on, so modules behind it that hold 3 become 0 as well. From then on it refuses
  // every id, which ends loops.
  m.SetVoiceId(held > 0 ? 0 : id);
  return true;
}
}  // namespace

void ug_base::PropagateVoiceDownstream(std::int32_t voiceId) {
  if (!TakeVoice(*this, voiceId)) return;
  for (const auto& plug : plugs_) {
    if (!plug->IsOutput()) continue;
    for (PlugConnection* wire : WiresOf(*plug)) {
      ug_base& next = *wire->to->owner;
      // The downstream spread stays inside this structure, but it does follow MIDI wires; the
      // upstream one does the reverse on both counts.
      if (next.Parent() == parent_) next.PropagateVoiceDownstream(voiceId);
    }
  }
}

void ug_base::PropagateVoiceUpstream(std::int32_t voiceId) {
  if (!TakeVoice(*this, voiceId)) return;
  for (const auto& plug : plugs_) {
    if (!plug->IsInput()) continue;
    for (PlugConnection* wire : WiresOf(*plug))
      if (wire->from->datatype != kDtMidi) wire->from->owner->PropagateVoiceUpstream(voiceId);
  }
}

void ug_base::ConnectLikeOriginal(ug_base& prototype, CloneMap& map) {
  for (const auto& plug : prototype.plugs_) {
    UPlug* mine = Plug(plug->index);
    if (!mine) continue;
    const std::vector<PlugConnection*> wires = WiresOf(*plug);
    for (auto it = wires.rbegin(); it != wires.rend(); ++it) {
      PlugConnection* wire = *it;
      // A plug's list holds its wires whichever end it is, so this comparison tells outgoing wires
      // from incoming ones.
      if (wire->from == plug.get()) {
        ug_base* to = map.Lookup(wire->to->owner);
        if (UPlug* target = to ? to->Plug(wire->to->index) : nullptr) Connect(mine, target);
      } else if (!(wire->from->owner->Flags() & DspFlag::perVoice)) {
        // An incoming wire from a per-voice module is left out here: that module's clone makes it
        // as an outgoing wire. Making it from both ends would put a second wire into the input,
        // and so a summing adder.
        Connect(wire->from, mine);
      }
    }
  }
}

// Pairs plugs by index across two different modules, so this one needs its outputs at the same
// indices as `otherPrototype`; an index it lacks is skipped. Inputs are left alone.
void ug_base::ConnectClonedOutputs(ug_base& otherPrototype, CloneMap& map) {
  for (const auto& plug : otherPrototype.plugs_) {
    if (!plug->IsOutput()) continue;
    UPlug* mine = Plug(plug->index);
    if (!mine) continue;
    for (PlugConnection* wire : WiresOf(*plug)) {
      ug_base* to = map.Lookup(wire->to->owner);
      if (UPlug* target = to ? to->Plug(wire->to->index) : nullptr) Connect(mine, target);
    }
  }
}

}  // namespace quillon
