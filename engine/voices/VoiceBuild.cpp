// The per-voice steps of building the graph: adopting, cloning, sorting, polyphony set-up, voice
// monitors, opening and closing. While the engine is built (GUI thread).
#include <algorithm>
#include <functional>
#include <utility>

#include "engine/module/IDspStructure.h"
#include "engine/master/IQnAudioMaster.h"
#include "engine/module/PlugConnection.h"
#include "engine/module/ug_base.h"
#include "engine/voices/CloneMap.h"
#include "engine/voices/Voice.h"
#include "engine/voices/VoiceList.h"
#include "engine/voices/VoiceTap.h"

namespace quillon {
namespace {

bool IsPerVoice(const ug_base& m) { return m.Flags().Has(DspFlag::perVoice); }

bool HasWiredAudioOutput(const ug_base& m) {
  return std::any_of(m.Plugs().begin(), m.Plugs().end(), [](const auto& p) {
    return p->IsOutput() && p->datatype == kDtAudio && !p->connections.empty();
  });
}

bool IsWiredTo(const UPlug& from, const UPlug* to) {
  return std::any_of(from.connections.begin(), from.connections.end(),
                     [to](const PlugConnection* c) { return c->to == to; });
}

// Steps that may add modules to the voice they walk (adders, mutes, setters) visit only the
// modules that were there when they started.
template <typename Step>
void ForEachModule(std::vector<std::unique_ptr<ug_base>>& modules, Step step) {
  // The count is fixed first and the walk goes by index, not by iterator, because a step that adds
  // a module may make the vector reallocate. A step must not remove modules, or the index could
  // run past the end.
  const std::size_t n = modules.size();
  for (std::size_t i = 0; i < n; ++i) step(*modules[i]);
}

}  // namespace

// Takes ownership of the module and returns a plain pointer to it. The pointer stays valid while
// the voice owns the module, even when the vector grows, because the module itself lives on the
// heap.
ug_base* Voice::AddModule(std::unique_ptr<ug_base> module) {
  ug_base* m = module.get();
  modules.push_back(std::move(module));
  // The order of the tests matters: only a module flagged polyPathEnd is offered as the note
  // source, and the offer is made whether or not there is an audio master to show the message
  // through.
  if ((m->Flags() & DspFlag::polyPathEnd) && SetNoteSourceIfNone(m) && m->AudioMaster())
    m->MessageBoxToGui(kSeveralNoteSourcesWarning, 0);
  return m;
}

// Hands the module to the caller, or returns null when this voice does not own it. The note source
// is cleared if it is the module that leaves, so the voice keeps no pointer to a module it no
// longer owns.
std::unique_ptr<ug_base> Voice::RemoveModule(ug_base* module) {
  const auto it = std::find_if(modules.begin(), modules.end(),
                               [module](const auto& m) { return m.get() == module; });
  if (it == modules.end()) return nullptr;
  // The module is moved out before the erase, which then removes only an empty slot. Erasing first
  // would destroy the module.
  std::unique_ptr<ug_base> owned = std::move(*it);
  modules.erase(it);
  if (noteSource == module) noteSource = nullptr;
  return owned;
}

void Voice::RunPostSortSteps() {
  ForEachModule(modules, [this](ug_base& m) { list_.RunModulePostSortStep(m); });
}

// Works in two passes: every clone is made before any output is connected, because an output may
// lead to a module later in the list. CloneModuleInto records the clone in the map itself, so
// nothing is added to the map here. A prototype that gives no clone is left out of both passes.
void Voice::CloneAllModules(Voice& source, CloneMap& map) {
  std::vector<std::pair<ug_base*, ug_base*>> made;
  ForEachModule(source.modules, [&](ug_base& prototype) {
    if (auto clone = list_.CloneModuleInto(prototype, map))
      made.emplace_back(&prototype, AddModule(std::move(clone)));
  });
  // In module order (the order the document adopted them), never by address: two loads of one
  // project then wire their clones, and sum their adder inputs, alike.
  for (const auto& [prototype, clone] : made) list_.ConnectCloneOutputs(*clone, *prototype, map);
}

// Copies only the per-voice modules; the others are not duplicated. CloneModule does not record
// its clone, so the map entry is made here, and ConnectClones later relies on it to find the
// clone.
void Voice::CloneVoiceModules(Voice& source, CloneMap& map) {
  ForEachModule(source.modules, [&](ug_base& prototype) {
    if (!IsPerVoice(prototype)) return;
    if (auto clone = list_.CloneModule(prototype, map))
      map.Add(&prototype, AddModule(std::move(clone)));
  });
}

void Voice::ConnectClones(Voice& source, CloneMap& map) {
  ForEachModule(source.modules, [&](ug_base& prototype) {
    if (!IsPerVoice(prototype)) return;
    if (ug_base* clone = map.Find(&prototype))
      list_.ConnectCloneLikeOriginal(*clone, prototype, map);
  });
}

// The map lives for this one voice only, so each call pairs the prototypes with this voice's
// clones and never with those of a voice made earlier.
void Voice::CloneFrom(Voice& source) {
  CloneMap map;
  CloneVoiceModules(source, map);
  ConnectClones(source, map);
}

// Puts higher sort orders first, so orders 5, 9, 5 become 9, 5, 5. The stable sort keeps modules
// of equal order in the sequence they had. Nested structures then sort their own voices the same
// way, down through every level.
void Voice::SortModules() {
  std::stable_sort(modules.begin(), modules.end(),
                   [](const auto& a, const auto& b) { return a->SortOrder() > b->SortOrder(); });
  for (const auto& m : modules)
    if (auto* inner = dynamic_cast<VoiceList*>(m.get())) inner->SortVoiceModules();
}

void Voice::ApplyPinDefaults() {
  ForEachModule(modules, [this](ug_base& m) { list_.ApplyModuleDescribedDefaults(m); });
}

void Voice::ResolveSubContainerPlugs() {
  ForEachModule(modules, [](ug_base& m) {
    if (auto* inner = dynamic_cast<VoiceList*>(&m)) inner->ResolveProxyPlugs();
  });
}

void Voice::InsertVoiceMutes() {
  ForEachModule(modules, [this](ug_base& m) { list_.InsertModuleVoiceMutes(m); });
}

void Voice::ResumePerVoiceModules() {
  // A voice that starts has mostly been idle long enough for its memory to leave the cache. Its
  // modules are asked for a few places ahead, their pin lists nearer, their pins nearer still and
  // the pins' driven-input lists last, so that each arrives before it is read (the block that
  // follows reads the pins and lists). Resuming reads a module's first four cache lines (links,
  // flags, clock, event list, process function).
  constexpr std::size_t kModuleAhead = 6;
  constexpr std::size_t kPinListAhead = 4;
  constexpr std::size_t kPinsAhead = 2;
  constexpr std::size_t kLines = 4;
  const std::size_t n = modules.size();
  // With 10 modules, module 9 is asked for at i = 3, its pin list at i = 5, its pins at i = 7 and
  // its driven inputs at i = 9, just before it resumes. Each request needs what the earlier one
  // fetched, so the distances must keep shrinking in this order. The bounds tests stop the
  // requests near the end of the list.
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kModuleAhead < n) {
      const auto* ahead = reinterpret_cast<const char*>(modules[i + kModuleAhead].get());
      for (std::size_t line = 0; line < kLines; ++line) __builtin_prefetch(ahead + 64 * line);
    }
    if (i + kPinListAhead < n) modules[i + kPinListAhead]->PrefetchPinList();
    if (i + kPinsAhead < n) modules[i + kPinsAhead]->PrefetchPins();
    ug_base& m = *modules[i];
    m.PrefetchDrivenInputs();
    if (IsPerVoice(m)) m.Resume();
  }
}

