// The host's pace as the plug-in judges it from its blocks, timed by the host's own clock and the
// steady clock: a live host's blocks, however its buffers bunch them, never leave it without a
// deadline; a host 100 times faster than real time is ahead after 0.1 s of sound and without a
// deadline after 0.25 s; a pause gives no credit for a burst after it, and a resume starts afresh;
// small blocks are timed once per 5 ms of sound; the lead is the larger of the two clocks'; the
// audio thread may wait for the disk until a live host's pace shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "plugin/vst/HostPace.h"

namespace quillon {
namespace {

constexpr double kRate = 44100.0;
constexpr std::int32_t kBlock = 512;
constexpr double kBlockSeconds = kBlock / kRate;

// Blocks whose starts are `apart` seconds apart by the host's clock, from `clock` on, and
// `steadyApart` (as much, unless given) by the steady clock, from `steady` on; the pace after each.
struct Blocks {
  HostPace pace;
  double clock = 0.0;
  double steady = 0.0;
  void Run(std::int32_t count, double apart, std::optional<double> steadyApart = std::nullopt) {
    for (std::int32_t b = 0; b < count; ++b) {
      ASSERT_TRUE(pace.Due()) << "a block longer than the span is timed each time";
      pace.Time(clock, steady);
      pace.Sound(kBlock, kRate);
      clock += apart;
      steady += steadyApart.value_or(apart);
    }
  }
};

TEST(HostPaceTest, ALiveHostKeepsItsDeadlinesAFastOneLosesThem) {
  Blocks live;
  // A device buffer of 8 blocks: rendered back to back, then a wait until real time catches up.
  for (int burst = 0; burst < 50; ++burst) {
    live.Run(7, 1e-5);
    live.Run(1, 8 * kBlockSeconds - 7e-5);
    ASSERT_FALSE(live.pace.Ahead()) << burst;
    ASSERT_FALSE(live.pace.NoDeadline()) << burst;
  }
  // A block's sound counts once the next block starts: after n blocks, n - 1 of them.
  Blocks fast;
  fast.Run(7, kBlockSeconds / 100);  // 0.07 s
  EXPECT_FALSE(fast.pace.Ahead());
  fast.Run(4, kBlockSeconds / 100);  // 0.115 s
  EXPECT_TRUE(fast.pace.Ahead());
  EXPECT_FALSE(fast.pace.NoDeadline());
  fast.Run(15, kBlockSeconds / 100);  // 0.29 s
  EXPECT_TRUE(fast.pace.NoDeadline());
  // Slower than real time for a while: the lead runs out.
  fast.Run(10, 0.1);
  EXPECT_FALSE(fast.pace.Ahead());
}

TEST(HostPaceTest, APauseGivesNoCreditAndAResumeStartsAfresh) {
  Blocks host;
  host.Run(100, kBlockSeconds);
  host.clock += 10.0;  // the transport stopped
  host.steady += 10.0;
  host.Run(18, 1e-5);  // 0.2 s
  EXPECT_FALSE(host.pace.NoDeadline()) << "a burst after a pause is what a live host may do";
  host.Run(8, 1e-5);  // 0.29 s
  EXPECT_TRUE(host.pace.NoDeadline());
  host.pace.Reset();
  EXPECT_FALSE(host.pace.Ahead());
}

TEST(HostPaceTest, SmallBlocksAreTimedOncePerSpanByTheSteadyClockWithoutTheHosts) {
  // Blocks of 32 frames run back to back, far faster than real time, after a host clock that
  // stopped moving (or none at all); a reading is due once the blocks since the last hold 5 ms.
  for (const bool hostClockFirst : {false, true}) {
    HostPace pace;
    // Both clocks at real time first, then the steady one standing still too.
    if (hostClockFirst)
      for (std::int32_t b = 0; b < 4; ++b) {
        pace.Time(b * kBlockSeconds, b * kBlockSeconds);
        pace.Sound(kBlock, kRate);
      }
    const std::optional<double> frozen =
        hostClockFirst ? std::optional<double>(3 * kBlockSeconds) : std::nullopt;
    std::int32_t readings = 0;
    const auto run = [&](std::int32_t blocks) {
      for (std::int32_t b = 0; b < blocks; ++b) {
        if (pace.Due()) {
          pace.Time(frozen, 3 * kBlockSeconds);
          ++readings;
        }
        pace.Sound(32, kRate);
      }
    };
    run(100);  // 0.07 s
    EXPECT_FALSE(pace.Ahead()) << hostClockFirst;
    EXPECT_EQ(readings, 15) << "every seventh block of 32 frames";
    run(400);  // 0.36 s
    EXPECT_TRUE(pace.NoDeadline()) << hostClockFirst;
  }
}

// Each clock alone shows a host ahead: one whose clock is its sample position (real time by it)
// while its blocks come 10 times faster by ours, and one whose clock runs 100 times faster while
// ours stands still or keeps real time. When both keep real time, or the host is 1.5 times as fast
// by both for 0.3 s, it keeps its deadline.
TEST(HostPaceTest, TheLeadIsTheLargerOfTheHostsClockAndTheSteadyOne) {
  const struct {
    const char* name;
    double hostApart, steadyApart;  // between block starts, in blocks' sound
    bool noDeadline;
  } cases[] = {
      {"host clock of samples, 10 times real time by ours", 1.0, 0.1, true},
      {"host clock 100 times real time, ours too", 0.01, 0.01, true},
      {"host clock 100 times real time, ours real time", 0.01, 1.0, true},
      {"both real time", 1.0, 1.0, false},
      {"both 1.5 times real time", 1 / 1.5, 1 / 1.5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Blocks blocks;
    blocks.Run(27, c.hostApart * kBlockSeconds, c.steadyApart * kBlockSeconds);  // 0.3 s
    EXPECT_EQ(blocks.pace.NoDeadline(), c.noDeadline);
  }
}

// Until a tenth of a second has passed by the steady clock, a live host's blocks (its buffers
// filling) come as fast as a fast host's, and the audio thread may wait for the disk. A host 4 or
// more times faster than real time, by both clocks or by ours alone, shows a lead of 0.25 s within
// that time, so none of its blocks finds the wait barred; a live host's blocks, bursts and all, and
// those of a host 1.5 times faster do once that time is up; a resume opens the window again.
TEST(HostPaceTest, TheAudioThreadMayWaitUntilTheHostsPaceShowsADeadline) {
  const struct {
    const char* name;
    double hostSpeed, steadySpeed;  // times real time, by each clock
    bool neverBarred;
  } hosts[] = {
      {"real time", 1, 1, false},
      {"1.5 times real time", 1.5, 1.5, false},
      {"4 times real time", 4, 4, true},
      {"100 times real time", 100, 100, true},
      {"host clock of samples, 4 times real time by ours", 1, 4, true},
  };
  for (const auto& h : hosts) {
    SCOPED_TRACE(h.name);
    Blocks blocks;
    std::int32_t barred = 0;
    for (std::int32_t b = 0; b < 200; ++b) {  // 2.3 s
      blocks.Run(1, kBlockSeconds / h.hostSpeed, kBlockSeconds / h.steadySpeed);
      if (!blocks.pace.MayWait()) ++barred;
      if (b == 0) {
        EXPECT_EQ(barred, 0) << "the pace is not known from one block";
      }
    }
    EXPECT_EQ(barred == 0, h.neverBarred) << barred;
  }
  Blocks live;
  live.Run(9, kBlockSeconds);  // the last timed 0.093 s after the first
  EXPECT_TRUE(live.pace.MayWait());
  live.Run(1, kBlockSeconds);  // 0.104 s
  EXPECT_FALSE(live.pace.MayWait());
  for (int burst = 0; burst < 50; ++burst) {
    live.Run(7, 1e-5);
    ASSERT_FALSE(live.pace.MayWait()) << burst;
    live.Run(1, 8 * kBlockSeconds - 7e-5);
    ASSERT_FALSE(live.pace.MayWait()) << burst;
  }
  live.pace.Reset();
  live.Run(1, kBlockSeconds);
  EXPECT_TRUE(live.pace.MayWait());
}

}  // namespace
}  // namespace quillon
