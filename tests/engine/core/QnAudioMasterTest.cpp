/*
 * Tests the engine's block processing and its dealings with the shell, using probe modules that
 * record their calls. Process cuts a host block into sub-blocks and walks the modules from the
 * highest sort order to the lowest; hooks in the probes let a test act or look from inside that
 * walk. Requests to the application and faults come out as GUI messages in the fake shell, while
 * messages to modules go in through the shell, are pumped, and are handled in the next Process. A
 * fixture starts with the engine running and its clock at 0.
 */
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "engine/master/LookupTable.h"
#include "engine/text/FourCC.h"
#include "platform/files/Files.h"
#include "platform/text/TextCodec.h"
#include "tests/engine/core/ProbeModule.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {

TEST(QnAudioMaster, InternalBlockLengthIsNear96AndDividesTheHostBlock) {
  // Examples: 150 is cut into two blocks of 75, 441 into seven of 63, and 44100 into 450 of 98. A
  // size of zero or less falls back to 96.
  const std::pair<std::int32_t, std::int32_t> table[] = {
      {32, 32},    {64, 64},    {95, 95},    {96, 96},    {100, 100}, {150, 75},
      {192, 96},   {256, 128},  {384, 96},   {441, 63},   {480, 96},  {512, 128},
      {1000, 100}, {1024, 128}, {4096, 128}, {44100, 98}, {0, 96},    {-7, 96},
  };
  for (auto [host, expected] : table) {
    EXPECT_EQ(QnAudioMaster::BlockSizeFor(host), expected) << host;
    // Only a real block size can be divided: -7 % 96 would give -7.
    if (host > 0) {
      EXPECT_EQ(host % expected, 0) << host;
    }
  }
}

TEST(QnAudioMaster, SubBlocksNeverCrossAnInternalBlockBoundary) {
  EngineFixture fx(512);
  ProbeModule& m = fx.AddProbe(1);
  fx.engine.Process(512);
  EXPECT_EQ(m.calls,
            (std::vector<ProcessCall>{{0, 128, 0}, {0, 128, 128}, {0, 128, 256}, {0, 128, 384}}));
  // The host now calls with 100 samples although it announced 512.
  m.calls.clear();
  for (int i = 0; i < 3; ++i) fx.engine.Process(100);
  // Internal blocks stay on multiples of 128 whatever the host asks for. The first call stops at
  // offset 100, so the second fills the remaining 28 samples and puts 72 in the next block; the
  // third adds 56 and then 44. That makes 300 samples, and 512 + 300 = 812.
  EXPECT_EQ(m.calls,
            (std::vector<ProcessCall>{
                {0, 100, 512}, {100, 28, 612}, {0, 72, 640}, {72, 56, 712}, {0, 44, 768}}));
  EXPECT_EQ(fx.engine.SampleClock(), 812);
}

TEST(QnAudioMaster, ModuleActivatedBehindTheWalkStartsNextSubBlockAndAheadRunsNow) {
  EngineFixture fx(96);
  ProbeModule& early = fx.AddProbe(30);
  ProbeModule& trigger = fx.AddProbe(20);
  // Adopted but not opened, so neither module runs before the trigger activates it.
  ProbeModule& behind = fx.Adopt(std::make_unique<ProbeModule>());
  ProbeModule& ahead = fx.Adopt(std::make_unique<ProbeModule>());
  behind.SetSortOrder(25);
  ahead.SetSortOrder(10);
  fx.engine.Process(96);
  trigger.onProcess = [&](ProbeModule&, std::int32_t, std::int32_t) {
    fx.engine.ActivateModule(&behind);
    fx.engine.ActivateModule(&ahead);
    // Runs the hook once. It has to stay the last statement, because clearing the hook destroys
    // the lambda that is executing, captures included.
    trigger.onProcess = nullptr;
  };
  fx.engine.Process(96);
  // The walk goes 30, 25, 20, 10. When the trigger at 20 runs, place 25 has been passed and has to
  // wait for clock 192, while place 10 is still to come at clock 96.
  EXPECT_TRUE(behind.calls.empty());
  EXPECT_EQ(ahead.calls, (std::vector<ProcessCall>{{0, 96, 96}}));
  fx.engine.Process(96);
  EXPECT_EQ(behind.calls, (std::vector<ProcessCall>{{0, 96, 192}}));
  EXPECT_EQ(early.calls.size(), 3u);
}

TEST(QnAudioMaster, DenormalsAreFlushedInsideTheBlockOnly) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  unsigned inside = 0;
  m.onProcess = [&](ProbeModule&, std::int32_t, std::int32_t) { inside = _mm_getcsr(); };
  const unsigned before = _mm_getcsr();
  fx.engine.Process(96);
  // In the SSE control register 0x8000 flushes denormal results to zero and 0x0040 treats denormal
  // inputs as zero; both must be set.
  EXPECT_EQ(inside & 0x8040u, 0x8040u);
  EXPECT_EQ(_mm_getcsr(), before);
}

