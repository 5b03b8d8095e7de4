/*
 * Checks the ranks SortModules gives and the loops it reports, on bare modules that never process
 * anything. An ordinary module that feeds nothing ranks 0, a driver ranks above what it feeds, and
 * the sort returns the highest rank. A loop leaves the sort as a thrown FeedbackTrace, which
 * SortGraph turns into a return value so that a test can compare its wires. The last test sorts a
 * very long chain on a thread with a small stack.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <memory>
#include <vector>

#include "engine/module/PlugConnection.h"
#include "engine/container/ExecutionOrder.h"
#include "engine/module/ug_base.h"

namespace quillon::test {
namespace {

// Modules joined by control wires; nothing runs, only ranks are given.
class SortGraph {
 public:
  // The vector holds pointers to the modules, so references returned earlier stay good when it
  // grows.
  ug_base& Add(DspFlags flags = {}) {
    modules_.push_back(std::make_unique<ug_base>());
    modules_.back()->AddFlags(flags);
    return *modules_.back();
  }
  // Adds a new plug at both ends for every wire, so a module can take several wires without two of
  // them sharing an input.
  PlugConnection* Wire(ug_base& from, ug_base& to) {
    UPlug* out = from.AddPlug(std::make_unique<UPlug>(&from, kDirOut, kDtFloat));
    UPlug* in = to.AddPlug(std::make_unique<UPlug>(&to, kDirIn, kDtFloat));
    return PlugConnection::Join(out, in);
  }
  // Lists the modules in the order they were added, which is the order the sort sees; the graph
  // keeps ownership.
  std::vector<ug_base*> List() const {
    std::vector<ug_base*> list;
    for (const auto& m : modules_) list.push_back(m.get());
    return list;
  }
  std::int32_t Sort() { return SortModules(List()); }
  FeedbackTrace SortExpectingLoop() {
    try {
      Sort();
    } catch (const FeedbackTrace& trace) {
      return trace;
    }
    // FAIL would not compile here, since it returns without a value; this records the failure and
    // lets the function return a trace.
    ADD_FAILURE() << "no loop reported";
    return FeedbackTrace(FeedbackTrace::kFeedbackLoop, nullptr);
  }

 private:
  std::vector<std::unique_ptr<ug_base>> modules_;
};

TEST(ExecutionOrderTest, RankIsOneAboveTheHighestModuleFed) {
  SortGraph g;
  // Sinks come first in the list: ranks must not depend on where the sort starts.
  ug_base& e = g.Add();
  ug_base& d = g.Add();
  ug_base& b = g.Add();
  ug_base& c = g.Add();
  ug_base& a = g.Add();
  ug_base& lone = g.Add();
  g.Wire(b, d);
  g.Wire(c, d);
  g.Wire(a, b);
  g.Wire(a, c);
  g.Wire(c, e);
  g.Wire(d, e);

  EXPECT_EQ(g.Sort(), 3);
  EXPECT_EQ(e.SortOrder(), 0);
  EXPECT_EQ(d.SortOrder(), 1);
  EXPECT_EQ(b.SortOrder(), 2);
  // The longest way down counts: c feeds e at 0 and d at 1, so it gets 2, not 1.
  EXPECT_EQ(c.SortOrder(), 2);
  EXPECT_EQ(a.SortOrder(), 3);
  EXPECT_EQ(lone.SortOrder(), 0);
}

TEST(ExecutionOrderTest, ModuleThatRunsEarlyRanks200AboveWhatItFeeds) {
  SortGraph g;
  ug_base& source = g.Add();
  ug_base& early = g.Add(DspFlag::runsEarly);
  ug_base& sink = g.Add();
  ug_base& idle = g.Add();
  ug_base& idleEarly = g.Add(DspFlag::runsEarly);
  g.Wire(source, early);
  g.Wire(early, sink);

  EXPECT_EQ(g.Sort(), 202);
  EXPECT_EQ(sink.SortOrder(), 0);
  // The flag adds 200 to the usual rank: sink has 0, so early gets 0 + 1 + 200 = 201 and source
  // one more. With nothing to feed, idleEarly gets 0 + 200.
  EXPECT_EQ(early.SortOrder(), 201);
  EXPECT_EQ(source.SortOrder(), 202);
  EXPECT_EQ(idle.SortOrder(), 0);
  EXPECT_EQ(idleEarly.SortOrder(), 200);
}

TEST(ExecutionOrderTest, ThreeModuleCycleIsReportedClosingWireFirst) {
  SortGraph g;
  ug_base& a = g.Add();
  ug_base& b = g.Add();
  ug_base& c = g.Add();
  PlugConnection* ab = g.Wire(a, b);
  PlugConnection* bc = g.Wire(b, c);
  PlugConnection* ca = g.Wire(c, a);

  const FeedbackTrace trace = g.SortExpectingLoop();
  EXPECT_EQ(trace.kind, FeedbackTrace::kFeedbackLoop);
  // From a the walk passes b and c and finds a again over ca. The trace starts with that wire and
  // goes back along the path, bc and then ab.
  EXPECT_EQ(trace.connections, (std::vector<PlugConnection*>{ca, bc, ab}));
  EXPECT_EQ(trace.Message(),
            u"This patch contains a FEEDBACK path, Please remove.\nThe engine stays stopped until "
            u"the loop is broken: remove one of its wires in the project, then bundle the project "
            u"again.\n\n");
}

TEST(ExecutionOrderTest, LoopsAreReportedWithTheirOwnWiresOnly) {
  {
    SortGraph g;  // two modules through their first inputs
    ug_base& a = g.Add();
    ug_base& b = g.Add();
    PlugConnection* ab = g.Wire(a, b);
    PlugConnection* ba = g.Wire(b, a);
    EXPECT_EQ(g.SortExpectingLoop().connections, (std::vector<PlugConnection*>{ba, ab}));
  }
  {
    SortGraph g;  // a loop behind a source: the wire into the loop is not part of it
    ug_base& source = g.Add();
    ug_base& a = g.Add();
    ug_base& b = g.Add();
    g.Wire(source, a);
    PlugConnection* ab = g.Wire(a, b);
    PlugConnection* ba = g.Wire(b, a);
    EXPECT_EQ(g.SortExpectingLoop().connections, (std::vector<PlugConnection*>{ba, ab}));
  }
  {
    SortGraph g;  // a module feeding itself
    ug_base& a = g.Add();
    PlugConnection* aa = g.Wire(a, a);
    // The one wire both opens and closes the loop, and must be listed once.
    EXPECT_EQ(g.SortExpectingLoop().connections, (std::vector<PlugConnection*>{aa}));
  }
}

// A chain far deeper than a recursive walk could go on this thread's small stack.
void* SortDeepChain(void* result) {
  constexpr std::int32_t kLength = 50000;
  SortGraph g;
  ug_base* previous = &g.Add();
  ug_base* first = previous;
  for (std::int32_t i = 1; i < kLength; ++i) {
    ug_base& next = g.Add();
    g.Wire(*previous, next);
    previous = &next;
  }
  // The head of the chain comes first in the list, so a walk from there has to reach the far end
  // before it can give any rank. The ranks then run from 49999 at the head down to 0.
  const std::int32_t maximum = g.Sort();
  *static_cast<bool*>(result) =
      maximum == kLength - 1 && first->SortOrder() == kLength - 1 && previous->SortOrder() == 0;
  return nullptr;
}

TEST(ExecutionOrderThreadTest, DeepChainIsRankedWithoutExhaustingTheStack) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 256 KiB over 50000 modules is about 5 bytes for each, far less than one call frame, so a sort
  // that recursed along the chain would overflow.
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  bool ranked = false;
  // Without a thread there is nothing to join, so the test stops here if creation fails.
  ASSERT_EQ(pthread_create(&thread, &attr, &SortDeepChain, &ranked), 0);
  // The join must come before ranked is read, and it keeps that local variable alive while the
  // thread writes to it.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_TRUE(ranked);
}

}  // namespace
}  // namespace quillon::test
