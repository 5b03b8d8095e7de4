/*
 * Checks how a structure turns one drawn set of modules into several voices and brings their sound
 * together again. Most tests wire a note source, a per-voice module and a sink, build the
 * structure, and then inspect the clones, mutes and adders it added or the samples the sink
 * recorded. Others call the cloning, voice-spreading and plug-creation steps directly, without
 * starting the engine, to look at one step alone. Polyphony and reserve are set before building,
 * since together they decide how many voices exist.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/module/FeedbackTrace.h"
#include "engine/module/PlugConnection.h"
#include "engine/container/ug_adder2.h"
#include "engine/container/ug_voice_mute.h"
#include "engine/voices/CloneMap.h"
#include "registry/InterfaceObject.h"
#include "tests/engine/container/ContainerFixture.h"
#include "tests/support/MessageBoxRecorder.h"

namespace quillon::test {
namespace {

// Voice v of the note source gives 0.01 x (v + 1): the voices together give this.
float SumOfVoices(std::int32_t voices) {
  // Adds in float, as the modules do; three voices give 0.01 + 0.02 + 0.03 = 0.06. Comparisons
  // still allow a small tolerance, because the order of the additions in the engine may differ.
  float sum = 0;
  for (std::int32_t v = 0; v < voices; ++v) sum += 0.01f * static_cast<float>(v + 1);
  return sum;
}

// A note source into a per-voice module, and a sink that is not wired yet.
struct VoiceChain {
  // These refer to modules held by the fixture's structure, so the chain must not outlive the
  // fixture.
  TestNoteSource& notes;
  TestThru& osc;
  TestSink& sink;
};
VoiceChain MakeVoiceChain(ContainerFixture& f, std::int32_t polyphony, std::int32_t reserve) {
  // The voice count is polyphony plus reserve: 2 and 1 give three voices, 1 and 0 give a single
  // one. Both are set before the structure is built.
  f.top->SetPolyphony(polyphony);
  f.top->SetReserveVoices(reserve);
  auto& notes = f.Make<TestNoteSource>(u"Test Note Source");
  auto& osc = f.Thru();
  auto& sink = f.Sink();
  f.Wire(notes, 0, osc, 0);
  return {notes, osc, sink};
}

// A voice ends on the audio thread while a note waits for one; the note source does not run
// early, so the waiting note is asked of the parameter setter, which this structure never made:
// none may be made there (that allocates), and the note is not lost when one exists.
TEST(ContainerVoicesTest, VoiceEndingWithANoteWaitingMakesNoParameterSetter) {
  ContainerFixture f;
  auto [notes, osc, sink] = MakeVoiceChain(f, 1, 0);
  // The note source type sets this flag in its constructor, so it has to be cleared here to reach
  // the path through the parameter setter.
  notes.ClearFlags(DspFlag::runsEarly);
  f.Wire(osc, 1, sink, 0);
  f.Start();
  // With one voice and no reserve, note 60 takes the only voice and note 61 has to wait. Releasing
  // 60 and then suspending voice 0 is the moment at which the waiting note is looked at.
  f.top->NoteOn(0, 60, 64, kSoftSteal, -1);
  f.top->NoteOn(0, 61, 64, kSoftSteal, -1);
  f.top->NoteOff(5, 60, 0.0f, kSoftSteal);
  f.top->SuspendVoice(10, 0);
  EXPECT_TRUE(f.Modules<SetterStandIn>(*f.top).empty());

  ug_base* setter = f.top->GetParameterSetter();  // made while built, as the patch manager does
  ASSERT_NE(setter, nullptr);
  f.top->NoteOn(20, 62, 64, kSoftSteal, -1);  // 61 still waits
  f.top->NoteOff(25, 62, 0.0f, kSoftSteal);
  f.top->SuspendVoice(30, 0);
  // The event queued on the setter is the proof that the waiting note was passed on when the voice
  // ended the second time.
  ASSERT_NE(setter->EarliestEvent(), nullptr);
  EXPECT_EQ(setter->EarliestEvent()->type, kEventPendingNoteOrState);
}

// note source -> oscillator (per voice, cloned) -> [combiner ->] sink (one for all voices).
TEST(ContainerVoicesTest, PerVoiceModulesAreClonedAndCombined) {
  for (const bool combiner : {false, true}) {
    SCOPED_TRACE(combiner ? "through a voice combiner" : "straight into a single-voice input");
    ContainerFixture f;
    auto [notes, osc, sink] = MakeVoiceChain(f, 2, 1);
    if (combiner) {
      auto& sum = f.Make<ug_voice_combiner>(u"Voice Combiner");
      // On the combiner, plug 1 takes the voices and plug 0 carries their sum, the opposite of
      // Test Thru's order.
      f.Wire(osc, 1, sum, 1);
      f.Wire(sum, 0, sink, 0);
    } else {
      f.Wire(osc, 1, sink, 0);
    }
    f.Start();
    f.Run(1);

    ASSERT_EQ(f.top->GetVoiceCount(), 3);
    for (std::int32_t v = 0; v < 3; ++v) {
      auto oscs = f.Modules<TestThru>(*f.top, v);
      auto mutes = f.Modules<VoiceMuteStandIn>(*f.top, v);
      ASSERT_EQ(mutes.size(), 1u) << v;
      ASSERT_EQ(oscs.size(), 2u) << v;  // the oscillator and the voice mute
      TestThru* clone = oscs[0] == mutes[0] ? oscs[1] : oscs[0];
      EXPECT_TRUE(clone->Flags() & DspFlag::perVoice);
      EXPECT_EQ(clone->VoiceId(), v);
      // Whichever voice is looked at, the chain of clones leads back to the module the test made.
      EXPECT_EQ(clone->GetFirstClone(), &osc);
    }
    EXPECT_FALSE(sink.Flags() & DspFlag::perVoice);
    // The sink is not per voice, so it exists in voice 0 alone and must receive all three voices
    // there.
    EXPECT_TRUE(f.Modules<TestSink>(*f.top, 1).empty());
    EXPECT_EQ(f.Modules<ug_adder2>(*f.top).size(), 1u);
    ASSERT_EQ(sink.heard[0].size(), static_cast<std::size_t>(kTestBlock));
    // One block is 96 samples, and each should be 0.06. A missing voice or one added twice would
    // move the sum by at least 0.01, far beyond the tolerance.
    EXPECT_THAT(sink.heard[0], testing::Each(testing::FloatNear(SumOfVoices(3), 1e-6f)));
  }
}

// A single-voice module flagged noVoiceMutes that passes the voices on (a "Monitor" before the
// outputs) is where they leave, with a voice mute each; one that only watches them (a scope) gets
// none. Voices that leave only into a watcher are heard by no voice monitor: a note over the
// polyphony cuts one and plays at once instead of waiting for a silence no one reports.
TEST(ContainerVoicesTest, VoicesLeaveThroughAModuleThatPassesThemOnNotThroughAWatcher) {
  for (const bool passesOn : {true, false}) {
    SCOPED_TRACE(passesOn ? "summed by a pass-through" : "watched only");
    ContainerFixture f;
    auto [notes, osc, sink] = MakeVoiceChain(f, 1, 0);
    auto& summer = f.Thru();
    summer.AddFlags(DspFlag::noVoiceMutes | DspFlag::polyStop);  // single-voice, as watchers are
    f.Wire(osc, 1, summer, 0);
    if (passesOn) f.Wire(summer, 1, sink, 0);
    f.Start();
    EXPECT_EQ(f.Modules<VoiceMuteStandIn>(*f.top).size(), passesOn ? 1u : 0u);
    // The first note takes the only voice in both cases, so the second one is over the polyphony
    // and shows the difference: it gives null when it has to wait and a result when it plays at
    // once.
    EXPECT_NE(f.top->NoteOn(0, 60, 64, kSoftSteal, -1), nullptr);
    EXPECT_EQ(f.top->NoteOn(1, 61, 64, kSoftSteal, -1) != nullptr, !passesOn)
        << "a note waits only for a voice whose end is heard";
  }
}

// Each destination input gets its own path: oscillator, mute, adder, sink input. Only the wiring
// is examined, so building is enough and the engine never starts.
TEST(ContainerVoicesTest, PerVoiceOutputIntoTwoInputsGetsTwoMutesAndTwoAdders) {
  ContainerFixture f;
  auto [notes, osc, sink] = MakeVoiceChain(f, 1, 0);
  f.Wire(osc, 1, sink, 0);
  f.Wire(osc, 1, sink, 1);
  f.top->BuildAndSort();

  auto mutes = f.Modules<VoiceMuteStandIn>(*f.top);
  auto adders = f.Modules<ug_adder2>(*f.top);
  ASSERT_EQ(mutes.size(), 2u);
  ASSERT_EQ(adders.size(), 2u);
  // Walks upstream from each sink input: its single wire comes from an adder, the adder's plug 1
  // is fed by a mute, and the mute's plug 0 by the oscillator.
  for (std::int32_t in = 0; in < 2; ++in) {
    const UPlug* input = sink.Plug(in);
    ASSERT_EQ(input->connections.size(), 1u);
    auto* adder = dynamic_cast<ug_adder2*>(input->connections[0]->from->owner);
    ASSERT_NE(adder, nullptr);
    EXPECT_TRUE(adder->Flags() & DspFlag::polyStop);
    EXPECT_EQ(input->proxy, adder->Plug(1));
    auto* mute = adder->Plug(1)->connections.at(0)->from->owner;
    EXPECT_TRUE(mute->Flags().HasAll(DspFlag::voiceMute | DspFlag::perVoice));
    EXPECT_EQ(mute->Plug(0)->connections.at(0)->from, osc.Plug(1));
  }
  // Two different source plugs show that the inputs do not share an adder.
  EXPECT_NE(sink.Plug(0)->connections[0]->from, sink.Plug(1)->connections[0]->from);
}

// Without a registered voice-mute type the engine's own mute goes in its place, silently.
TEST(ContainerVoicesTest, WithoutAVoiceMuteTypeTheEnginesOwnMuteJoinsEachVoice) {
  // Made before the fixture, so that a message box raised while the types are registered would be
  // counted too.
  ScopedMessageBoxRecorder boxes;
  ContainerFixture f(/*withVoiceMute=*/false);
  auto [notes, osc, sink] = MakeVoiceChain(f, 2, 1);
  f.Wire(osc, 1, sink, 0);
  f.Wire(osc, 1, sink, 1);
  f.Start();
  f.Run(1);

  EXPECT_EQ(boxes->Count(), 0u);
  EXPECT_EQ(f.Modules<ug_adder2>(*f.top).size(), 2u);
  for (std::int32_t v = 0; v < 3; ++v) {
    // Each of the three voices holds one mute for each of the two sink inputs, six in all, while
    // the two adders serve all the voices together.
    const auto mutes = f.Modules<ug_voice_mute>(*f.top, v);
    ASSERT_EQ(mutes.size(), 2u) << v;
    for (const ug_voice_mute* mute : mutes) EXPECT_EQ(mute->VoiceId(), v);
  }
  for (std::int32_t in = 0; in < 2; ++in) {
    ASSERT_EQ(sink.heard[in].size(), static_cast<std::size_t>(kTestBlock));
    EXPECT_THAT(sink.heard[in], testing::Each(testing::FloatNear(SumOfVoices(3), 1e-6f)));
  }
}