// Tempo 250 at 25600 Hz is exactly 1/256 MIDI clock per sample.
HostTimeInfo HostInfo(std::int32_t flags) {
  HostTimeInfo info;
  info.samplePos = 1000;
  info.sampleRate = 25600;
  info.ppqPos = 1.5;
  // 250 beats a minute x 24 clocks a beat / 60 = 100 clocks a second, and 25600 / 100 = 256
  // samples a clock.
  info.tempo = 250;
  info.barStartPos = 0;
  info.flags = flags;
  return info;
}

// The time info seen from the second internal block of a 256-sample host block (128 samples in).
HostTimeInfo TimeInfoInSecondBlock(EngineFixture& fx, std::int32_t filter) {
  ProbeModule& m = fx.AddProbe(1);
  HostTimeInfo seen{};
  m.onProcess = [&](ProbeModule& p, std::int32_t, std::int32_t) {
    // The engine has to be at clock 0 when this helper is called, or no block starts at 128 and
    // the result stays zeroed.
    if (p.Clock() != 128) return;
    const HostTimeInfo* info = fx.engine.GetTimeInfo(filter);
    // On failure this leaves the lambda only; the caller then gets the zeroed record.
    ASSERT_NE(info, nullptr);
    seen = *info;
  };
  fx.engine.Process(256);
  // The hook refers to locals of this function and must not outlive it.
  m.onProcess = nullptr;
  return seen;
}

TEST(QnAudioMaster, TimeInfoWhilePlayingIsAdvancedToTheInternalBlock) {
  EngineFixture fx(256, 25600.0f);
  fx.shell.SetHostTimeInfo(HostInfo(kTimeTransportPlaying));
  const HostTimeInfo t = TimeInfoInSecondBlock(fx, kTimePpqPosValid | kTimeBarsValid);
  EXPECT_EQ(fx.shell.LastTimeInfoFilter(), 0xA00);
  EXPECT_DOUBLE_EQ(t.samplePos, 1128);
  EXPECT_DOUBLE_EQ(t.ppqPos, 36.5 / 24);  // 36 clocks + 128/256
  EXPECT_DOUBLE_EQ(t.barStartPos, 1.0);
  // The position is half a clock past clock 36, and half of 256 samples is 128; the negative sign
  // says that this clock lies behind.
  EXPECT_EQ(t.samplesToNextClock, -128);
  // Bars were asked for as well, but only the PPQ flag is added to the host's own.
  EXPECT_EQ(t.flags, kTimeTransportPlaying | kTimePpqPosValid);
}

TEST(QnAudioMaster, TimeInfoWhileStoppedKeepsThePpqPositionButFlagsItValid) {
  EngineFixture fx(256, 25600.0f);
  fx.shell.SetHostTimeInfo(HostInfo(0));
  const HostTimeInfo t = TimeInfoInSecondBlock(fx, kTimePpqPosValid);
  // Without the playing flag the musical position stays where the host put it, while the sample
  // position still moves on by 128.
  EXPECT_DOUBLE_EQ(t.ppqPos, 1.5);
  EXPECT_DOUBLE_EQ(t.samplePos, 1128);
  EXPECT_EQ(t.flags, kTimePpqPosValid);
}

TEST(QnAudioMaster, TimeInfoWithTempoZeroHasNoClockAndNoHostInfoGivesNull) {
  EngineFixture fx(256, 25600.0f);
  HostTimeInfo info = HostInfo(kTimeTransportPlaying);
  info.tempo = 0;
  fx.shell.SetHostTimeInfo(info);
  // At tempo 0 a clock has no finite length, so the distance is reported as 0.
  EXPECT_EQ(TimeInfoInSecondBlock(fx, kTimePpqPosValid).samplesToNextClock, 0);
  fx.shell.SetHostTimeInfo(std::nullopt);
  EXPECT_EQ(fx.engine.GetTimeInfo(kTimePpqPosValid), nullptr);
}

TEST(QnAudioMaster, TimeInfoClientsGetTheHostRecordAndTheShellIsAskedOnce) {
  // Declared before the fixture and so destroyed after it: the engine keeps a pointer to the
  // client.
  struct Client : HostTimeInfoClient {
    void OnHostTimeInfo(const HostTimeInfo& info) override { tempo = info.tempo; }
    double tempo = 0;
  } client;
  EngineFixture fx;
  fx.engine.RegisterTimeInfoClient(&client);
  // Registering alone causes the one request; UpdateTimeInfoClients below is handed its record by
  // the caller.
  EXPECT_EQ(fx.shell.timeInfoRequests, 1);
  fx.engine.UpdateTimeInfoClients(HostInfo(0));
  EXPECT_EQ(client.tempo, 250);
}

