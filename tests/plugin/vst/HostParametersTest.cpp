// Host parameter wrappers: list order, changes from the GUI thread and through the engine's
// ring, and the filters of automation notices to the host.
#include <gtest/gtest.h>

#include "engine/master/QnAudioMaster.h"
#include "plugin/vst/HostParameters.h"
#include "tests/plugin/support/TestStructure.h"
#include "tests/support/FakeShell.h"

namespace quillon::test {
namespace {

// Records each notice in the order it arrives, so a test can check both how many reached the host
// and what they carried. The wrapper keeps the pointer given to Init and calls it on later
// changes.
struct Sink : HostAutomationSink {
  void AutomateHost(std::int32_t index, float value) override { calls.push_back({index, value}); }
  std::vector<std::pair<std::int32_t, float>> calls;
};

// The wrappers built on the result hold it by reference, so the caller keeps the returned pointer
// alive as long as its wrapper is used.
std::unique_ptr<TestParameter> Parameter(std::u16string name, bool persistent, float value = 0.0f) {
  auto p = std::make_unique<TestParameter>();
  p->name = std::move(name);
  p->persistent = persistent;
  p->value = value;
  return p;
}

TEST(HostParameterOrderTest, PersistentFirstThenNameAndEqualKeysKeepCollectionOrder) {
  std::vector<std::unique_ptr<TestParameter>> sources;
  sources.push_back(Parameter(u"b", true));
  sources.push_back(Parameter(u"a", false));
  sources.push_back(Parameter(u"a", true));
  sources.push_back(Parameter(u"ab", true));
  sources.push_back(Parameter(u"a", true, 0.5f));  // equal to the third: stays after it
  sources.push_back(Parameter(u"\u00e9", true));   // above ASCII in UTF-16 code units
  std::vector<std::unique_ptr<param_info_new>> list;
  for (auto& s : sources) list.push_back(std::make_unique<param_info_new>(*s));
  SortHostParameters(list);
  const std::vector<const HostParameterSource*> expected = {sources[2].get(), sources[4].get(),
                                                            sources[3].get(), sources[0].get(),
                                                            sources[5].get(), sources[1].get()};
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(&list[i]->Source(), expected[i]) << i;
}

TEST(HostParameterTest, InitCachesTheValueAndStoresTheHostIndex) {
  auto source = Parameter(u"Cutoff", true, 0.25f);
  param_info_new wrapper(*source);
  Sink sink;
  wrapper.Init(&sink, 7);
  EXPECT_EQ(wrapper.GetValue(), 0.25f);
  EXPECT_EQ(source->hostIndex, 7);
  EXPECT_EQ(source->sets, 0) << "Init tells nobody";
}

TEST(HostParameterTest, HostChangeOnTheGuiThreadIsAppliedAndNotEchoedToTheHost) {
  auto source = Parameter(u"Cutoff", true, 0.25f);
  param_info_new wrapper(*source);
  Sink sink;
  wrapper.Init(&sink, 0);
  // Runs inside SetFromHost, so the wrapper is re-entered with the value it is just applying. 0.75
  // must already count as known to the host by then; measured against the old 0.25 it would look
  // like a new change and be sent back.
  source->onSet = [&](float v) {
    wrapper.AutomateHost(v);
  };  // the document reports the change back
  wrapper.SetFromHost(0.75f);
  EXPECT_EQ(source->value, 0.75f);
  EXPECT_EQ(wrapper.GetValue(), 0.75f);
  EXPECT_TRUE(sink.calls.empty());
  // A parameter that echoes host changes does tell the host (the value differs from the cache).
  source->echoes = true;
  // The source settles on another value than the host sent: 0.5 comes in, 0.625 is reported, and
  // the host has to hear of it. Both are exact in binary, so the comparison below needs no
  // tolerance.
  source->onSet = [&](float v) { wrapper.AutomateHost(v + 0.125f); };
  wrapper.SetFromHost(0.5f);
  ASSERT_EQ(sink.calls.size(), 1u);
  EXPECT_EQ(sink.calls[0], std::make_pair(0, 0.625f));
}

TEST(HostParameterTest, AutomationNoticeFilters) {
  struct Case {
    const char* what;
    bool isPrivate, noAutomation, automatable, echoes;
    float value;
    bool told;
  };
  // Each case starts from a cached 0.25, so 0.5 is a change and 0.25 is not. Echoing makes up for
  // not being automatable, but does not override private.
  const Case cases[] = {
      {"editor change", false, false, true, false, 0.5f, true},
      {"value the host knows", false, false, true, false, 0.25f, false},
      {"private", true, false, true, false, 0.5f, false},
      {"no-automation mark", false, true, true, false, 0.5f, false},
      {"not automatable", false, false, false, false, 0.5f, false},
      {"not automatable but echoes", false, false, false, true, 0.5f, true},
      {"echoes but private", true, false, false, true, 0.5f, false},
  };
  for (const Case& c : cases) {
    auto source = Parameter(u"P", true, 0.25f);
    source->isPrivate = c.isPrivate;
    source->noAutomation = c.noAutomation;
    source->automatable = c.automatable;
    source->echoes = c.echoes;
    param_info_new wrapper(*source);
    Sink sink;
    wrapper.Init(&sink, 3);
    wrapper.AutomateHost(c.value);
    EXPECT_EQ(sink.calls.size(), c.told ? 1u : 0u) << c.what;
    EXPECT_EQ(wrapper.GetValue(), c.value) << c.what << ": the cache follows the document";
  }
}

// The shell is declared before the engine, which takes its address, so it is built first and
// destroyed last.
class RingTest : public testing::Test {
 protected:
  void SetUp() override { engine_.SetRunning(true); }
  FakeShell shell_;
  QnAudioMaster engine_{44100.0f, &shell_};
};

// The first change queues the wrapper and marks it pending; the second finds the mark and only
// replaces 3 with 5. The one entry then applies whatever value is current when the block runs.
TEST_F(RingTest, TwoChangesBeforeABlockQueueOnceAndTheLatestWins) {
  TestStructure top;
  param_info_patch program;
  program.Init(&top);
  EXPECT_TRUE(program.QueueFromHost(3, &engine_));
  EXPECT_TRUE(program.QueueFromHost(5, &engine_));
  EXPECT_TRUE(program.IsPending());
  engine_.Process(32);
  EXPECT_EQ(top.dspProgram, 5);
  EXPECT_EQ(top.dspProgramSets, 1) << "pushed into the ring once";
  EXPECT_FALSE(program.IsPending());
  EXPECT_TRUE(program.QueueFromHost(2, &engine_));
  engine_.Process(32);
  EXPECT_EQ(top.dspProgram, 2) << "the mark was cleared, so the next change is queued again";
}

TEST_F(RingTest, FullRingRefusesAndClearsThePendingMark) {
  struct Filler : QueuedParameter {
    void ApplyQueued(QnAudioMaster&) override {}
  };
  // Sized once and never grown, because the ring holds the fillers' addresses until the block
  // below drains it.
  std::vector<Filler> fillers(HostParameterRing::kSlots);
  for (Filler& f : fillers) ASSERT_TRUE(engine_.QueueParameter(&f));
  auto source = Parameter(u"P", true);
  param_info_new wrapper(*source);
  Sink sink;
  wrapper.Init(&sink, 0);
  EXPECT_FALSE(wrapper.QueueFromHost(0.5f, &engine_));
  EXPECT_FALSE(wrapper.IsPending()) << "a refused change must not block later ones";
  // Empties the ring, so the next change finds a slot. Had the refused 0.5 left its mark, 0.75
  // would pass for already queued while no entry existed to deliver it.
  engine_.Process(32);
  EXPECT_TRUE(wrapper.QueueFromHost(0.75f, &engine_));
}

// With a null engine the call still accepts the value but leaves the source untouched until
// ApplyDeferred. The later 0.5 overwrites 0.25, so the source is set once, and the result tells
// whether anything was waiting.
TEST(HostParameterTest, WithoutAnEngineTheChangeWaitsForTheGuiThread) {
  auto source = Parameter(u"P", true, 0.0f);
  param_info_new wrapper(*source);
  Sink sink;
  wrapper.Init(&sink, 0);
  EXPECT_TRUE(wrapper.QueueFromHost(0.25f, nullptr));
  EXPECT_TRUE(wrapper.QueueFromHost(0.5f, nullptr));
  EXPECT_EQ(source->sets, 0);
  EXPECT_TRUE(wrapper.ApplyDeferred());
  EXPECT_EQ(source->value, 0.5f);
  EXPECT_EQ(source->sets, 1);
  EXPECT_FALSE(wrapper.ApplyDeferred()) << "nothing waits any more";
}

}  // namespace
}  // namespace quillon::test