TEST(ContainerVoicesTest, PolyphonicPathIntoAnotherVoiceAllocatorIsReported) {
  ContainerFixture f;
  auto& notes = f.Make<TestNoteSource>(u"Test Note Source");
  auto& osc = f.Thru();
  auto& allocator = f.Thru();
  f.Wire(notes, 0, osc, 0);
  f.Wire(osc, 1, allocator, 0);
  // Marks an ordinary pass-through as the end of a polyphonic path, as the note source is, so the
  // wires from the notes through the oscillator join two such modules.
  allocator.AddFlags(DspFlag::polyPathEnd);
  // Taken before building, because the trace is compared by the identity of its connections.
  PlugConnection* first = osc.Plug(0)->connections.at(0);
  PlugConnection* last = allocator.Plug(0)->connections.at(0);
  try {
    f.top->BuildAndSort();
    FAIL() << "no polyphonic path reported";
  } catch (const FeedbackTrace& trace) {
    EXPECT_EQ(trace.kind, FeedbackTrace::kPolyphonicPath);
    // The trace runs backwards, from the wire into the second allocator to the wire that leaves
    // the note source.
    EXPECT_EQ(trace.connections, (std::vector<PlugConnection*>{last, first}));
    EXPECT_EQ(
        trace.Message(),
        u"This patch contains a Polyphonic path between two MIDI-CVs (or similar)., Please "
        u"remove.\nThe engine stays stopped until the loop is broken: remove one of its wires "
        u"in the project, then bundle the project again.\n\n");
  }
}

