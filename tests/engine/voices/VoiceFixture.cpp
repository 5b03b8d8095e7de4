/*
 * Surrounds a voice list with fakes so that tests can read what it sends. Notes go from the list
 * into a source's event queue and are logged when Deliver drains it; control values go from
 * controls_ through the wired pins to one recorder per voice and stay queued until TakeControls
 * reads them. The clone and wiring hooks append to steps. PlayScenario drives the list row by row
 * and compares Describe after each row.
 */
#include "tests/engine/voices/VoiceFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "engine/module/PlugConnection.h"

namespace quillon::test {

// Parent() gives an IDspStructure, so the cast crosses to the VoiceList side of the same object
// and yields null for a parent that is no voice list. Every event, logged or not, still reaches
// the base handler.
void FakeNoteSource::HandleEvent(TimedEvent* e) {
  switch (e->type) {
    case kEventNoteOn:
    case kEventNoteOff:
    case kEventAftertouch:
    case kEventTuningChange:
      notes.push_back({e->time, e->type, e->parm1, e->parm2, e->parm3});
      break;
    case kEventPendingNoteOrState:
      ++pendingStarts;
      if (auto* list = dynamic_cast<VoiceList*>(Parent())) list->StartPendingNote(e->time);
      break;
    default:
      break;
  }
  CloneableModule::HandleEvent(e);
}

void FakeNoteSource::Deliver() {
  // Asks the queue again on every turn, since handling a pending-note event can post a note on to
  // this same source. The event is released after handling, so nothing may keep the pointer.
  while (TimedEvent* e = EarliestEvent()) {
    UnlinkEvent(e);
    HandleEvent(e);
    EventPool::Release(e);
  }
}

TestStructure::TestStructure(EngineFixture& fx) : fx_(fx) {
  SetAudioMaster(&fx.engine);
  setter.SetAudioMaster(&fx.engine);
  controls_.SetAudioMaster(&fx.engine);
  // Pin order is Active, VirtualVoiceId, Gate. AttachControlRecorders pairs the recorder pins by
  // the same index, and TakeControls relies on pin 1 being the integer one.
  controls_.AddPin(kDirOut, kDtFloat);
  controls_.AddPin(kDirOut, kDtInt);
  controls_.AddPin(kDirOut, kDtFloat);
}

TestStructure::~TestStructure() = default;

FakeNoteSource& TestStructure::BuildPolyphonic(std::int32_t polyphony, std::int32_t reserve,
                                               DspFlags sourceFlags) {
  // The source has to be in voice 0, and both counts set, before CreateVoices, which clones the
  // modules of voice 0.
  auto& source = Adopt(std::make_unique<FakeNoteSource>(sourceFlags));
  source.label = "source";
  SetPolyphony(polyphony);
  SetReserveVoices(reserve);
  CreateVoices();
  // Wired before the voices open, as a structure's build does, so that the values go the way
  // they go in a running engine (through the voices' targets found when opening).
  AttachControlRecorders();
  OpenVoices(&fx_.engine, true);
  return source;
}

// Call once, after the voices exist: recorders_ is indexed by voice number, and a second call
// would append another set behind the first.
void TestStructure::AttachControlRecorders() {
  for (std::int32_t v = 0; v < GetVoiceCount(); ++v) {
    auto recorder = std::make_unique<ProbeModule>();
    recorder->SetAudioMaster(&fx_.engine);
    recorder->AssignVoice(v);
    for (std::int32_t pin = 0; pin < 3; ++pin) {
      UPlug* in = recorder->AddPin(kDirIn, controls_.Plug(pin)->datatype);
      recorder->Connect(controls_.Plug(pin), in);
    }
    recorders_.push_back(std::move(recorder));
  }
  AddVoiceControlPin(kHcVoiceActive, controls_.Plug(0));
  AddVoiceControlPin(kHcVoiceVirtualVoiceId, controls_.Plug(1));
  AddVoiceControlPin(kHcVoiceGate, controls_.Plug(2));
}

std::vector<ControlValue> TestStructure::TakeControls(std::int32_t voice) {
  ProbeModule& r = *recorders_.at(static_cast<std::size_t>(voice));
  std::vector<ControlValue> out;
  // Walks the queue without unlinking, and clears it at the end so that the next call starts
  // empty.
  for (TimedEvent* e = r.EarliestEvent(); e; e = r.LaterEvent(e)) {
    if (e->type != UET_EVENT_SETPIN) continue;
    float value = 0;
    if (e->parm1 == 1) {
      value = static_cast<float>(e->parm3);
    } else {
      // The two float pins send the value's bits in parm3, so 1.0f arrives as 1065353216 and has
      // to be copied bytewise, not cast.
      std::memcpy(&value, &e->parm3, 4);
    }
    out.push_back({e->time, "akg"[e->parm1], value});
  }
  r.ClearEvents();
  return out;
}

std::vector<NoteEvent> TestStructure::TakeNotes(std::int32_t voice) {
  auto* source = dynamic_cast<FakeNoteSource*>(GetVoice(voice).noteSource);
  if (!source) return {};
  // Delivers what is still queued, then hands over the whole log, including what an earlier
  // DeliverAll put there.
  source->Deliver();
  return std::exchange(source->notes, {});
}

void TestStructure::DeliverAll() {
  for (const auto& v : Voices())
    if (auto* source = dynamic_cast<FakeNoteSource*>(v->noteSource)) source->Deliver();
}

std::string TestStructure::Describe() {
  std::string out;
  for (const auto& v : Voices()) {
    if (!out.empty()) out += ' ';
    // Tested in this order so that a voice gets a single mark: a cut voice shows x even if
    // pedal-held, and p wins over r. An active voice with release time 0 has never sounded.
    if (v->state == Voice::kFree) {
      out += 'f';
    } else if (v->state == Voice::kActive && v->releaseTime == 0) {
      out += '-';
    } else {
      out += std::to_string(v->key);
      if (v->state == Voice::kCut)
        out += 'x';
      else if (v->pedalHeld)
        out += 'p';
      else if (!v->IsHeld())
        out += 'r';
    }
  }
  return out;
}

void TestStructure::Step(const char* what, ug_base& module) {
  auto* m = dynamic_cast<CloneableModule*>(&module);
  steps.push_back(std::string(what) + ":" + (m ? m->label : "?"));
}

std::unique_ptr<ug_base> TestStructure::CloneModule(ug_base& prototype, CloneMap&) {
  Step("clone", prototype);
  auto* p = dynamic_cast<CloneableModule*>(&prototype);
  if (!p) return nullptr;
  std::unique_ptr<CloneableModule> c = p->Fresh();
  // A clone starts neither open nor suspended, whatever the prototype's state. Its pins are made
  // in the same order, so pin numbers match, but it gets no connections.
  c->SetFlags(p->Flags().Without(DspFlag::suspended | DspFlag::open));
  c->SetParent(p->Parent());
  c->SetAudioMaster(p->AudioMaster());
  c->SetSortOrder(p->SortOrder());
  c->label = p->label;
  for (const auto& plug : p->Plugs()) c->AddPin(plug->direction, plug->datatype);
  return c;
}

std::unique_ptr<ug_base> TestStructure::CloneModuleInto(ug_base& prototype, CloneMap& map) {
  auto clone = CloneModule(prototype, map);
  if (clone) {
    // Replaces the prototype's parent, as the clone lives in this structure; the map entry lets
    // later wiring find the clone.
    clone->SetParent(this);
    map.Add(&prototype, clone.get());
  }
  return clone;
}

void TestStructure::ConnectCloneLikeOriginal(ug_base&, ug_base& prototype, CloneMap&) {
  Step("connect", prototype);
}
void TestStructure::ConnectCloneOutputs(ug_base&, ug_base& prototype, CloneMap&) {
  Step("outputs", prototype);
}
void TestStructure::ThrowOnPolyphonicPath(ug_base& noteSource) {
  Step("path", noteSource);
  if (polyphonicPath) throw PolyphonicPathFound{};
}
// Flags the module alone and follows no wires, so a test sees just the modules the list itself
// asked for.
void TestStructure::MarkModulePolyphonicUpstream(ug_base& module) {
  Step("mark", module);
  module.AddFlags(DspFlag::perVoice);
}
void TestStructure::PropagateModuleVoiceUpstream(ug_base& module, std::int32_t id) {
  Step("up", module);
  module.SetVoiceId(id);
}
void TestStructure::InsertModuleVoiceMutes(ug_base& module) { Step("mutes", module); }
void TestStructure::ApplyModuleDescribedDefaults(ug_base& module) { Step("defaults", module); }
void TestStructure::RunModulePostSortStep(ug_base& module) { Step("postsort", module); }

bool TestStructure::IsDrumTrigger(ug_base& module) {
  auto* m = dynamic_cast<CloneableModule*>(&module);
  return m && m->drumTrigger;
}

void TestStructure::AssignDrumVoices(ug_base& drumTrigger) {
  auto& m = dynamic_cast<CloneableModule&>(drumTrigger);
  if (m.assignDrumVoices) m.assignDrumVoices(m);
}

ug_base* TestStructure::CreateVoiceMonitor(Voice& voice, ug_base& pinOwner) {
  auto monitor = std::make_unique<CloneableModule>();
  monitor->label = "monitor";
  monitor->SetAudioMaster(pinOwner.AudioMaster());
  monitor->SetParent(this);
  monitor->AddPin(kDirIn, kDtAudio);
  monitor->AddPin(kDirIn, kDtAudio);
  Step("monitor", *monitor);
  return voice.AddModule(std::move(monitor));
}

void PlayScenario(const NoteScenario& scenario) {
  EngineFixture fx;
  TestStructure s(fx);
  s.BuildPolyphonic(scenario.polyphony, scenario.reserve);
  const std::int32_t mode = scenario.mode;
  const std::vector<NoteStep>& steps = scenario.steps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const NoteStep& st = steps[i];
    // The engine's clock follows the rows: the voice list dates what it posts by it.
    if (st.time > fx.engine.SampleClock())
      fx.engine.Process(static_cast<std::int32_t>(st.time - fx.engine.SampleClock()));
    switch (st.op) {
      case 'n':
        s.NoteOn(st.time, st.key, st.velocity, mode, -1);
        break;
      case 'o':
        s.NoteOff(st.time, st.key, 0.0f, mode);
        break;
      case 'P':
      case 'p':
        s.SetHoldPedal(st.time, st.op == 'P');
        break;
      case 'A':
        s.ReleaseVoiceForKey(st.time, -1);
        break;
      case 'S':
        // For S and C the row's key field holds a voice number.
        s.SuspendVoice(st.time, st.key);
        break;
      case 'C':
        s.DeactivateVoice(st.time, st.key);
        break;
      default:
        // FAIL returns from the function, so the remaining rows are not played, whereas a mismatch
        // below lets them go on.
        FAIL() << "unknown step " << st.op;
    }
    // Delivered before the check, so a pending note that starts because this row freed a voice
    // already shows in this row's expected text.
    s.DeliverAll();
    EXPECT_EQ(s.Describe(), st.voices)
        << "after row " << i << " (" << st.op << st.key << " at " << st.time << ")";
  }
}

}  // namespace quillon::test