// Hands every module the audio master before opening it. With `assign` set, per-voice modules also
// get this voice's index before they open. A module added to this voice while the loop runs is not
// opened by it.
void Voice::Open(IQnAudioMaster* master, bool assign) {
  audioMaster = master;
  // For a note source that does not run early, the voice list it sits in gets the source's patch
  // manager as listener, which StartNote then calls for each note that gets a voice. A parent that
  // is not a voice list is skipped.
  if (noteSource && !(noteSource->Flags() & DspFlag::runsEarly)) {
    if (auto* owner = dynamic_cast<VoiceList*>(noteSource->Parent()))
      owner->SetListener(list_.ModulePatchManager(*noteSource));
  }
  ForEachModule(modules, [&](ug_base& m) {
    m.SetAudioMaster(master);
    if (assign && IsPerVoice(m)) m.AssignVoice(index);
    m.Open();
  });
  opened = true;
}

// The flag makes a second call, or a call on a voice that was never opened, do nothing.
void Voice::Close() {
  if (!opened) return;
  for (const auto& m : modules) m->Close();
  opened = false;
}

void Voice::AssignVoiceToModules(std::int32_t id) {
  for (const auto& m : modules) m->AssignVoice(id);
}

ug_base* Voice::FindPatchAutomator() {
  for (const auto& m : modules)
    if (list_.IsPatchAutomator(*m)) return m.get();
  return nullptr;
}