TEST(ContainerVoicesTest, CloneCopiesThePrototypeAndJoinsItsChain) {
  struct Case {
    DspFlags prototype;
    DspFlags clone;
  };
  // Per voice stays per voice; a clone is never open or suspended.
  constexpr DspFlags kOpenSuspended = DspFlag::suspended | DspFlag::open;
  // The two cases differ only in the per-voice flag: it must survive cloning when set and must not
  // appear when absent, while runsEarly is kept in both.
  for (const Case& c : {Case{kOpenSuspended | DspFlag::perVoice | DspFlag::runsEarly,
                             DspFlag::perVoice | DspFlag::runsEarly},
                        Case{kOpenSuspended | DspFlag::runsEarly, DspFlag::runsEarly}}) {
    ContainerFixture f;
    auto& prototype = f.Source(0.5f);
    prototype.SetSortOrder(7);
    prototype.SetFlags(c.prototype);
    // A plug beyond the class's pin list (as a document adds) is copied with a buffer of its own.
    prototype.AddPlug(std::make_unique<UPlug>(&prototype, kDirOut, kDtAudio))->AllocateBuffer();
    CloneMap map;
    std::unique_ptr<ug_base> first = prototype.Clone(map);
    std::unique_ptr<ug_base> second = prototype.Clone(map);
    ASSERT_NE(dynamic_cast<TestSource*>(first.get()), nullptr);
    EXPECT_EQ(first->Flags(), c.clone);
    EXPECT_EQ(prototype.NextClone(), first.get());
    // Both clones are made from the prototype, yet the second one follows the first: new clones
    // join the end of the chain, which reads prototype, first, second.
    EXPECT_EQ(first->NextClone(), second.get());
    EXPECT_EQ(second->GetFirstClone(), &prototype);
    EXPECT_EQ(first->Handle(), prototype.Handle());
    EXPECT_EQ(first->SortOrder(), 7);
    EXPECT_EQ(first->Parent(), prototype.Parent());
    EXPECT_EQ(first->ModuleInfo(), prototype.ModuleInfo());
    // One plug comes from the class's own pin list and the other from the call to AddPlug above.
    ASSERT_EQ(first->Plugs().size(), 2u);
    for (std::int32_t pin = 0; pin < 2; ++pin) {
      ASSERT_NE(first->Plug(pin)->GetSamplePtr(), nullptr);
      // Separate buffers matter because a shared one would let one voice overwrite the samples of
      // another.
      EXPECT_NE(first->Plug(pin)->GetSamplePtr(), prototype.Plug(pin)->GetSamplePtr());
    }
  }
}

