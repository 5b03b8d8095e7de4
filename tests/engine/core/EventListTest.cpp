/*
 * Checks how an EventProcessor orders, replaces, drops and moves its queued events, how timed
 * calls split a block, and how EventPool lends out events and payload blocks. Events are made by a
 * pool, queued with AddEvent, and read back either by walking the queue or from the probe's record
 * of what it handled. The tests of the pool alone hold the events themselves and must release
 * them, because the expected results depend on what is free.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/events/EventPool.h"
#include "tests/engine/core/ProbeModule.h"
#include "tests/support/FreshProcess.h"

namespace quillon::test {
namespace {

// The tag travels in parm3, so Tags can tell apart events that share time, type and pin.
struct Ev {
  std::int64_t time;
  std::int32_t type;
  std::int32_t pin;
  char tag;
};

std::string Tags(const EventProcessor& p) {
  std::string out;
  for (TimedEvent* e = p.EarliestEvent(); e; e = p.LaterEvent(e))
    out += static_cast<char>(e->parm3);
  return out;
}

void Add(EventProcessor& p, EventPool& pool, const Ev& ev) {
  p.AddEvent(pool.Make(ev.time, ev.type, ev.pin, 0, ev.tag));
}

TEST(EventList, InsertionOrderFollowsTimePinIndexAndArrival) {
  // Types 50 and 51 stand for events that belong to no pin; the set and streaming types are pin
  // events.
  constexpr std::int32_t kOther = 50, kSet = UET_EVENT_SETPIN, kStart = UET_EVENT_STREAMING_START;
  struct Case {
    const char* what;
    std::vector<Ev> added;
    std::string order;
  };
  // In the case "after a lower pin", c for pin 2 passes b, which has no pin, and stops behind a
  // for pin 1, giving "acb".
  const Case cases[] = {
      {"equal times keep arrival order",
       {{10, kOther, 0, 'a'}, {10, 51, 0, 'b'}, {5, kOther, 0, 'c'}},
       "cab"},
      {"second value of a pin at one time replaces the first",
       {{10, kSet, 2, 'a'}, {10, kSet, 2, 'b'}},
       "b"},
      {"a value replaces a stream state of that pin and time",
       {{10, kStart, 1, 'a'}, {10, kSet, 1, 'b'}},
       "b"},
      {"a stream state replaces a value too",
       {{10, kSet, 1, 'a'}, {10, UET_EVENT_STREAMING_STOP, 1, 'b'}},
       "b"},
      {"pin events of one time ascend by pin",
       {{10, kSet, 3, 'a'}, {10, kSet, 1, 'b'}, {10, kSet, 2, 'c'}},
       "bca"},
      {"a later time keeps both values", {{10, kSet, 1, 'a'}, {11, kSet, 1, 'b'}}, "ab"},
      {"pin events go before other events of their time",
       {{10, kOther, 0, 'a'}, {10, kSet, 1, 'b'}},
       "ba"},
      {"after a lower pin, past other events",
       {{10, kSet, 1, 'a'}, {10, kOther, 0, 'b'}, {10, kSet, 2, 'c'}},
       "acb"},
      {"an earlier event goes first", {{10, kOther, 0, 'a'}, {3, kSet, 1, 'b'}}, "ba"},
  };
  EngineFixture fx;
  for (const auto& c : cases) {
    // A new module for every case starts with an empty queue, while the pool is shared.
    ProbeModule& m = fx.Adopt(std::make_unique<ProbeModule>());
    for (const auto& ev : c.added) Add(m, fx.engine.Events(), ev);
    EXPECT_EQ(Tags(m), c.order) << c.what;
  }
}

class EventListAtLaterBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two blocks of 96 samples leave the clock at the start of the second, so the tests can queue
    // events before, at and after it.
    fx.engine.Process(192);  // the block-start clock is now 96
    ASSERT_EQ(fx.engine.BlockStartClock(), 96);
  }
  // Must be declared before m and pool, since members are initialised in this order and both come
  // from fx.
  EngineFixture fx;
  ProbeModule& m = fx.Adopt(std::make_unique<ProbeModule>());
  EventPool& pool = fx.engine.Events();
};

TEST_F(EventListAtLaterBlock, DropOlderPinEventsKeepsTheLatestUpToBlockStart) {
  Add(m, pool, {50, UET_EVENT_SETPIN, 1, 'a'});
  Add(m, pool, {60, UET_EVENT_STREAMING_START, 1, 'b'});
  Add(m, pool, {96, UET_EVENT_SETPIN, 1, 'c'});
  Add(m, pool, {100, UET_EVENT_SETPIN, 1, 'd'});
  Add(m, pool, {50, UET_EVENT_SETPIN, 2, 'e'});
  // For pin 1, a at 50 and b at 60 give way to c at 96, which still counts as up to block start.
  // The later d stays, and e belongs to pin 2.
  m.DropOlderPinEvents(1);
  EXPECT_EQ(Tags(m), "ecd");
}

TEST_F(EventListAtLaterBlock, DeleteEventsOfTypeSparesLaterAndOtherEvents) {
  Add(m, pool, {90, 50, 0, 'a'});
  Add(m, pool, {96, 50, 0, 'b'});
  Add(m, pool, {97, 50, 0, 'c'});
  Add(m, pool, {90, 51, 0, 'd'});
  // The limit includes the block start: a at 90 and b at 96 go, c at 97 stays, and d has another
  // type.
  m.DeleteEventsOfType(50);
  EXPECT_EQ(Tags(m), "dc");
}

TEST(EventList, SetBlockStartMovesOnlyEarlierEvents) {
  EngineFixture fx;
  ProbeModule& m = fx.Adopt(std::make_unique<ProbeModule>());
  for (std::int64_t t : {90, 95, 100, 120}) m.AddEvent(fx.engine.Events().Make(t, 50));
  m.SetBlockStart(100);
  std::vector<std::int64_t> times;
  for (TimedEvent* e = m.EarliestEvent(); e; e = m.LaterEvent(e)) times.push_back(e->time);
  // 90 and 95 are raised to 100, where they join the event already there; 120 is untouched.
  EXPECT_EQ(times, (std::vector<std::int64_t>{100, 100, 100, 120}));
  EXPECT_EQ(m.Clock(), 100);
}

TEST(EventList, AnEventWakesASleepingModuleUnlessItIsSuspended) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  // Taken out of the run list and put to sleep first, so the checks below show whether AddEvent
  // brought the module back.
  fx.engine.SuspendModule(&m);
  m.SetSleeping(true);
  m.AddFlags(DspFlag::suspended);
  m.AddEvent(fx.engine.Events().Make(5, 50));
  EXPECT_TRUE(m.IsSleeping());
  EXPECT_FALSE(m.IsInRunList());

  m.ClearFlags(DspFlag::suspended);
  m.AddEvent(fx.engine.Events().Make(6, 50));
  EXPECT_FALSE(m.IsSleeping());
  EXPECT_TRUE(m.IsInRunList());
}

TEST(EventList, TimedCallRunsTheMemberAtItsTime) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  m.AddTimedCall<&ProbeModule::Tick>(40);
  m.onProcess = [](ProbeModule& p, std::int32_t, std::int32_t) {
    // Checked inside the process call, so it also proves that the tick comes before the samples
    // from 40 on and not merely within the block.
    EXPECT_EQ(p.ticks, p.Clock() >= 40 ? 1 : 0);
  };
  fx.engine.Process(96);
  EXPECT_EQ(m.ticks, 1);
  // The call at 40 splits the block: 40 samples from offset 0 at clock 0, then the other 56 from
  // offset 40 at clock 40.
  EXPECT_EQ(m.calls, (std::vector<ProcessCall>{{0, 40, 0}, {40, 56, 40}}));
}

// Timers whose period rounds down to no samples, or below: they queue themselves again at the
// sample they run at, or before it.
void RearmAtOnce(EventProcessor* target) { target->AddTimedCall(target->Clock(), RearmAtOnce); }
void RearmEarlier(EventProcessor* target) {
  target->AddTimedCall(target->Clock() - 5, RearmEarlier);
}
void Nothing(EventProcessor*) {}

// Such a timer runs once a sample and the block returns, in a module whose process function the
// run list calls directly as in one it calls through Process.
TEST(EventList, ATimerThatReArmsAtItsOwnSampleMovesOnToTheNext) {
  // The danger tested is a Process that never returns, hence the separate process with a limit.
  InFreshProcessWithin(120, [] {
    for (const TimedCallFn timer : {RearmAtOnce, RearmEarlier}) {
      for (const bool direct : {true, false}) {
        EngineFixture fx;
        ProbeModule& m = fx.AddProbe(1);
        m.SetRunsDirect(direct);
        m.AddTimedCall(10, timer);
        fx.engine.Process(96);
        fx.engine.Process(96);
        std::vector<HandledEvent> expected;
        // Both timers must give the same list, one call for each sample from 10 to 191, although
        // one of them asks for a time 5 samples back.
        for (std::int64_t t = 10; t < 192; ++t) expected.push_back({t, kEventTimedCall, 0});
        EXPECT_EQ(m.handled, expected);
        EXPECT_EQ(m.Clock(), 192);
        // One call covers samples 0 to 9, then 182 calls cover one sample each, 183 in all.
        ASSERT_EQ(m.calls.size(), 1u + 96 + 96 - 10);
        // Offset 95 in the second block, which began at clock 96, is clock 191.
        EXPECT_EQ(m.calls.back(), (ProcessCall{95, 1, 191}));
      }
    }
  });
}

// Only a timed call's own calls wait for the next sample: one queued at the current sample while
// another event is handled runs at that sample, as the events a handler adds always did.
TEST(EventList, ATimedCallQueuedAtTheCurrentSampleByAnotherEventRunsAtIt) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  m.onEvent = [](ProbeModule& p, const TimedEvent& e) {
    // The type check means that just the notify event queues a call. Clock is 20 at that moment,
    // and the call is handled at 20 too, behind the event that queued it.
    if (e.type == UET_UI_NOTIFY) p.AddTimedCall(p.Clock(), Nothing);
  };
  m.AddEvent(fx.engine.Events().Make(20, UET_UI_NOTIFY, 7, 0));
  fx.engine.Process(96);
  EXPECT_EQ(m.handled,
            (std::vector<HandledEvent>{{20, UET_UI_NOTIFY, 7}, {20, kEventTimedCall, 0}}));
}

TEST(EventPool, ExhaustedPoolGivesNoEventAndRecoversOnRelease) {
  EventPool pool(2);
  TimedEvent* a = pool.Make(0, 50);
  TimedEvent* b = pool.Make(0, 50);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  // Both events are out, so the third request gets null and is counted as a failure.
  EXPECT_EQ(pool.Make(0, 50), nullptr);
  EXPECT_EQ(pool.Failures(), 1);
  EventPool::Release(a);
  // With b still held, c has to use the room that a gave back, so the checks below show that a
  // reused event carries its new values.
  TimedEvent* c = pool.Make(7, 51, 1, 2, 3, 4);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->time, 7);
  EXPECT_EQ(c->parm4, 4);
  EXPECT_EQ(c->extraData, nullptr);
  EventPool::Release(b);
  EventPool::Release(c);
  EXPECT_EQ(pool.FreeEvents(), 2);
}

TEST(EventPool, PayloadsUpToTheLargestClassFitAndAreCopied) {
  EventPool pool(4);
  TimedEvent* e = pool.Make(0, UET_EVENT_MIDI);
  const std::string head = "\xF0\x7E", tail(100, 'x');
  ASSERT_TRUE(pool.AttachPayload(*e, head.data(), 2, tail.data(), 100));
  // The two pieces end up back to back in one block, 2 + 100 = 102 bytes.
  EXPECT_EQ(std::string(static_cast<const char*>(e->extraData), 102), head + tail);
  // One byte more than the largest payload allowed.
  const std::vector<char> huge(EventPool::kLargestPayload + 1);
  EXPECT_FALSE(pool.AttachPayload(*e, huge.data(), static_cast<std::int32_t>(huge.size())));
  EventPool::Release(e);
}

// One value fanned out to many pins takes one block however many events carry it; the block is
// free again only after the maker and every event let go.
TEST(EventPool, ASharedPayloadLivesUntilItsLastHolderLetsGo) {
  EventPool pool(8);
  const std::string big(40000, 'b');  // the largest class: two blocks
  EventPool::Payload shared;
  ASSERT_TRUE(pool.MakePayload(shared, big.data(), static_cast<std::int32_t>(big.size())));
  std::vector<TimedEvent*> events;
  for (int i = 0; i < 5; ++i) {
    // The event is given the size here, since SharePayload receives just the event and the block.
    events.push_back(pool.Make(0, UET_EVENT_SETPIN, 0, static_cast<std::int32_t>(big.size())));
    pool.SharePayload(*events.back(), shared);
  }
  // The maker lets go first; from here on the five events alone keep the block in use.
  pool.DropPayload(shared);
  EventPool::Payload other;
  ASSERT_TRUE(pool.MakePayload(other, big.data(), static_cast<std::int32_t>(big.size())));
  EventPool::Payload none;
  // Shared and other now fill both blocks. That other could still be made proves that the five
  // events use one block between them.
  EXPECT_FALSE(pool.MakePayload(none, big.data(), static_cast<std::int32_t>(big.size())));
  for (TimedEvent* e : events) {
    EXPECT_EQ(std::string(static_cast<const char*>(e->extraData), big.size()), big);
    EventPool::Release(e);
  }
  // Succeeds because the last event has released the shared block, while other still holds the
  // second one.
  EXPECT_TRUE(pool.MakePayload(none, big.data(), static_cast<std::int32_t>(big.size())));
  pool.DropPayload(none);
  pool.DropPayload(other);

  pool.Provide({100, 5});  // grows to what a graph asks for, never shrinks
  EXPECT_EQ(pool.TotalEvents(), 100);
  std::vector<EventPool::Payload> large(5);
  // Five payloads of the largest class are held at once, where two were the limit before Provide.
  for (auto& p : large) EXPECT_TRUE(pool.MakePayload(p, big.data(), 40000));
  for (auto& p : large) pool.DropPayload(p);
  pool.Provide({10, 1});
  EXPECT_EQ(pool.TotalEvents(), 100);
}

// A negative length must not move the copy outside the block it was given.
TEST(EventPool, NegativePayloadSizesAreRefused) {
  struct Case {
    std::int32_t size, size2;
  };
  const std::string bytes(16, 'x');
  // Each pair defeats a simpler check. -4 and 8 add up to a valid 4, yet the second piece would
  // start 4 bytes before the block; 8 and -4 also give 4, but the first piece alone is 8 bytes
  // long; -1 and 0 give a negative total.
  for (const Case c : {Case{-4, 8}, Case{8, -4}, Case{-1, 0}}) {
    EventPool pool(1);
    TimedEvent* e = pool.Make(0, UET_EVENT_MIDI);
    EXPECT_FALSE(pool.AttachPayload(*e, bytes.data(), c.size, bytes.data(), c.size2))
        << c.size << ", " << c.size2;
    EXPECT_EQ(e->extraData, nullptr);
    // A refused size counts as a failure just as an exhausted pool does; the new pool for every
    // case keeps the count at 1.
    EXPECT_EQ(pool.Failures(), 1);
    EventPool::Release(e);
  }
}

TEST(EventTypeNames, NamesTheUetTypesOnly) {
  EXPECT_STREQ(EventTypeName(UET_EVENT_SETPIN), "UET_EVENT_SETPIN");
  EXPECT_STREQ(EventTypeName(UET_DEACTIVATE_VOICE), "UET_DEACTIVATE_VOICE");
  // Types outside the UET group share one fallback text, which is compared letter by letter, so
  // its spelling here must match the engine's.
  EXPECT_STREQ(EventTypeName(kEventNoteOn), "UnKnowen");
  EXPECT_STREQ(EventTypeName(kEventOpen), "UnKnowen");
}

}  // namespace
}  // namespace quillon::test