// The plug-in hands time info to the clients before Process, outside its guard.
TEST(QnAudioMaster, TimeInfoClientsRunWithDenormalsFlushed) {
  struct Client : HostTimeInfoClient {
    void OnHostTimeInfo(const HostTimeInfo&) override { csr = _mm_getcsr(); }
    unsigned csr = 0;
  } client;
  EngineFixture fx;
  fx.engine.RegisterTimeInfoClient(&client);
  const unsigned before = _mm_getcsr();
  fx.engine.UpdateTimeInfoClients(HostInfo(0));
  EXPECT_EQ(client.csr & 0x8040u, 0x8040u);
  // The caller's floating-point mode has to come back unchanged, as after Process.
  EXPECT_EQ(_mm_getcsr(), before);
}

TEST(QnAudioMaster, AnExhaustedEventPoolIsReportedOnce) {
  EngineFixture fx;
  // Takes events until Make returns null, so both blocks below run with an empty pool.
  std::vector<TimedEvent*> held;
  while (TimedEvent* e = fx.engine.Events().Make(0, kEventTimedCall)) held.push_back(e);
  fx.engine.Process(96);
  fx.engine.Process(96);
  const auto messages = fx.shell.TakeGuiMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, kMsgMessageBox);
  // Given back while the engine that owns the pool is still alive.
  for (TimedEvent* e : held) EventPool::Release(e);
}

// A throw below Process must not reach the host: the block fails (the caller outputs silence),
// the user is told once however many blocks fail, and the engine runs on once the fault is gone.
TEST(QnAudioMaster, AThrowInsideABlockFailsThatBlockAndIsReportedOnce) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  // Captured by reference, so the fault can be switched off later without replacing the hook.
  bool fail = true;
  m.onProcess = [&](ProbeModule&, std::int32_t, std::int32_t) {
    if (fail) throw std::runtime_error("module fault");
  };
  const unsigned before = _mm_getcsr();
  EXPECT_FALSE(fx.engine.Process(96));
  EXPECT_FALSE(fx.engine.Process(96));
  // The control register must be restored on the exception path too.
  EXPECT_EQ(_mm_getcsr(), before);
  const auto messages = fx.shell.TakeGuiMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].handle, kShellHandle);
  EXPECT_EQ(messages[0].id, kMsgMessageBox);
  fail = false;
  EXPECT_TRUE(fx.engine.Process(96));
}

// Takes the waiting messages out of the shell, so each call returns only those posted since the
// last one. Each must carry handle -4, the engine's own, and no payload.
std::vector<std::int32_t> AppIds(FakeShell& shell) {
  std::vector<std::int32_t> ids;
  for (const auto& m : shell.TakeGuiMessages()) {
    EXPECT_EQ(m.handle, -4);
    EXPECT_TRUE(m.payload.empty());
    ids.push_back(m.id);
  }
  return ids;
}

TEST(QnAudioMaster, RestartIsRequestedOnlyWhileRunningAndFadeEndIsAlwaysReported) {
  EngineFixture fx;
  // The fixture starts the engine running, so it is stopped first. The single message after the
  // second request shows that the refused one was not kept for later.
  fx.engine.SetRunning(false);
  fx.engine.RequestRestart();
  EXPECT_TRUE(AppIds(fx.shell).empty());
  fx.engine.SetRunning(true);
  fx.engine.RequestRestart();
  EXPECT_EQ(AppIds(fx.shell), std::vector<std::int32_t>{MakeFourCC("rest")});
  fx.engine.SetRunning(false);
  fx.engine.OnFadeOutComplete();
  EXPECT_EQ(AppIds(fx.shell), std::vector<std::int32_t>{MakeFourCC("fade")});
  EXPECT_EQ(fx.shell.fadeOutCompletions, 1);
}

TEST(QnAudioMaster, StopRequestFromTheAudioThreadIsPostedNotAwaited) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  // The request comes from inside Process. Waiting there for the stop would hold up the very call
  // that has to return first.
  m.onProcess = [&](ProbeModule&, std::int32_t, std::int32_t) { fx.engine.RequestStop(); };
  fx.engine.Process(96);
  EXPECT_EQ(AppIds(fx.shell), std::vector<std::int32_t>{MakeFourCC("stop")});
  fx.engine.Process(96);  // the graph is still there and runs
  EXPECT_EQ(m.calls.size(), 2u);
}

TEST(QnAudioMaster, FadeRequestStartsTheOutputFadeOnceAtTheNextBlock) {
  EngineFixture fx;
  fx.engine.RequestFade();
  // The request is only noted; the fade starts within Process, and the second block must not start
  // it again.
  EXPECT_TRUE(fx.shell.fadesStarted.empty());
  fx.engine.Process(96);
  fx.engine.Process(96);
  EXPECT_EQ(fx.shell.fadesStarted, std::vector<bool>{true});
}