// Marks which modules belong to a voice, starting from the note source; without one there is
// nothing to do. The path check comes first, so that a throw leaves the voice before any marks are
// made.
void Voice::PreparePolyphony() {
  if (!noteSource) return;
  list_.ThrowOnPolyphonicPath(*noteSource);
  if (list_.IsDrumTrigger(*noteSource)) {
    noteSource->SetVoiceId(0);
    list_.AssignDrumVoices(*noteSource);
    // Each group id is taken out of its module, which is set to -1, before the id is passed on
    // upstream. Ids of 0 or below, such as the note source's own 0, start no walk.
    ForEachModule(modules, [this](ug_base& m) {
      const std::int32_t id = m.VoiceId();
      if (id <= 0) return;
      m.SetVoiceId(-1);
      list_.PropagateModuleVoiceUpstream(m, id);
    });
    // The flags wait for a second pass, so that ids handed out late in the walk above count as
    // well.
    for (const auto& m : modules)
      if (m->VoiceId() > 0) m->AddFlags(DspFlag::perVoice);
    return;
  }
  ForEachModule(modules, [this](ug_base& m) {
    if (m.HasPolyphonicInput()) list_.MarkModulePolyphonicUpstream(m);
  });
  // Mutes go in before the monitor is attached, so the monitor's search covers the modules they
  // added.
  if (noteSource->Flags() & DspFlag::clonedPerVoice) InsertVoiceMutes();
  AttachVoiceMonitor();
}

// Looks first for audio that leaves the per-voice part of the graph. Only if that yields no
// monitor does it look for chains that end inside the voice. It may run twice on one voice, as for
// voice 0 in PrepareVoices: the existing monitor is then reused.
void Voice::AttachVoiceMonitor() {
  AttachMonitorPass(false);
  if (!monitor_) AttachMonitorPass(true);
}

// In the first pass a connection counts when it leads to a module that is neither per-voice nor a
// voice tap. In the end-of-chain pass it counts when it leads to a per-voice module with no wired
// audio output of its own.
void Voice::AttachMonitorPass(bool endOfChain) {
  const auto qualifies = [endOfChain](const PlugConnection* c) {
    const ug_base& to = *c->to->owner;
    if (endOfChain) return IsPerVoice(to) && !HasWiredAudioOutput(to);
    return !IsPerVoice(to) && !IsVoiceTap(to);
  };
  // Creating the monitor adds a module to this list, so the count is taken beforehand. On a
  // repeated run the monitor is already within the count, hence the test against it below.
  const std::size_t n = modules.size();
  for (std::size_t i = 0; i < n; ++i) {
    ug_base& m = *modules[i];
    if (!IsPerVoice(m) || &m == monitor_) continue;
    for (const auto& pin : m.Plugs()) {
      if (!pin->IsOutput() || pin->datatype != kDtAudio) continue;
      if (std::none_of(pin->connections.begin(), pin->connections.end(), qualifies)) continue;
      heardEnding_ = true;
      if (!monitor_) {
        monitor_ = list_.CreateVoiceMonitor(*this, m);
        if (!monitor_) return;
        monitor_->AddFlags(DspFlag::perVoice);
      }
      UPlug* input = monitor_->Plug(1);
      // A pin already wired to the monitor is skipped, so a repeated run adds no second
      // connection.
      if (!input || IsWiredTo(*pin, input)) continue;
      // The proxy is taken off while Connect runs, so that the connection is made with the pin
      // itself, and is put back afterwards.
      UPlug* proxy = std::exchange(pin->proxy, nullptr);
      m.Connect(pin.get(), input);
      pin->proxy = proxy;
    }
  }
}

// ---- The voice list's build steps ----

ug_base* VoiceList::AddModuleToLastVoice(std::unique_ptr<ug_base> module) {
  return voices_.back()->AddModule(std::move(module));
}

