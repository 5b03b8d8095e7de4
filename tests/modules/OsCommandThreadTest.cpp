// "OS Command" on the module bench, with a temporary plug-in folder holding a script that appends
// a line to a marker file each time it runs: which triggers start it, what it is given, where it
// runs, and that the block hands the start to the worker instead of waiting for it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/ProcessSpawn.h"
#include "platform/os/StartRateLimit.h"
#include "platform/text/TextCodec.h"
#include "platform/threads/Locks.h"
#include "platform/threads/PollingWorker.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

namespace quillon::test {
namespace {
namespace os_command_thread_test {

constexpr std::int32_t kTrigger = 0, kCommand = 1;
constexpr float kVolt = 0.1f;

// A plug-in folder (the temporary folder) with its data folder "Synth" and the script "mark.sh",
// which appends its working folder and its arguments, '|'-separated, to "marker" as one line in
// one write, so that runs at the same time do not interleave.
struct PluginFolder {
  PluginFolder() {
    std::ofstream(root / "mark.sh")
        << "#!/bin/sh\nline=\"$(pwd)\"\nfor a in \"$@\"; do line=\"$line|$a\"; done\n"
        << "printf '%s\\n' \"$line\" >> '" << marker().string() << "'\n";
    std::filesystem::permissions(root / "mark.sh", std::filesystem::perms::owner_all);
  }
  std::filesystem::path marker() const { return root / "marker"; }
  // The marker's lines once every process started has ended.
  std::vector<std::string> RunsWhenDone() const {
    EXPECT_TRUE(platform::WaitUntil([] { return platform::ReapChildren() == 0; }, 2000,
                                    std::chrono::milliseconds(5)));
    return Lines(marker());
  }
  std::string Log() const {
    std::ifstream in(root / "Synth" / "messages.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  TempFolder root;
};

struct Command {
  Command(const PluginFolder& folder, const std::string& command, ModuleBench::Options options = {})
      : bench(MakeModuleWithPlugs(u"OS Command"), WithCommand(options, command)) {
    bench.Shell().SetDataFolder(platform::Utf8ToUtf16((folder.root / "Synth").string() + "/"));
  }
  static ModuleBench::Options WithCommand(ModuleBench::Options options,
                                          const std::string& command) {
    options.fixedInputs[kCommand] = command;
    return options;
  }
  ModuleBench bench;
};

TEST(OsCommandThreadTest, RunsOncePerRiseAboveThreeAndAThirdVoltsRearmingBelowOneAndTwoThirds) {
  const struct {
    const char* name;
    std::vector<float> volts;
    std::size_t runs;
  } cases[] = {
      {"0, 5, 2.5, 5 V: 2.5 V does not re-arm", {0, 5, 2.5, 5}, 1},
      {"0, 5, 1, 5 V", {0, 5, 1, 5}, 2},
      {"exactly 3.33 V is no rise", {0, 0.33333334f / kVolt, 0}, 0},
      {"exactly 1.67 V is no fall", {0, 5, 0.16666667f / kVolt, 5}, 1},
      {"already high at the start", {5}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PluginFolder folder;
    Command m(folder, "mark.sh");
    for (std::size_t i = 0; i < c.volts.size(); ++i)
      m.bench.SetStatic(kTrigger, c.volts[i] * kVolt, static_cast<std::int64_t>(300 * i));
    m.bench.Run(300 * c.volts.size() + 200);
    m.bench.Module().Close();
    EXPECT_EQ(folder.RunsWhenDone().size(), c.runs);
  }
}

TEST(OsCommandThreadTest,
     AStreamingPulseTrainRunsOncePerRisingCrossingThenTheModuleSleepsWhenStatic) {
  PluginFolder folder;
  Command m(folder, "mark.sh");
  std::vector<float> pulses;
  for (int p = 0; p < 5; ++p) {  // 5 pulses of 7 samples, across block boundaries
    pulses.insert(pulses.end(), 40, 0.0f);
    pulses.insert(pulses.end(), 7, 0.5f);
  }
  pulses.push_back(0.0f);
  m.bench.SetStreaming(kTrigger, pulses);
  m.bench.SetStatic(kTrigger, 0.0f, static_cast<std::int64_t>(pulses.size()));
  m.bench.Run(1000);
  EXPECT_TRUE(m.bench.IsSleeping());
  m.bench.Module().Close();
  EXPECT_EQ(folder.RunsWhenDone().size(), 5u);
}

// The text is an argument list, never shell syntax; the child works in the plug-in's folder while
// the host's working folder stays; each start is logged with its process.
TEST(OsCommandThreadTest, TheProgramGetsItsArgumentsAsWrittenAndRunsInThePluginFolder) {
  PluginFolder folder;
  const std::filesystem::path hostFolder = std::filesystem::current_path();
  ASSERT_NE(hostFolder, folder.root.Path());
  Command m(folder, R"(mark.sh "two  words" $HOME;echo * `id` > out)");
  m.bench.SetStatic(kTrigger, 0.5f);
  m.bench.Run(200);
  m.bench.Module().Close();
  EXPECT_EQ(folder.RunsWhenDone(), std::vector<std::string>{folder.root.Path().string() +
                                                            "|two  words|$HOME;echo|*|`id`|>|out"});
  EXPECT_EQ(std::filesystem::current_path(), hostFolder);
  EXPECT_FALSE(std::filesystem::exists(folder.root / "out"));
  EXPECT_NE(folder.Log().find(
                "OS Command started \"mark.sh \"two  words\" $HOME;echo * `id` > out\" in " +
                folder.root.Path().string() + " (process "),
            std::string::npos)
      << folder.Log();
}

TEST(OsCommandThreadTest, AnEmptyOrUnknownCommandStartsNothingAndIsLogged) {
  for (const std::string command : {"", "no-such-program-here"}) {
    SCOPED_TRACE(command);
    PluginFolder folder;
    Command m(folder, command);
    m.bench.SetStatic(kTrigger, 0.5f);
    m.bench.Run(200);
    m.bench.Module().Close();
    EXPECT_TRUE(m.bench.GuiMessages().empty());
    EXPECT_NE(folder.Log().find("OS Command could not start \"" + command + "\""),
              std::string::npos)
        << folder.Log();
    EXPECT_FALSE(std::filesystem::exists(folder.marker()));
  }
}

// Holds the worker inside its poll until released.
class WorkerStall final : public platform::PollingWorker::Client {
 public:
  bool Poll() override {
    entered.store(true);
    while (!released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return false;
  }
  std::atomic<bool> entered{false}, released{false};
};

// While the worker is held, blocks with rises return and start nothing: the audio side only hands
// the text over. The starts follow once the worker goes on.
TEST(OsCommandThreadTest, TheBlockHandsTheStartToTheWorkerAndNeverWaitsForIt) {
  PluginFolder folder;
  Command m(folder, "mark.sh");
  m.bench.Run(1);
  WorkerStall stall;
  platform::PollingWorker::Instance().Add(&stall);
  while (!stall.entered.load()) std::this_thread::yield();
  for (int i = 0; i < 3; ++i) {
    m.bench.SetStatic(kTrigger, 0.5f, 100 + 400 * i);
    m.bench.SetStatic(kTrigger, 0.0f, 300 + 400 * i);
  }
  m.bench.Run(1400);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(std::filesystem::exists(folder.marker()));
  stall.released.store(true);
  platform::PollingWorker::Instance().Remove(&stall);
  EXPECT_TRUE(platform::WaitUntil([&] { return Lines(folder.marker()).size() == 3; }, 1000,
                                  std::chrono::milliseconds(5)));
  m.bench.Module().Close();
  EXPECT_EQ(folder.RunsWhenDone().size(), 3u);
}

// Starts are bounded: with the worker held, 15 rises wait as a count; once it goes
// on, the first ten (the burst) start and the rest are skipped and logged.
TEST(OsCommandThreadTest, StartsBeyondTheRateAreSkippedAndLogged) {
  PluginFolder folder;
  Command m(folder, "mark.sh");
  m.bench.Run(1);
  WorkerStall stall;
  platform::PollingWorker::Instance().Add(&stall);
  while (!stall.entered.load()) std::this_thread::yield();
  for (int i = 0; i < 15; ++i) {
    m.bench.SetStatic(kTrigger, 0.5f, 100 + 40 * i);
    m.bench.SetStatic(kTrigger, 0.0f, 120 + 40 * i);
  }
  m.bench.Run(800);
  stall.released.store(true);
  platform::PollingWorker::Instance().Remove(&stall);
  m.bench.Module().Close();
  EXPECT_EQ(folder.RunsWhenDone().size(), 10u);
  EXPECT_NE(folder.Log().find("OS Command skipped 5 starts: more than 10 a second"),
            std::string::npos)
      << folder.Log();
}

// A text that arrives through a wire (a text control, a patch parameter, MIDI) is never a
// command: the module runs nothing for its rises and logs why, and what it ignored. The worker is
// held while the rises come, so that one round counts both.
TEST(OsCommandThreadTest, ACommandThatComesThroughAWireNeverRuns) {
  PluginFolder folder;
  ModuleBench bench(MakeModuleWithPlugs(u"OS Command"));
  bench.Shell().SetDataFolder(platform::Utf8ToUtf16((folder.root / "Synth").string() + "/"));
  bench.SetValueText(kCommand, "mark.sh wired");
  bench.Run(1);
  WorkerStall stall;
  platform::PollingWorker::Instance().Add(&stall);
  while (!stall.entered.load()) std::this_thread::yield();
  bench.SetStatic(kTrigger, 0.5f, 10);
  bench.SetStatic(kTrigger, 0.0f, 50);
  bench.SetStatic(kTrigger, 0.5f, 100);
  bench.Run(400);
  stall.released.store(true);
  platform::PollingWorker::Instance().Remove(&stall);
  bench.Module().Close();
  EXPECT_TRUE(folder.RunsWhenDone().empty());
  const std::string log = folder.Log();
  EXPECT_NE(log.find("OS Command will run nothing: its \"Command\" comes through a wire"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("OS Command ran nothing for 2 rises"), std::string::npos) << log;
  EXPECT_NE(log.find("OS Command ignored 1 new \"Command\" texts"), std::string::npos) << log;
}

// Told lines of the log that begin with `head` and then a count: how many, and their sum.
struct Tally {
  std::size_t lines = 0;
  std::int64_t sum = 0;
};
Tally TallyOf(const std::string& log, const std::string& head) {
  Tally tally;
  for (std::size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
    ++tally.lines;
    tally.sum += std::stoll(log.substr(at + head.size()));
  }
  return tally;
}

// A wired command on a trigger that rises every millisecond, its text changing as often: the log
// counts every rise and every text, in a line at once, then at most a line a second, and the rest
// at the end, instead of a line every round of the worker.
TEST(OsCommandThreadTest, AWiredCommandOnAFastTriggerIsToldAtMostOnceASecond) {
  PluginFolder folder;
  ModuleBench bench(MakeModuleWithPlugs(u"OS Command"));
  bench.Shell().SetDataFolder(platform::Utf8ToUtf16((folder.root / "Synth").string() + "/"));
  const auto start = std::chrono::steady_clock::now();
  std::int64_t rises = 0, clock = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1500)) {
    bench.SetValueText(kCommand, "mark.sh wired " + std::to_string(rises), clock);
    bench.SetStatic(kTrigger, 0.5f, clock + 1);
    bench.SetStatic(kTrigger, 0.0f, clock + 20);
    bench.Run(40);
    clock += 40;
    ++rises;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  bench.Module().Close();
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  EXPECT_TRUE(folder.RunsWhenDone().empty());
  const std::string log = folder.Log();
  const Tally told = TallyOf(log, "OS Command ran nothing for ");
  const Tally ignored = TallyOf(log, "OS Command ignored ");
  EXPECT_EQ(told.sum, rises);
  EXPECT_EQ(ignored.sum, rises);
  // At once, once for each whole second after, and at the end.
  EXPECT_LE(told.lines, static_cast<std::size_t>(seconds.count()) + 2) << log;
  EXPECT_LE(ignored.lines, static_cast<std::size_t>(seconds.count()) + 2) << log;
  EXPECT_GE(told.lines, 2u) << log;
}

// The bucket: a burst of the rate, then the rate; time going backwards gives nothing back.
TEST(OsCommandThreadTest, TheStartRateIsABurstThenTheRate) {
  using platform::StartRateLimit;
  using Clock = StartRateLimit::Clock;
  StartRateLimit limit(10);
  const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1);
  int allowed = 0;
  for (int i = 0; i < 25; ++i) allowed += limit.Allow(t0);
  EXPECT_EQ(allowed, 10);
  EXPECT_FALSE(limit.Allow(t0 + std::chrono::milliseconds(50)));
  EXPECT_TRUE(limit.Allow(t0 + std::chrono::milliseconds(100)));
  EXPECT_FALSE(limit.Allow(t0));
  allowed = 0;
  for (int i = 0; i < 25; ++i) allowed += limit.Allow(t0 + std::chrono::seconds(60));
  EXPECT_EQ(allowed, 10) << "a long pause refills no more than the burst";
}

// The refused starts are told at once the first time, then at most once a second with all those
// waiting, and what is left when the bound goes (with the plug-in instance).
TEST(OsCommandThreadTest, RefusedStartsAreToldAtMostOnceASecondAndTheRestAtTheEnd) {
  using platform::StartRateLimit;
  static std::vector<std::int64_t> told;
  told.clear();
  const StartRateLimit::Teller tell = [](const std::filesystem::path&, std::int64_t skipped) {
    told.push_back(skipped);
  };
  const StartRateLimit::Clock::time_point t0 =
      StartRateLimit::Clock::time_point{} + std::chrono::hours(1);
  {
    StartRateLimit limit(10);
    limit.Refused(5, t0, tell, "log");
    limit.Refused(3, t0 + std::chrono::milliseconds(500), tell, "log");
    limit.Refused(4, t0 + std::chrono::milliseconds(900), tell, "log");
    EXPECT_EQ(told, std::vector<std::int64_t>{5});
    limit.Refused(0, t0 + std::chrono::milliseconds(1000), tell, "log");
    limit.Refused(2, t0 + std::chrono::milliseconds(1500), tell, "log");
    EXPECT_EQ(told, (std::vector<std::int64_t>{5, 7}));
  }
  EXPECT_EQ(told, (std::vector<std::int64_t>{5, 7, 2}));
}

}  // namespace os_command_thread_test
}  // namespace
}  // namespace quillon::test
