// quillon.so while its messages.log cannot be written. Another process that writes the log (a
// second host, a scanner) holds its lock and is stopped in a debugger: a stereo float take in real
// time at 192 kHz, whose recorder says a notice at its start, keeps every frame; effClose, and a
// new instance's start with a notice, take no longer than without the holder; the notices are in
// the log once the holder lets go. The data folder moved away mid-take: nothing makes it again,
// and the log gets what was said meanwhile once it is back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/threads/Locks.h"
#include "tests/plugin/support/PlayThroughTest.h"
#include "tests/plugin/support/TakePlaying.h"
#include "tests/plugin/support/WaveModulePins.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/StoppedLogHolder.h"
#include "tests/support/TextFiles.h"

namespace quillon::test::log_waits {
namespace {

using Clock = std::chrono::steady_clock;

// A hang guard: a host call that writes a line waits for no other process, only for its own work,
// which a busy two-core machine may delay by a second; below the 2 s a line once waited for a
// stopped holder.
constexpr std::int64_t kCallBoundMs = kSanitizerBuild ? 1600 : 1200;
constexpr std::int32_t kBlock = 256;
// A rate the plug-in refuses, which it says in the log at the host's effSetSampleRate.
constexpr double kRefusedRate = 1000000.0;
constexpr char kRefusedRateLine[] = "The host asked for a sample rate of 1e+06 Hz";
constexpr char kNoPlayerLine[] = "Recorder : \"Play Wavefile\" is not available in this plug-in";

std::int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// "Wave Recorder" of take.wav: the host's input on both channels, until the engine stops; with
// `notice`, its "Play Wavefile" set, which it tells in the log at each start (the plug-in plays no
// file).
std::function<void(PlayThroughParts&)> Recorder(const char16_t* format, bool notice) {
  return [=](PlayThroughParts& p) {
    ModuleRecord& w = p.Add(u"Wave Recorder", WaveRecorderPins(), u"Recorder");
    p.Store(*w.plugs[2], u"take");
    p.Store(*w.plugs[3], format);
    p.Store(*w.plugs[4], u"0");
    p.Store(*w.plugs[5], notice ? u"1" : u"0");
    p.Wire(p.audioIn, *w.plugs[0]);
    p.Wire(p.audioIn, *w.plugs[1]);
  };
}

// Blocks of TakeInput from `first` on, each no earlier than its time in real time from `start`.
void PlayInRealTime(InProcessHost& host, double rate, std::int64_t first, std::int32_t blocks,
                    Clock::time_point start) {
  for (std::int32_t b = 0; b < blocks; ++b) {
    AudioBlock block = host.makeBlock(kBlock);
    for (std::int32_t i = 0; i < kBlock; ++i)
      block.inputs[0][i] = TakeInput(first + b * kBlock + i);
    host.run(block);
    std::this_thread::sleep_until(
        start + std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>((first + (b + 1) * kBlock) / rate)));
  }
}

class MessageLogWaitsThreadTest : public PlayThroughTest {};

TEST_F(MessageLogWaitsThreadTest, TakesAndHostCallsGoOnWhileAStoppedProcessHoldsTheLog) {
  constexpr double kRate = 192000.0;
  constexpr std::int32_t kBlocks = 750;  // 1 s; the take's ring holds a third of it
  const std::filesystem::path plugin = Bundle(Recorder(u"1", true), "Held");
  const std::filesystem::path data = folder_ / "Held";
  std::filesystem::create_directories(data);
  StoppedLogHolder holder(data / "messages.log");
  ASSERT_TRUE(holder.Holding());

  InProcessHost host({.sampleRate = kRate, .blockSize = kBlock});
  ASSERT_TRUE(host.load(plugin)) << host.error();
  host.start();
  PlayInRealTime(host, kRate, 0, kBlocks, Clock::now());
  const Clock::time_point closing = Clock::now();
  host.close();
  EXPECT_LT(MsSince(closing), kCallBoundMs) << "effClose";

  const std::vector<std::uint8_t> wave = ReadBytes(data / "take.wav");
  ASSERT_EQ(wave.size(), 44u + 8u * kBlocks * kBlock);
  std::int64_t wrong = 0, firstWrong = -1;
  for (std::int64_t n = 0; n < std::int64_t{kBlocks} * kBlock; ++n) {
    float left, right;
    std::memcpy(&left, wave.data() + 44 + 8 * n, 4);
    std::memcpy(&right, wave.data() + 48 + 8 * n, 4);
    if (left == TakeInput(n) && right == TakeInput(n)) continue;
    if (wrong++ == 0) firstWrong = n;
  }
  EXPECT_EQ(wrong, 0) << "frames lost, the first at " << firstWrong;

  InProcessHost second({.sampleRate = kRefusedRate, .blockSize = kBlock});
  ASSERT_TRUE(second.load(plugin)) << second.error();
  const Clock::time_point starting = Clock::now();
  second.start();
  EXPECT_LT(MsSince(starting), kCallBoundMs) << "a start that says a notice";
  second.close();

  EXPECT_EQ(ReadText(data / "messages.log"), "") << "written without the lock";
  holder.LetGo();
  const auto told = [&](const char* line) {
    return ReadText(data / "messages.log").find(line) != std::string::npos;
  };
  EXPECT_TRUE(platform::WaitUntil([&] { return told(kNoPlayerLine) && told(kRefusedRateLine); },
                                  500, std::chrono::milliseconds(10)))
      << ReadText(data / "messages.log");
}

// The user moves the data folder away mid-take (or its file system goes): what the plug-in says
// meanwhile waits, and nothing makes the folder again, not even the take's end; brought back, the
// folder gets those lines.
TEST_F(MessageLogWaitsThreadTest, ADataFolderMovedAwayMidTakeIsNotMadeAgainAndGetsItsLinesBack) {
  const std::filesystem::path plugin = Bundle(Recorder(u"0", false), "Moved");
  const std::filesystem::path data = folder_ / "Moved";
  const std::filesystem::path away = folder_ / "Moved away";
  InProcessHost host({.sampleRate = 44100.0, .blockSize = kTakeBlockFrames});
  ASSERT_TRUE(host.load(plugin)) << host.error();
  host.start();
  PlayTake(host, 20, 0);
  std::filesystem::rename(data, away);
  const Clock::time_point telling = Clock::now();
  host.suspend();
  host.setSampleRate(kRefusedRate);
  host.resume();
  EXPECT_LT(MsSince(telling), kCallBoundMs);
  PlayTake(host, 20, 0);
  host.close();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));  // the log's tries meanwhile
  EXPECT_FALSE(std::filesystem::exists(data)) << "made again";
  EXPECT_EQ(ReadText(away / "messages.log").find(kRefusedRateLine), std::string::npos);

  std::filesystem::rename(away, data);
  EXPECT_TRUE(platform::WaitUntil(
      [&] { return ReadText(data / "messages.log").find(kRefusedRateLine) != std::string::npos; },
      500, std::chrono::milliseconds(10)))
      << ReadText(data / "messages.log");
}

}  // namespace
}  // namespace quillon::test::log_waits