TEST(ContainerVoicesTest, CloneIsWiredLikeItsPrototype) {
  ContainerFixture f;
  auto& shared = f.Source(0.1f);
  auto& perVoice = f.Source(0.2f);
  auto& prototype = f.Sink();
  perVoice.SetPerVoice(true);
  prototype.SetPerVoice(true);
  f.Wire(shared, 0, prototype, 0);
  f.Wire(perVoice, 0, prototype, 1);
  CloneMap map;
  auto clone = prototype.Clone(map);
  auto sourceClone = perVoice.Clone(map);
  // Both clones go into the map before any wiring, since ConnectLikeOriginal finds the counterpart
  // of a module there.
  map.Add(&prototype, clone.get());
  map.Add(&perVoice, sourceClone.get());

  // From a module shared by every voice: the same source; from a per-voice one: left to its clone.
  clone->ConnectLikeOriginal(prototype, map);
  ASSERT_EQ(clone->Plug(0)->connections.size(), 1u);
  EXPECT_EQ(clone->Plug(0)->connections[0]->from, shared.Plug(0));
  EXPECT_TRUE(clone->Plug(1)->connections.empty());
  // Connecting the clone of the per-voice source makes the wire that was left out above. As only
  // one of the two calls makes it, the input ends up with exactly one connection.
  sourceClone->ConnectLikeOriginal(perVoice, map);
  ASSERT_EQ(clone->Plug(1)->connections.size(), 1u);
  EXPECT_EQ(clone->Plug(1)->connections[0]->from, sourceClone->Plug(0));
  // Wiring the clones must leave the prototype's own input as it was, with its single wire.
  EXPECT_EQ(prototype.Plug(1)->connections.size(), 1u);
}

