/*
 * Checks how a voice list is filled before notes are played. Modules go into voice 0;
 * PrepareVoices marks, mutes and monitors them or splits them into drum voices, and CreateVoices
 * clones the per-voice ones into further voices. The fake structure records the clone and wiring
 * requests instead of wiring clones, so the tests compare its steps as well as the modules and
 * flags of the voices. Collecting, sorting and whole-structure cloning are tried on nested or
 * paired structures.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/voices/CloneMap.h"
#include "tests/engine/voices/VoiceFixture.h"

namespace quillon::test {
namespace {

// Flags are set after the adoption, so the list adds the module with its default flags. A note
// source goes through Adopt directly, with flags from its constructor, because the list picks the
// voice's note source at that moment.
CloneableModule& AddModule(TestStructure& s, const std::string& label, DspFlags flags) {
  auto& m = s.Adopt(std::make_unique<CloneableModule>());
  m.label = label;
  m.SetFlags(flags);
  return m;
}

TEST(VoiceList, StartsWithOneNeverSoundedVoiceAndDefaultSettings) {
  EngineFixture fx;
  TestStructure s(fx);
  ASSERT_EQ(s.GetVoiceCount(), 1);
  const Voice& v = s.GetVoice(0);
  EXPECT_EQ(v.index, 0);
  EXPECT_EQ(v.state, Voice::kActive);
  EXPECT_EQ(v.releaseTime, 0);
  EXPECT_EQ(v.activeValue, 1.0f);
  EXPECT_EQ(v.noteSource, nullptr);
  EXPECT_EQ(s.GetPolyphony(), 8);
  EXPECT_EQ(s.GetReserveVoices(), 3);
  EXPECT_EQ(s.LastKey(), -1);
  EXPECT_FALSE(s.OwnsVoices());
  EXPECT_FALSE(s.HoldPedal());
  EXPECT_FALSE(s.IsNoteSourceDriven());
}

TEST(VoiceList, PolyphonyAndReserveAreClampedFromAboveOnly) {
  struct Case {
    std::int32_t set, polyphony, reserve;
  };
  // Both setters get the same number, which shows the two caps: 33 stays 33 as polyphony but
  // becomes 32 as reserve, and 129 becomes 128. Zero and negative numbers pass unchanged.
  for (const Case c : {Case{6, 6, 6},
                       {32, 32, 32},
                       {33, 33, 32},
                       {128, 128, 32},
                       {129, 128, 32},
                       {100000, 128, 32},
                       {0, 0, 0},
                       {-2, -2, -2}}) {
    EngineFixture fx;
    TestStructure s(fx);
    s.SetPolyphony(c.set);
    s.SetReserveVoices(c.set);
    EXPECT_EQ(s.GetPolyphony(), c.polyphony) << c.set;
    EXPECT_EQ(s.GetReserveVoices(), c.reserve) << c.set;
  }
}

// The two lookups differ for a per-voice module that has no clone: Lookup gives null, LookupOrSelf
// the module itself. A shared module serves all voices, so it is its own answer in both.
TEST(CloneMap, LookupGivesTheCloneElseNullForPerVoiceAndSelfForSharedModules) {
  ProbeModule prototype, clone, perVoice, shared;
  perVoice.AddFlags(DspFlag::perVoice);
  CloneMap map;
  map.Add(&prototype, &clone);
  EXPECT_EQ(map.Lookup(&prototype), &clone);
  EXPECT_EQ(map.LookupOrSelf(&prototype), &clone);
  EXPECT_EQ(map.Lookup(&perVoice), nullptr);
  EXPECT_EQ(map.LookupOrSelf(&perVoice), &perVoice);
  EXPECT_EQ(map.Lookup(&shared), &shared);
  EXPECT_EQ(map.LookupOrSelf(&shared), &shared);
}

TEST(VoiceList, CreateVoicesClonesThePerVoiceModulesOfVoiceZeroIntoPolyphonyPlusReserveVoices) {
  EngineFixture fx;
  TestStructure s(fx);
  auto& source = s.Adopt(std::make_unique<FakeNoteSource>());
  source.label = "source";
  AddModule(s, "osc", DspFlag::perVoice);
  AddModule(s, "mixer", {});
  s.SetPolyphony(2);
  s.SetReserveVoices(1);
  s.CreateVoices();

  // 2 + 1 = 3 voices: voice 0 holds the prototypes and the other two hold clones.
  ASSERT_EQ(s.GetVoiceCount(), 3);
  EXPECT_EQ(s.GetVoice(0).modules.size(), 3u);
  for (std::int32_t i = 1; i < 3; ++i) {
    const Voice& v = s.GetVoice(i);
    EXPECT_EQ(v.index, i);
    ASSERT_EQ(v.modules.size(), 2u) << "the shared mixer is not cloned";
    EXPECT_EQ(v.noteSource, v.modules[0].get()) << "the cloned note source drives its voice";
    EXPECT_TRUE(v.modules[1]->Flags() & DspFlag::perVoice);
  }
  // Within a voice the clones are all made before the first is connected, since both ends of a
  // wire need their clones by then. Two cloned voices give these four steps twice.
  const std::vector<std::string> perVoice = {"clone:source", "clone:osc", "connect:source",
                                             "connect:osc"};
  std::vector<std::string> expected = perVoice;
  expected.insert(expected.end(), perVoice.begin(), perVoice.end());
  EXPECT_EQ(s.steps, expected);
}

TEST(VoiceList, CreateVoicesMakesNoVoicesUnlessTheNoteSourceIsClonedPerVoice) {
  // The first flags describe a note source without clonedPerVoice; the empty set means no note
  // source at all. Polyphony and reserve keep their defaults 8 and 3, so 11 voices would appear if
  // CreateVoices went ahead.
  for (const DspFlags flags : {kNoteSourceFlags, DspFlags()}) {
    EngineFixture fx;
    TestStructure s(fx);
    if (flags) s.Adopt(std::make_unique<FakeNoteSource>(flags));
    AddModule(s, "osc", DspFlag::perVoice);
    s.CreateVoices();
    EXPECT_EQ(s.GetVoiceCount(), 1) << flags.Bits();
  }
}

TEST(VoiceList, ASecondVoiceAllocatorInAVoiceWarnsWithTheExactTextAndStays) {
  EngineFixture fx;
  TestStructure s(fx);
  auto& first = s.Adopt(std::make_unique<FakeNoteSource>());
  s.Adopt(std::make_unique<FakeNoteSource>());
  EXPECT_EQ(s.GetVoice(0).noteSource, &first);
  EXPECT_EQ(s.GetVoice(0).modules.size(), 2u);

  const auto messages = fx.shell.TakeGuiMessages();
  ASSERT_EQ(messages.size(), 1u);
  const auto& p = messages[0].payload;
  std::int32_t count = 0, flags = -1;
  std::memcpy(&count, p.data(), 4);
  // The payload is a 4-byte count, that many 2-byte UTF-16 units and a 4-byte flags value, 8 + 2 *
  // count in all. The assert keeps the copies below inside it.
  ASSERT_EQ(p.size(), 8u + 2u * static_cast<std::size_t>(count));
  std::u16string text(static_cast<std::size_t>(count), u'\0');
  std::memcpy(text.data(), p.data() + 4, 2 * text.size());
  std::memcpy(&flags, p.data() + 4 + 2 * text.size(), 4);
  EXPECT_TRUE(text.ends_with(
      u" : You have several 'MIDI to CV', 'Soundfont Player', or 'Drum Trigger' modules "
      u"together. Put each in it's own container."))
      << std::string(text.begin(), text.end());
  EXPECT_EQ(flags, 0);
}

TEST(VoiceList, DrumTriggerGivesOneUnclonedVoicePerDrumGroupKeyedByItsIndex) {
  EngineFixture fx;
  TestStructure s(fx);
  // Neither perVoice nor clonedPerVoice is set, so this one source serves the drum voices and
  // CreateVoices leaves them alone.
  auto& drum = s.Adopt(std::make_unique<FakeNoteSource>(
      kNoteSourceFlags.Without(DspFlag::perVoice) | DspFlag::noteSourceSetsMuteMode));
  drum.label = "drum";
  drum.drumTrigger = true;
  auto& kick = AddModule(s, "kick", {});
  auto& snare = AddModule(s, "snare", {});
  auto& outOfRange = AddModule(s, "far", {});
  auto& shared = AddModule(s, "mixer", {});
  // The voice ids act as drum groups: PrepareVoices moves the modules with ids 1 and 2 into voices
  // 1 and 2 and gives them the perVoice flag they lacked.
  drum.assignDrumVoices = [&](CloneableModule&) {
    kick.SetVoiceId(1);
    snare.SetVoiceId(2);
    outOfRange.SetVoiceId(200);
  };
  s.PrepareVoices();

  ASSERT_EQ(s.GetVoiceCount(), 3);
  EXPECT_EQ(drum.VoiceId(), 0);
  for (std::int32_t i = 1; i < 3; ++i) {
    const Voice& v = s.GetVoice(i);
    EXPECT_EQ(v.key, i);
    EXPECT_EQ(v.noteSource, &drum);
    ASSERT_EQ(v.modules.size(), 1u);
    EXPECT_TRUE(v.modules[0]->Flags() & DspFlag::perVoice);
  }
  EXPECT_EQ(s.GetVoice(1).modules[0].get(), &kick);
  EXPECT_EQ(s.GetVoice(2).modules[0].get(), &snare);
  // A group beyond the key range gets no voice: its modules stay in voice 0.
  const auto& first = s.GetVoice(0).modules;
  // What is left keeps its order: drum, far, mixer. Id 200 lies above the highest key, 127.
  EXPECT_EQ(first.size(), 3u);
  EXPECT_EQ(first[1].get(), &outOfRange);
  EXPECT_EQ(first[2].get(), &shared);
  EXPECT_FALSE(shared.Flags() & DspFlag::perVoice);
  s.CreateVoices();
  EXPECT_EQ(s.GetVoiceCount(), 3) << "drum voices are not cloned";
}

}  // namespace
}  // namespace quillon::test

namespace quillon::test {
namespace {

// The module's audio output, made on first use.
UPlug* OutputOf(CloneableModule& m) {
  // Reuses the first output, so several wires from one module share a single plug and its
  // connections list.
  for (const auto& p : m.Plugs())
    if (p->IsOutput()) return p.get();
  return m.AddPin(kDirOut, kDtAudio);
}

// The output of `from` wired to a new audio input of `to`; returns that input.
UPlug* Wire(CloneableModule& from, CloneableModule& to) {
  UPlug* in = to.AddPin(kDirIn, kDtAudio);
  to.Connect(OutputOf(from), in);
  return in;
}

// Member order matters: s is built from fx and source is adopted into s, so each has to be
// declared after the one it uses. It also makes the source the first module of voice 0.
struct PolyVoice {
  EngineFixture fx;
  TestStructure s{fx};
  FakeNoteSource& source = s.Adopt(std::make_unique<FakeNoteSource>());
  CloneableModule& Add(const std::string& label, DspFlags flags) {
    return AddModule(s, label, flags);
  }
  std::vector<std::string> Steps(const std::string& kind) const {
    std::vector<std::string> out;
    for (const auto& st : s.steps)
      if (st.starts_with(kind + ":")) out.push_back(st);
    return out;
  }
};

TEST(VoiceList, PreparingVoiceZeroMarksPolyphonyInsertsMutesAndMonitorsWhatLeavesTheVoice) {
  PolyVoice p;
  p.source.label = "source";
  auto& osc = p.Add("osc", DspFlag::perVoice);
  auto& filter = p.Add("filter", DspFlag::perVoice);
  auto& mixer = p.Add("mixer", {});
  auto& ignored = p.Add("scope", DspFlag::noVoiceMutes);
  // These flags on the filter's input are what gets the filter marked; the inputs of mixer and
  // scope carry neither, so they are not.
  Wire(osc, filter)->flags |= PlugFlag::polyphonic | PlugFlag::nonLinear;  // a polyphonic input
  Wire(filter, mixer);
  Wire(filter, ignored);
  p.s.PrepareVoices();

  EXPECT_EQ(p.Steps("path"), (std::vector<std::string>{"path:source"}));
  EXPECT_EQ(p.Steps("mark"), (std::vector<std::string>{"mark:filter"}));
  EXPECT_EQ(p.Steps("mutes"), (std::vector<std::string>{"mutes:source", "mutes:osc", "mutes:filter",
                                                        "mutes:mixer", "mutes:scope"}));
  EXPECT_EQ(p.Steps("monitor"), (std::vector<std::string>{"monitor:monitor"}));
  const Voice& v = p.s.GetVoice(0);
  ASSERT_EQ(v.modules.size(), 6u);
  ug_base& monitor = *v.modules.back();
  EXPECT_TRUE(monitor.Flags() & DspFlag::perVoice);
  // Only the filter's output leaves the voice (the scope is ignored by monitors).
  ASSERT_EQ(monitor.Plug(1)->connections.size(), 1u);
  EXPECT_EQ(monitor.Plug(1)->connections[0]->from, OutputOf(filter));
  // The one connection is the wire to the filter: the monitor did not take osc, whose signal stays
  // inside the voice.
  EXPECT_EQ(OutputOf(osc)->connections.size(), 1u);
}

TEST(VoiceList, WithoutAnOutputLeavingTheVoiceTheMonitorTakesTheEndsOfTheChain) {
  PolyVoice p;
  auto& osc = p.Add("osc", DspFlag::perVoice);
  auto& env = p.Add("env", DspFlag::perVoice);
  auto& vca = p.Add("vca", DspFlag::perVoice);
  // Wire makes an output on the sending module only, so vca has none and the last outputs in the
  // chain are those of osc and env.
  Wire(osc, vca);
  Wire(env, vca);
  p.s.PrepareVoices();
  const Voice& v = p.s.GetVoice(0);
  ASSERT_EQ(v.modules.size(), 5u);
  const UPlug* monitorIn = v.modules.back()->Plug(1);
  ASSERT_EQ(monitorIn->connections.size(), 1u) << "one monitor input, summed by the structure";
  EXPECT_EQ(p.s.steps.back(), "monitor:monitor");
  // The structure sums further wires into one input; the fake structure leaves them out, so only
  // the first chain end is wired directly.
  EXPECT_EQ(monitorIn->connections[0]->from, OutputOf(osc));
}

TEST(VoiceList, APolyphonicPathBetweenNoteSourcesIsThrownByPreparation) {
  PolyVoice p;
  // Makes the fake path check throw; PrepareVoices has to let the exception through to its caller.
  p.s.polyphonicPath = true;
  EXPECT_THROW(p.s.PrepareVoices(), PolyphonicPathFound);
}

TEST(VoiceList, CollectingListsNestedStructuresModulesBeforeTheStructureAndSortingIsByRank) {
  EngineFixture fx;
  TestStructure outer(fx);
  auto& a = AddModule(outer, "a", {});
  auto& inner = outer.Adopt(std::make_unique<TestStructure>(fx));
  auto& b = AddModule(outer, "b", {});
  auto& c = AddModule(inner, "c", {});
  auto& d = AddModule(inner, "d", {});
  std::vector<ug_base*> all;
  outer.CollectAllModules(all);
  EXPECT_EQ(all, (std::vector<ug_base*>{&a, &c, &d, &inner, &b}));

  // Higher rank comes first. Inner and b tie at 3 and keep the order they were added in. The one
  // call on outer also sorts the modules inside inner, 7 before 0.
  a.SetSortOrder(1);
  inner.SetSortOrder(3);
  b.SetSortOrder(3);
  c.SetSortOrder(0);
  d.SetSortOrder(7);
  outer.SortVoiceModules();
  const auto order = [](const Voice& v) {
    std::vector<ug_base*> out;
    for (const auto& m : v.modules) out.push_back(m.get());
    return out;
  };
  EXPECT_EQ(order(outer.GetVoice(0)), (std::vector<ug_base*>{&inner, &b, &a})) << "stable on ties";
  EXPECT_EQ(order(inner.GetVoice(0)), (std::vector<ug_base*>{&d, &c}));
}

TEST(VoiceList, CloningAWholeStructureClonesEveryModuleThenWiresEachCloneOnce) {
  EngineFixture fx;
  TestStructure prototype(fx);
  AddModule(prototype, "osc", DspFlag::perVoice);
  AddModule(prototype, "mixer", {});
  TestStructure clone(fx);
  CloneMap map;
  // Unlike CreateVoices, this clones the mixer too, though it is not per voice, and the clones get
  // the receiving structure as parent.
  clone.GetVoice(0).CloneAllModules(prototype.GetVoice(0), map);
  ASSERT_EQ(clone.GetVoice(0).modules.size(), 2u);
  EXPECT_EQ(map.size(), 2u);
  for (const auto& m : prototype.GetVoice(0).modules) {
    ug_base* c = map.Find(m.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Parent(), static_cast<IDspStructure*>(&clone));
  }
  auto outputs = clone.steps;
  std::erase_if(outputs, [](const std::string& s) { return !s.starts_with("outputs:"); });
  // Sorted so that the check does not depend on the order in which the clones' outputs are wired,
  // just on each appearing once.
  std::sort(outputs.begin(), outputs.end());
  EXPECT_EQ(outputs, (std::vector<std::string>{"outputs:mixer", "outputs:osc"}));

  clone.ConnectVoicesLikeOriginal(prototype, map);
  EXPECT_EQ(clone.steps.back().substr(0, 8), "connect:");
  // Two connect steps over the whole run for two modules, so no extra wiring pass has taken place.
  EXPECT_EQ(std::count_if(clone.steps.begin(), clone.steps.end(),
                          [](const std::string& s) { return s.starts_with("connect:"); }),
            2);
}

}  // namespace
}  // namespace quillon::test
