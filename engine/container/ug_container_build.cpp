// The structure's part of building the graph: wiring through summing adders, voice mutes,
// boundary pins and the execution sort. GUI thread, engine stopped.
#include <vector>

#include "engine/module/PlugConnection.h"
#include "engine/container/ExecutionOrder.h"
#include "engine/container/ModuleSetup.h"
#include "engine/container/ug_adder2.h"
#include "engine/container/ug_container.h"
#include "engine/container/ug_voice_mute.h"
#include "engine/module/IModuleType.h"
#include "engine/voices/VoiceTap.h"

namespace quillon {
namespace {

constexpr std::u16string_view kAdderId = u"Float Adder2";
constexpr std::u16string_view kVoiceMuteId = u"QN Voice Mute";
// The mute belongs to the voice, so InsertVoiceMutes leaves the wire into it alone, and the
// voiceMute flag keeps the pass from giving the mute's own output another mute.
constexpr DspFlags kVoiceMuteFlags = DspFlag::voiceMute | DspFlag::perVoice;
// Voice-mute pins: the signal in and out, and an input set to 1 under a note source flagged
// noteSourceSetsMuteMode.
constexpr std::int32_t kMuteIn = 0;
constexpr std::int32_t kMuteOut = 2;
constexpr std::int32_t kMuteMode = 3;

void RemoveWire(PlugConnection* wire) {
  wire->Detach();
  delete wire;
}

}  // namespace

// made owns the adder until AdoptModule takes it. The raw pointer stays good after the move,
// because only ownership changes hands.
ug_adder2* ug_container::CreateAdder(std::int32_t datatype) {
  if (datatype != kDtAudio) return nullptr;
  IModuleType* type = FindModuleType(kAdderId);
  std::unique_ptr<ug_base> made(type ? type->CreateDspObject() : nullptr);
  // An object of that id that is not a ug_adder2 is destroyed on return, and callers then wire
  // without an adder.
  auto* adder = dynamic_cast<ug_adder2*>(made.get());
  if (!adder) return nullptr;
  adder->SetAudioMaster(AudioMaster());
  adder->SetParent(this);
  adder->CreatePlugsFromModuleInfo();
  AdoptModule(std::move(made));
  adder->AllocateBuffers();
  return adder;
}

// The first wire into an input is a plain join. When B joins an input X already fed by A, the wire
// from A is removed, the adder takes B and then A, and its output (plug 0) becomes the one wire
// into X.
void ug_container::ConnectThroughAdder(UPlug* from, UPlug* to) {
  if (to->flags & PlugFlag::summingInput) {
    if (auto* adder = dynamic_cast<ug_adder2*>(to->owner)) {
      adder->AddInput(from);
      return;
    }
  }
  ug_adder2* adder = to->connections.empty() ? nullptr : CreateAdder(to->datatype);
  if (!adder) {
    PlugConnection::Join(from, to);
    return;
  }
  PlugConnection* old = to->connections.front();
  // The source is read now because RemoveWire deletes the wire that names it.
  UPlug* oldSource = old->from;
  RemoveWire(old);
  adder->AddInput(from);
  adder->AddInput(oldSource);
  to->owner->Connect(adder->Plug(0), to);
  // Set only after the adder's output is wired to the input: from here on the proxy leads wires
  // meant for the input into the adder.
  to->proxy = adder->Plug(1);
}

void ug_container::ResolveProxyPlugs() {
  ResolveSubContainerPlugs();
  PrepareVoices();
  const auto& plugs = Plugs();
  for (auto it = plugs.rbegin(); it != plugs.rend(); ++it) {
    UPlug& pin = **it;
    // A pin without a partner, or whose partner has no wires, stays as it is.
    if (!pin.partner || pin.partner->connections.empty()) continue;
    if (pin.IsOutput())
      pin.DisconnectAll();
    else
      pin.partner->DisconnectAll();
  }
}

std::int32_t ug_container::SortModules() {
  std::vector<ug_base*> modules;
  CollectAllModules(modules);
  // The qualified name is needed: inside the member, a plain SortModules would find the member
  // itself, which takes no arguments.
  return quillon::SortModules(modules);
}

// The order matters: boundary pins go first so that ranking sees the direct wires, and the voices
// are sorted last so that those cloned in the post-sort step are put in order too.
void ug_container::BuildAndSort() {
  ResolveProxyPlugs();
  SortModules();
  PostSortStep();
  SortVoiceModules();
}

void ug_container::PostSortStep() {
  for (const auto& voice : Voices()) voice->RunPostSortSteps();
  // Stays outside the loop, which walks the list of voices that this call extends.
  CreateVoices();
}

ug_base* ug_container::CreateVoiceMute() {
  // A project's own library of the id takes the place of the engine's mute.
  IModuleType* type = FindModuleType(kVoiceMuteId);
  std::unique_ptr<ug_base> made(type ? type->CreateDspObject() : nullptr);
  if (!made) {
    // Also reached when a registered type makes no object. Clearing the type sends the engine's
    // own mute to the set-up from its pin list below.
    type = nullptr;
    made = std::make_unique<ug_voice_mute>();
    made->AllowDirectRun<ug_voice_mute>();
  }
  made->AddFlags(kVoiceMuteFlags);
  ug_base* mute = AdoptModule(std::move(made));
  if (type)
    SetupFromModuleInfo(*mute, *type);
  else
    SetupFromPinList(*mute);
  const ug_base* source = GetVoice(0).noteSource;
  if (source && (source->Flags() & DspFlag::noteSourceSetsMuteMode))
    if (UPlug* mode = mute->Plug(kMuteMode)) mode->SetDefault("1");
  return mute;
}

// Only per-voice modules have outputs to cut off, and MIDI outputs are left as wired. Each wire
// that leaves the voice is replaced on its own, so an output with two outside destinations gets
// two mutes.
void ug_container::InsertVoiceMutes(ug_base& module) {
  if (!(module.Flags() & DspFlag::perVoice) || (module.Flags() & DspFlag::voiceMute)) return;
  auto* structure = dynamic_cast<ug_container*>(module.Parent());
  if (!structure) structure = this;
  for (const auto& plug : module.Plugs()) {
    if (!plug->IsOutput() || plug->datatype == kDtMidi) continue;
    // A copy, because removing and making wires changes the plug's own list during the loop.
    const std::vector<PlugConnection*> wires = plug->connections;
    for (auto it = wires.rbegin(); it != wires.rend(); ++it) {
      const ug_base& destination = *(*it)->to->owner;
      if (destination.Flags() & DspFlag::perVoice) continue;
      // Asked before the wire goes: a watcher is told by where its outputs lead.
      const bool tap = IsVoiceTap(destination);
      UPlug* input = (*it)->to;
      RemoveWire(*it);
      UPlug* signal = plug.get();
      // A voice tap gets the signal without a mute, and an adder made for it carries noVoiceMutes
      // on.
      if (!tap) signal = structure->ThroughVoiceMute(signal);
      structure->JoinVoices(signal, input, tap ? DspFlags(DspFlag::noVoiceMutes) : DspFlags());
    }
  }
}

UPlug* ug_container::ThroughVoiceMute(UPlug* signal) {
  ug_base* mute = CreateVoiceMute();
  UPlug* in = mute ? mute->Plug(kMuteIn) : nullptr;
  UPlug* out = mute ? mute->Plug(kMuteOut) : nullptr;
  // Without both signal pins the voice's signal goes on unmuted, so the path is never broken here.
  if (!in || !out) return signal;
  Connect(signal, in);
  return out;
}

void ug_container::JoinVoices(UPlug* signal, UPlug* input, DspFlags noVoiceMutes) {
  if (input->flags & PlugFlag::summingInput) {
    // Cleared so that the wire lands on this input itself and not on the one a proxy names.
    input->proxy = nullptr;
    Connect(signal, input);
    input->owner->AddFlags(DspFlag::polyStop);
    return;
  }
  ug_adder2* adder = CreateAdder(input->datatype);
  if (!adder) {
    Connect(signal, input);
    return;
  }
  Connect(signal, adder->Plug(1));
  input->proxy = nullptr;
  Connect(adder->Plug(0), input);
  // The signals of further voices reach the same adder through this proxy, so it is set once the
  // adder's output is in place.
  input->proxy = adder->Plug(1);
  adder->AddFlags(noVoiceMutes | DspFlag::polyStop);
}

}  // namespace quillon
