// The application's engine life cycle over a graph of its own: start, a loop reported once with
// no engine left, stop and shut down, and restart requests while running and while suspended.
#include <gtest/gtest.h>

#include "engine/container/ug_container.h"
#include "engine/master/QnAudioMaster.h"
#include "engine/module/FeedbackTrace.h"
#include "engine/queue/QueMessages.h"
#include "plugin/engine/HostGraph.h"
#include "tests/plugin/app/TestApp.h"
#include "tests/support/MessageBoxRecorder.h"

namespace quillon::test {
namespace {

// Runs the application's engine start, stop, restart and shutdown over a graph holding one empty
// container. The app fetches the graph through GetHostGraph, has it create and initialise its
// root, and tells it to forget the root on shutdown. The counters let the tests tell a resume,
// which builds nothing, from a rebuild. Setting loopKind before the start makes initialisation
// fail as a feedback loop would.
class FakeGraph : public HostGraph {
 public:
  ug_base* CreateDspGraph() override {
    ++builds;
    root = new ug_container;
    return root;
  }
  void InitialiseDspGraph() override {
    // Thrown after CreateDspGraph has made a root, so the app must clean up a half-started engine;
    // 0 means no loop.
    if (loopKind != 0) throw FeedbackTrace(static_cast<FeedbackTrace::Kind>(loopKind), nullptr);
  }
  ug_base* DspGraph() override { return root; }
  void ForgetDspObjects() override {
    // Drops the pointer without deleting the container, which this graph does not own once it has
    // handed it out.
    root = nullptr;
    ++forgets;
  }
  void AddHostIoModules(ModuleFactory&) override {}
  ug_base* root = nullptr;
  std::int32_t loopKind = 0;
  int builds = 0;
  int forgets = 0;
};

// Answers null when withGraph is false, standing for a plug-in that has no graph; the tests set
// the switch before InitInstance.
class GraphApp : public TestApp {
 public:
  FakeGraph graph;
  bool withGraph = true;

 protected:
  HostGraph* GetHostGraph() override { return withGraph ? &graph : nullptr; }
};

TEST(EngineLifeCycleTest, StartsOnceStopsAndShutsDownOnlyAGraphThatExists) {
  GraphApp app;
  app.InitInstance();
  app.ShutdownGraph();
  EXPECT_EQ(app.graph.forgets, 0) << "no graph before the first start: nothing happens";
  app.EnsureEngineStarted();
  ASSERT_NE(app.Engine(), nullptr);
  EXPECT_TRUE(app.IsEngineRunning());
  // Kept to show that starting again after a stop returns the very same engine: builds stays at 1
  // until the shutdown.
  QnAudioMaster* engine = app.Engine();
  EXPECT_FALSE(app.StartEngine()) << "an engine exists";
  app.MarkEngineStopped();
  EXPECT_FALSE(app.IsEngineRunning());
  app.EnsureEngineStarted();
  EXPECT_EQ(app.Engine(), engine) << "resume keeps the engine";
  EXPECT_EQ(app.graph.builds, 1);
  app.ShutdownGraph();
  EXPECT_EQ(app.Engine(), nullptr);
  EXPECT_EQ(app.graph.forgets, 1);
  GraphApp without;
  without.withGraph = false;
  without.InitInstance();
  EXPECT_FALSE(without.StartEngine());
  without.EnsureEngineStarted();
  EXPECT_EQ(without.Engine(), nullptr) << "no graph: the plug-in runs silent";
}

TEST(EngineLifeCycleTest, ALoopIsReportedOncePerInstanceAndLeavesNoEngine) {
  ScopedMessageBoxRecorder boxes;
  struct Case {
    std::int32_t kind;
    const char16_t* start;
  } cases[] = {{1, u"This patch contains a FEEDBACK path, Please remove.\n"},
               {3,
                u"This patch contains a Polyphonic path between two MIDI-CVs (or similar)., Please "
                u"remove.\n"}};
  for (const Case& c : cases) {
    // The recorder outlives both cases, while each case gets a new app. The second case therefore
    // shows that the report is remembered per instance, not for the whole process.
    boxes->Clear();
    GraphApp app;
    app.InitInstance();
    app.graph.loopKind = c.kind;
    app.EnsureEngineStarted();
    EXPECT_EQ(app.Engine(), nullptr);
    ASSERT_EQ(boxes->Count(), 1u);
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(boxes->Boxes()[0].text.rfind(c.start, 0), 0u);
    EXPECT_NE(boxes->Boxes()[0].text.find(u"remove one of its wires in the project, then bundle"),
              std::u16string::npos);
    app.EnsureEngineStarted();
    EXPECT_EQ(app.Engine(), nullptr) << "the next attempt builds and fails again";
    EXPECT_EQ(boxes->Count(), 1u) << "and does not show the same message again";
  }
}

TEST(EngineLifeCycleTest, ARestartWhileRunningWaitsForTheFadeAndWhileSuspendedForTheNextResume) {
  GraphApp app;
  app.InitInstance();
  app.EnsureEngineStarted();
  app.RequestRestart();
  app.RequestRestart();  // two requests during one fade
  EXPECT_TRUE(app.IsRestartPending());
  my_output_stream& out = app.GetDspToGuiStream();
  // Written by hand, as no audio block runs here to finish a fade. The first one uses up the
  // pending restart that both requests share, so the second finds none.
  WriteEmptyMessage(out, CQuillonAppBase::kAppHandle, kMsgFadeDone);
  WriteEmptyMessage(out, CQuillonAppBase::kAppHandle, kMsgFadeDone);
  app.OnTimerTick();
  EXPECT_EQ(app.stopsForRestart, 1) << "one rebuild";
  EXPECT_FALSE(app.IsRestartPending());

  app.MarkEngineStopped();  // suspended: no block will fade
  app.RequestRestart();
  // Taking the flag also clears it, so one request leads to one rebuild and the second take
  // answers false.
  EXPECT_TRUE(app.TakeRestartPending()) << "the next resume rebuilds";
  EXPECT_FALSE(app.TakeRestartPending());
}

}  // namespace
}  // namespace quillon::test