void VoiceList::CollectAllModules(std::vector<ug_base*>& list) {
  for (const auto& voice : voices_) {
    for (const auto& m : voice->modules) {
      if (auto* inner = dynamic_cast<VoiceList*>(m.get())) inner->CollectAllModules(list);
      list.push_back(m.get());
    }
  }
}

void VoiceList::SortVoiceModules() {
  for (const auto& voice : voices_) voice->SortModules();
}

void VoiceList::PrepareVoices() {
  Voice& first = *voices_.front();
  first.PreparePolyphony();
  ug_base* source = first.noteSource;
  voicesEndBySilence_ = !source || first.HeardEnding();
  if (!source || (source->Flags() & DspFlag::clonedPerVoice)) return;
  // Drum voices: each module fed by a drum group moves to the voice of its group; the voice's
  // key is its index, so only groups that fit the key range get a voice.
  std::vector<ug_base*> prototypes;
  // The loop below takes modules out of voice 0, so it walks a copy of the list.
  for (const auto& m : first.modules) prototypes.push_back(m.get());
  for (ug_base* m : prototypes) {
    const std::int32_t n = m->VoiceId();
    if (n <= 0 || n >= kKeyCount) continue;
    // A module of group 38 with only voice 0 present makes voices 1 to 38. The numbers between
    // stay as voices without modules unless another group claims them, because a voice's position
    // must equal its group id.
    while (GetVoiceCount() <= n) {
      Voice& drum = AppendVoice();
      drum.key = static_cast<std::int16_t>(drum.index);
      drum.noteSource = source;
    }
    voices_[static_cast<std::size_t>(n)]->AddModule(first.RemoveModule(m));
  }
  for (const auto& voice : voices_) voice->AttachVoiceMonitor();
}

void VoiceList::ResolveSubContainerPlugs() {
  for (const auto& voice : voices_) voice->ResolveSubContainerPlugs();
}

// With the default polyphony of 8 and reserve of 3 the total is 11, so voices 1 to 10 are cloned
// from voice 0. `first` stays valid while voices are appended, since the vector holds pointers to
// them.
void VoiceList::CreateVoices() {
  Voice& first = *voices_.front();
  if (!first.noteSource || !(first.noteSource->Flags() & DspFlag::clonedPerVoice)) return;
  const std::int32_t total = polyphony_ + reserveVoices_;
  for (std::int32_t i = 1; i < total; ++i) AppendVoice().CloneFrom(first);
}

// Only voice positions present on both sides are wired, and a module without a clone in the map is
// passed over.
void VoiceList::ConnectVoicesLikeOriginal(VoiceList& prototype, CloneMap& map) {
  const std::size_t n = std::min(voices_.size(), prototype.voices_.size());
  for (std::size_t v = 0; v < n; ++v) {
    for (const auto& m : prototype.voices_[v]->modules)
      if (ug_base* clone = map.Find(m.get())) ConnectCloneLikeOriginal(*clone, *m, map);
  }
}

void VoiceList::ApplyPinDefaultsToFirstVoice() { voices_.front()->ApplyPinDefaults(); }

void VoiceList::OpenVoices(IQnAudioMaster* master, bool assign) {
  for (const auto& voice : voices_) voice->Open(master, assign);
  // Every voice id is assigned now.
  activeTargets_.Build(activePins_, GetVoiceCount());
  voiceIdTargets_.Build(voiceIdPins_, GetVoiceCount());
  gateTargets_.Build(gatePins_, GetVoiceCount());
}

void VoiceList::CloseVoices() {
  for (const auto& voice : voices_) voice->Close();
}

void VoiceList::SendProgramChange(IDspStructure* owner) {
  for (const auto& voice : voices_) {
    // The modules of a voice get their audio master in Voice::Open, and the clock below is read
    // through it.
    if (!voice->opened) continue;
    for (const auto& m : voice->modules)
      if (m->ParameterOwner() == owner) m->OnProgramChange(m->AudioMaster()->SubBlockEndClock());
  }
}

// The count is read before the new voice is added, so the voice's index equals its position in the
// list.
Voice& VoiceList::AppendVoice() {
  voices_.push_back(std::make_unique<Voice>(*this, GetVoiceCount()));
  return *voices_.back();
}

}  // namespace quillon