TEST(ContainerVoicesTest, CloneOfAStructureClonesItsModulesAndPairsItsBoundaryPins) {
  ContainerFixture f;
  ug_container& inner = f.Nested(1, 1);
  ug_base& io = f.IoModuleOf(inner);
  auto& thru = f.Thru(&inner);
  // Inside the structure the directions are reversed: IO pin 0 is an output that brings in the
  // structure's input, and IO pin 1 is an input that feeds the structure's output.
  f.Wire(io, 0, thru, 0);
  f.Wire(thru, 1, io, 1);

  CloneMap map;
  std::unique_ptr<ug_base> made = inner.CloneInto(f.top, map);
  auto* clone = dynamic_cast<ug_container*>(made.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(map.Find(&inner), clone);
  auto* ioClone = map.Find(&io);
  auto* thruClone = dynamic_cast<TestThru*>(map.Find(&thru));
  ASSERT_NE(ioClone, nullptr);
  ASSERT_NE(thruClone, nullptr);
  EXPECT_EQ(ioClone->Parent(), clone);
  // The IO module and the pass-through, each cloned once.
  EXPECT_EQ(clone->GetVoice(0).modules.size(), 2u);
  for (std::int32_t pin = 0; pin < 2; ++pin) {
    // Partners must point at each other within the clone. A link back to the prototype would lead
    // one copy's signal into the other.
    EXPECT_EQ(clone->Plug(pin)->partner, ioClone->Plug(pin));
    EXPECT_EQ(ioClone->Plug(pin)->partner, clone->Plug(pin));
  }
  ASSERT_EQ(thruClone->Plug(0)->connections.size(), 1u);
  EXPECT_EQ(thruClone->Plug(0)->connections[0]->from, ioClone->Plug(0));
  ASSERT_EQ(thruClone->Plug(1)->connections.size(), 1u);
  EXPECT_EQ(thruClone->Plug(1)->connections[0]->to, ioClone->Plug(1));
}

TEST(ContainerVoicesTest, VoiceIdSpreadsDownstreamUntilMixedOrStopped) {
  ContainerFixture f;
  auto& a = f.Thru();
  auto& b = f.Thru();
  auto& c = f.Thru();
  auto& mixed = f.Thru();
  auto& behindMixed = f.Thru();
  auto& stop = f.Thru();
  auto& behindStop = f.Thru();
  ug_container& inner = f.Nested(0, 0);
  auto& elsewhere = f.Thru(&inner);
  // The module a feeds three branches: b, c and then a module in another structure; mixed and the
  // one behind it; stop and the one behind it. Each branch ends the spread for a different reason.
  f.Wire(a, 1, b, 0);
  f.Wire(b, 1, c, 0);
  f.Wire(a, 1, mixed, 0);
  f.Wire(mixed, 1, behindMixed, 0);
  f.Wire(a, 1, stop, 0);
  f.Wire(stop, 1, behindStop, 0);
  f.Wire(c, 1, elsewhere, 0);
  b.SetVoiceId(2);
  // Already marked as carrying several voices, so the spread ends here and the module behind it
  // keeps -1, the value of a module that no voice has reached.
  mixed.SetVoiceId(0);
  stop.AddFlags(DspFlag::polyStop);

  a.PropagateVoiceDownstream(3);
  EXPECT_EQ(a.VoiceId(), 3);
  EXPECT_EQ(b.VoiceId(), 0);  // held voice 2: now several voices, and the spread goes on
  EXPECT_EQ(c.VoiceId(), 3);
  EXPECT_EQ(mixed.VoiceId(), 0);
  EXPECT_EQ(behindMixed.VoiceId(), -1);
  EXPECT_EQ(stop.VoiceId(), -1);
  EXPECT_EQ(behindStop.VoiceId(), -1);
  EXPECT_EQ(elsewhere.VoiceId(), -1);  // another structure

  // Going upstream, the starting module takes the voice, but the polyStop flag keeps it out of the
  // module before it, just as it did downstream.
  behindStop.PropagateVoiceUpstream(4);
  EXPECT_EQ(behindStop.VoiceId(), 4);
  EXPECT_EQ(stop.VoiceId(), -1);
}

TEST(ContainerVoicesTest, PlugsOfATypeDescribedOutsideItsClassComeFromTheType) {
  ContainerFixture f;
  Module_Info type(u"External");
  // Of these six pins, the plain input 0, the plain output 4 and pin 5 become plugs. A pin that is
  // only gui, fromPlug or autoDuplicate is passed over, but gui together with invertedParameter is
  // kept.
  const PinFlags kinds[] = {{},
                            PinFlag::gui,
                            PinFlag::fromPlug,
                            PinFlag::autoDuplicate,
                            {},
                            PinFlag::gui | PinFlag::invertedParameter};
  for (std::int32_t i = 0; i < 6; ++i) {
    const std::int32_t direction = i == 4 ? kDirOut : kDirIn;
    type.SetPlug(
        i, std::make_unique<InterfaceObject>(i, StaticPinRecord{u"Pin", direction, kDtFloat, u"2.5",
                                                                nullptr, kinds[i], nullptr}));
  }
  struct Binding : TestModule {
    void BindPinVariable(std::int32_t pinIndex, UPlug* plug) override {
      // The index received is the pin's id in the type, not the plug's position: plugs 0, 1 and 2
      // arrive as 0, 4 and 5.
      bound.push_back(pinIndex);
      plug->valueHolder = &value;
    }
    std::vector<std::int32_t> bound;
    float value = 0;
  } module;
  module.SetModuleInfo(&type);
  module.CreatePlugsFromModuleInfo();

  ASSERT_EQ(module.Plugs().size(), 3u);
  EXPECT_EQ(module.Plug(0)->id, 0);
  EXPECT_EQ(module.Plug(1)->id, 4);
  EXPECT_TRUE(module.Plug(1)->IsOutput());
  EXPECT_EQ(module.Plug(2)->id, 5);
  EXPECT_EQ(module.bound, (std::vector<std::int32_t>{0, 4, 5}));
  EXPECT_EQ(module.Plug(0)->valueHolder, &module.value);
}

TEST(ContainerVoicesTest, UnwiredInputsTakeTheirDescribedDefault) {
  ContainerFixture f;
  auto& level = f.Make<TestMidi>(u"Test MIDI");
  auto& wired = f.Make<TestMidi>(u"Test MIDI");
  // Level Out into Level: an input that already has a wire, to be compared with one that has none.
  f.Wire(wired, 3, level, 2);
  auto& unwired = f.Make<TestMidi>(u"Test MIDI");
  unwired.ApplyDescribedDefaults();
  level.ApplyDescribedDefaults();

  ASSERT_EQ(unwired.Plug(2)->connections.size(), 1u);
  const UPlug* source = unwired.Plug(2)->connections[0]->from;
  EXPECT_NE(dynamic_cast<DefaultSetterStandIn*>(source->owner), nullptr);
  // The default arrives as a real wire from a plug that holds the value. The described 2.5 differs
  // from the member's initial 0, so the two cannot be confused.
  EXPECT_FLOAT_EQ(*static_cast<const float*>(source->valueHolder), 2.5f);
  EXPECT_TRUE(unwired.Plug(0)->connections.empty());  // MIDI takes no default
  // The wire drawn by the test still comes first; the default has not taken its place.
  EXPECT_EQ(level.Plug(2)->connections[0]->from, wired.Plug(3));
}

}  // namespace
}  // namespace quillon::test