TEST(QnAudioMaster, HandlesRouteQueueMessagesAndUnknownHandlesAreRefused) {
  EngineFixture fx;
  ProbeModule& a = fx.AddProbe(1);
  ProbeModule& b = fx.AddProbe(1);
  EXPECT_EQ(fx.engine.HandleToObject(-4), &fx.engine);
  // Allocated handles count down from -20, apart from the positive number registered by hand
  // below.
  EXPECT_EQ(fx.engine.AllocateHandle(&a), -20);
  EXPECT_EQ(fx.engine.AllocateHandle(&b), -21);
  fx.engine.RegisterHandle(&b, 7);
  fx.engine.RegisterHandle(&a, 7);  // an existing entry stays
  EXPECT_EQ(fx.engine.HandleToObject(7), &b);
  EXPECT_EQ(fx.engine.HandleToObject(8), nullptr);

  // "noti" code 1 for b; a message for nobody is skipped.
  std::vector<std::uint8_t> noti(8, 0);
  noti[0] = 1;
  fx.shell.PostToDsp(7, kMsgNotify, noti);
  fx.shell.PostToDsp(99, kMsgNotify, noti);
  fx.shell.PostToDsp(-4, kMsgNotify, noti);  // the engine ignores its own messages
  fx.engine.PumpGuiMessages();
  // Only the message for 99 counts as unclaimed; the one for -4 finds the engine, which takes it
  // and does nothing.
  EXPECT_EQ(fx.shell.UnclaimedMessages(), 1);
  fx.engine.Process(96);
  // Pumping queues the event and Process delivers it. The code from the payload arrives as parm1.
  EXPECT_EQ(b.handled, (std::vector<HandledEvent>{{0, UET_UI_NOTIFY, 1}}));
  EXPECT_TRUE(a.handled.empty());
}

TEST(QnAudioMaster, SharedTablesAreSharedAcrossEnginesOnlyWhenAllInstancesAskForIt) {
  EngineFixture one, two;
  auto table = [](EngineFixture& fx, bool all) {
    return fx.engine.AllocateSharedTable(u"engine-test table", 44100, 16, false, true, all);
  };
  LookupTable* shared = table(one, true);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(table(two, true), shared);
  // The same name again, but without the last argument each call gets a table of its own, even
  // beside the shared one.
  LookupTable* own1 = table(one, false);
  LookupTable* own2 = table(two, false);
  EXPECT_NE(own1, nullptr);
  EXPECT_NE(own1, own2);
  EXPECT_NE(own1, shared);
  EXPECT_EQ(one.engine.AllocateSharedTable(u"engine-test absent", -1, 4, false, false, true),
            nullptr);
  // A size of -1 yields no table, and the second lookup shows that the failed attempt left no
  // entry under that name.
  EXPECT_EQ(one.engine.AllocateSharedTable(u"engine-test bad", -1, -1, false, true, true), nullptr);
  EXPECT_EQ(one.engine.AllocateSharedTable(u"engine-test bad", -1, -1, false, false, true),
            nullptr);
}

TEST(QnAudioMaster, OpenResolvedFilePutsARelativeNameInTheDataFolder) {
  // Declared first, so it is destroyed last, after the File objects that refer to files in it.
  TempFolder folder;
  { std::ofstream(folder / "take.wav") << "RIFF"; }
  EngineFixture fx;
  // Appending an empty name gives the path a trailing separator.
  fx.shell.SetDataFolder(platform::Utf8ToUtf16((folder.Path() / "").string()));
  platform::File file;
  EXPECT_TRUE(fx.engine.OpenResolvedFile(file, u"take.wav", u"wav", platform::FileMode::read));
  EXPECT_EQ(file.Path(), folder / "take.wav");
  platform::File missing;
  EXPECT_FALSE(fx.engine.OpenResolvedFile(missing, u"none.wav", u"wav", platform::FileMode::read));
  EXPECT_EQ(missing.Path(), folder / "none.wav") << "a failed open keeps the full path";
  // The project was made where case does not count: found under its other spelling.
  platform::File otherCase;
  EXPECT_TRUE(fx.engine.OpenResolvedFile(otherCase, u"TAKE.WAV", u"wav", platform::FileMode::read));
  // The file object holds the spelling found on disk, not the one asked for.
  EXPECT_EQ(otherCase.Path(), folder / "take.wav");
  platform::File written;
  ASSERT_TRUE(
      fx.engine.OpenResolvedFile(written, u"new.mid", u"mid", platform::FileMode::createWrite));
  EXPECT_TRUE(written.Write("MThd", 4));
}

}  // namespace
}  // namespace quillon::test
