// The application: idle clients, application messages, dispatch by handle and the GUI timer.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "document/docob/ui_msg_target.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/QueMessages.h"
#include "engine/timer/TimerClient.h"
#include "tests/plugin/app/TestApp.h"
#include "tests/support/ManualTimerClock.h"
#include "tests/support/MessageBoxRecorder.h"

namespace quillon::test {
namespace {

// Drives the application object by hand, with no engine and no host. A test queues work by adding
// idle clients or by writing messages into the DSP-to-GUI stream, then calls OnTimerTick, which
// handles the waiting messages and walks the idle list. Effects are read back from counters on the
// app and its clients, from recorded message boxes or from a registered message target.
// InitInstance comes before the first tick wherever a test ticks. The last groups check the shared
// timer's interval, re-entry into a tick, and the queue load figures that are zeroed as they are
// taken.
constexpr std::int32_t kApp = CQuillonAppBase::kAppHandle;

// Reads one 32-bit value per message, so it fits messages written by WriteIntMessage; a message
// with another body would be misread here.
class Receiver : public ui_msg_target {
 public:
  void OnQueMessage(std::int32_t id, my_input_stream& stream) override {
    std::int32_t value = 0;
    stream >> value;
    received.push_back({id, value});
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> received;
};

TEST(AppIdleClientTest, GuiThreadAddCallsOnceAndListsOnlyClientsAnsweringTrue) {
  TestApp app;
  app.InitInstance();
  // A client without scripted answers, such as keeping, goes on answering true and stays listed.
  ScriptedIdleClient refusing, keeping;
  refusing.answers = {false};
  app.AddIdleClient(&refusing);
  app.AddIdleClient(&keeping);
  app.AddIdleClient(&keeping);  // listed once
  EXPECT_EQ(refusing.calls, 1);
  EXPECT_FALSE(app.HasIdleClient(&refusing));
  EXPECT_TRUE(app.HasIdleClient(&keeping));
  app.OnTimerTick();
  EXPECT_EQ(refusing.calls, 1) << "a client that refused at once is never called again";
  EXPECT_EQ(keeping.calls, 3) << "two immediate calls, then one per tick";
}

TEST(AppIdleClientTest, ClientsFromOtherThreadsJoinAtTheNextTickThreadTest) {
  TestApp app;
  app.InitInstance();
  ScriptedIdleClient posted, messaged;
  // The thread is joined at once, so the add has finished before the checks below; the zero calls
  // show that an add from another thread is deferred to the tick, not merely late.
  std::thread([&] { app.AddIdleClient(&posted); }).join();
  // The audio thread's road: an "idle" message with the client's address.
  WriteIdleClientMessage(app.GetDspToGuiStream(), &messaged);
  EXPECT_EQ(posted.calls, 0);
  EXPECT_FALSE(app.HasIdleClient(&posted));
  app.OnTimerTick();
  EXPECT_TRUE(app.HasIdleClient(&posted));
  EXPECT_TRUE(app.HasIdleClient(&messaged));
  EXPECT_EQ(posted.calls, 2) << "the first call on adding, then the tick's walk";
}

TEST(AppIdleClientTest, WalkStopsAfterAClientRemovedAnother) {
  TestApp app;
  app.InitInstance();
  ScriptedIdleClient first, removed, last;
  app.AddIdleClient(&first);
  app.AddIdleClient(&removed);
  app.AddIdleClient(&last);
  // Set after the adds, because adding calls a client at once and the removal must happen inside
  // the tick's walk.
  first.onIdle = [&] { app.RemoveIdleClient(&removed); };
  // This is 1, from the immediate call on adding; the first tick leaves it at 1 and the second
  // makes it 2.
  const int lastBefore = last.calls;
  app.OnTimerTick();
  EXPECT_FALSE(app.HasIdleClient(&removed));
  EXPECT_EQ(last.calls, lastBefore) << "the rest of the list waits for the next tick";
  first.onIdle = nullptr;
  app.OnTimerTick();
  EXPECT_EQ(last.calls, lastBefore + 1);
}

TEST(AppIdleClientTest, ClientAnsweringFalseDuringTheWalkIsDropped) {
  TestApp app;
  app.InitInstance();
  ScriptedIdleClient leaving, staying;
  // The first answer is used up by the immediate call on adding, which gets the client listed; the
  // second is given during the tick's walk and unlinks it.
  leaving.answers = {true, false};
  app.AddIdleClient(&leaving);
  app.AddIdleClient(&staying);
  app.OnTimerTick();
  EXPECT_FALSE(app.HasIdleClient(&leaving));
  EXPECT_EQ(staying.calls, 2) << "the walk goes on after an unlinked client";
}

TEST(AppMessageTest, FadeStopsForRestartOnlyWhenARestartIsPending) {
  TestApp app;
  app.InitInstance();
  my_output_stream& out = app.GetDspToGuiStream();
  WriteEmptyMessage(out, kApp, kMsgFadeDone);
  app.OnTimerTick();
  EXPECT_EQ(app.stopsForRestart, 0);
  // All three messages are handled in one tick, in the order written: the restart sets the pending
  // flag, the first fade stops the app and clears the flag, and the second fade changes nothing.
  WriteEmptyMessage(out, kApp, kMsgRestart);
  WriteEmptyMessage(out, kApp, kMsgFadeDone);
  WriteEmptyMessage(out, kApp, kMsgFadeDone);
  app.OnTimerTick();
  EXPECT_EQ(app.stopsForRestart, 1) << "the second fade finds no restart pending";
  EXPECT_FALSE(app.IsRestartPending());
}

// One tick handles all three messages in turn. The box's text and type flags must arrive
// unchanged, the stop shows up as one fadeOutAndStops, and the refresh must cope with a null
// engine.
TEST(AppMessageTest, MessageBoxStopAndRefreshWithoutEngine) {
  ScopedMessageBoxRecorder boxes;
  TestApp app;
  app.InitInstance();
  my_output_stream& out = app.GetDspToGuiStream();
  WriteMessageBoxMessage(out, u"Osc : bad table", platform::MB_ICONWARNING | platform::MB_OKCANCEL);
  WriteEmptyMessage(out, kApp, kMsgStop);
  WriteEmptyMessage(out, kApp, kMsgRefresh);  // no engine: nothing to take down
  app.OnTimerTick();
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Boxes()[0].text, u"Osc : bad table");
  EXPECT_EQ(boxes->Boxes()[0].type, platform::MB_ICONWARNING | platform::MB_OKCANCEL);
  EXPECT_EQ(app.fadeOutAndStops, 1);
  EXPECT_EQ(app.Engine(), nullptr);
}

TEST(AppMessageTest, MessagesReachTheirTargetByHandleAndUnknownHandlesAreSkipped) {
  TestApp app;
  app.InitInstance();
  Receiver receiver;
  app.handles.AssignHandle(&receiver, HandleRegistry::Pick::lowestFree);
  my_output_stream& out = app.GetDspToGuiStream();
  // A handle nobody holds. Its message comes first so that the test also proves its body is
  // skipped whole: if the 5 were left in the stream, the message after it would be read from the
  // wrong place.
  WriteIntMessage(out, receiver.GetHandle() + 1000, kMsgProgramFromDsp, 5);
  WriteIntMessage(out, receiver.GetHandle(), kMsgProgramFromDsp, 9);
  app.OnTimerTick();
  ASSERT_EQ(receiver.received.size(), 1u);
  EXPECT_EQ(receiver.received[0], std::make_pair(kMsgProgramFromDsp, 9));
  // The receiver is declared after the app and so is destroyed first; unregistering keeps the
  // registry from holding a pointer to a dead object.
  app.handles.Unregister(&receiver);
}

TEST(AppTimerTest, JoinsTheSharedTimerAt24MsAndTicksFromPumps) {
  ManualTimerClock clock;
  TestApp app;
  app.InitInstance();
  EXPECT_EQ(TimerManager::Instance().IntervalMs(), 24);
  ScriptedIdleClient client;
  app.AddIdleClient(&client);
  // 23 ms is one short of the interval, so no tick fires; the next millisecond makes 24 and fires
  // one. The client then has two calls, one on adding and one from that tick.
  EXPECT_EQ(clock.AdvanceAndPump(23), 0);
  EXPECT_EQ(clock.AdvanceAndPump(1), 1);
  EXPECT_EQ(client.calls, 2);
}

TEST(AppTimerTest, TickInsideATickReturnsAtOnce) {
  TestApp app;
  app.InitInstance();
  ScriptedIdleClient client;
  app.AddIdleClient(&client);
  // Set after the add, so that the inner tick runs from within a walk. Without the re-entry guard
  // the walk would call this client again and recurse without end; with it the calls are one on
  // adding and one from the outer tick.
  client.onIdle = [&] {
    app.OnTimerTick();
  };  // as a modal box opened from a tick lets the timer fire
  app.OnTimerTick();
  EXPECT_EQ(client.calls, 2) << "the inner tick walked no client";
}

// The queue monitor's statistics: peaks and spills since the last take, then zeros.
TEST(AppQueueLoadTest, PeaksAndSpillsAreTakenOnceThenReset) {
  TestApp app;
  app.InitInstance();
  my_output_stream& out = app.GetDspToGuiStream();
  WriteIntMessage(out, 1000, kMsgProgramFromDsp, 1);  // 16 bytes each, for nobody
  WriteIntMessage(out, 1000, kMsgProgramFromDsp, 2);
  // The peak is measured with both messages waiting, hence 2 x 16 = 32 bytes below.
  app.OnTimerTick();
  const std::vector<std::uint8_t> bytes(100, 0);
  app.GuiToDspQueue().Write(100, bytes.data());
  app.GuiToDspQueue().Publish();
  app.ServiceGuiToDspQueue();  // no engine: the bytes wait
  QueueLoads loads = app.TakeQueueLoads();
  EXPECT_EQ(loads.guiToDsp.peak, 100);
  EXPECT_EQ(loads.guiToDsp.ringSize, 32768);
  EXPECT_FALSE(loads.guiToDsp.spilled);
  EXPECT_EQ(loads.dspToGui.peak, 32);
  EXPECT_EQ(loads.dspToGui.ringSize, 10000);
  EXPECT_FALSE(loads.dspToGui.spilled);
  // The 100 bytes are still in the ring, yet the peak reads 0: it is raised when the queue is
  // serviced, and no service ran since the last take.
  loads = app.TakeQueueLoads();
  EXPECT_EQ(loads.guiToDsp.peak, 0);
  EXPECT_EQ(loads.dspToGui.peak, 0);

  // More than the DSP-to-GUI ring holds between two ticks: the tick sees the spill, once.
  for (int i = 0; i < 700; ++i) WriteIntMessage(out, 1000, kMsgProgramFromDsp, i);
  // 700 messages of 16 bytes make 11200, which is 1200 more than the ring's 10000, so the peak
  // counts the overflow too.
  app.OnTimerTick();
  loads = app.TakeQueueLoads();
  EXPECT_TRUE(loads.dspToGui.spilled);
  EXPECT_GT(loads.dspToGui.peak, 10000);
  // The audio side's service moves the overflow on; once the ring holds it, ticks see no spill.
  for (int i = 0; i < 3; ++i) {
    app.ServiceGuiToDspQueue();
    app.OnTimerTick();
  }
  // Discards what the loop's ticks gathered, so that the last check judges one fresh tick.
  app.TakeQueueLoads();
  app.OnTimerTick();
  EXPECT_FALSE(app.TakeQueueLoads().dspToGui.spilled);
}

// The audio thread raises the GUI-to-DSP peak while the GUI thread takes and resets it.
TEST(AppQueueLoadTest, TheGuiToDspPeakCrossesThreadsThreadTest) {
  TestApp app;
  app.InitInstance();
  const std::vector<std::uint8_t> bytes(64, 0);
  app.GuiToDspQueue().Write(64, bytes.data());
  app.GuiToDspQueue().Publish();
  std::thread audio([&] {
    // With no engine nothing consumes the 64 bytes, so every service sees the same fill. A take
    // can therefore return 64, or 0 if no service ran since the previous take; any other value
    // means a torn or mixed-up exchange.
    for (int i = 0; i < 20000; ++i) app.ServiceGuiToDspQueue();
  });
  for (int i = 0; i < 20000; ++i) {
    const std::int32_t peak = app.TakeQueueLoads().guiToDsp.peak;
    ASSERT_TRUE(peak == 0 || peak == 64) << peak;
  }
  audio.join();
  // A service after the join makes the final peak certain, since the loop's last take may have
  // come after the thread's last service.
  app.ServiceGuiToDspQueue();
  EXPECT_EQ(app.TakeQueueLoads().guiToDsp.peak, 64);
}

// The vendor text is looked up on each call, so a change shows at once; this works without
// InitInstance.
TEST(AppTest, VendorDefaultsToQuillon) {
  TestApp app;
  EXPECT_EQ(app.GetProductText(), u"Quillon");
  app.vendorText = u"Acme Audio";
  EXPECT_EQ(app.GetProductText(), u"Acme Audio");
}

}  // namespace
}  // namespace quillon::test
