/*
 * Checks when the voice monitor asks for its voice to be ended, using a real Voice with a chosen
 * release time and an input that streams and then falls silent. The fixture wires voice, monitor
 * and input together before the first Run. Run calls add up, so the tests step to just before an
 * expected event, find nothing, and go on one block at a time to see the entries arrive.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/module/IDspStructure.h"
#include "engine/voices/Voice.h"
#include "modules/control/ug_voice_monitor.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/BareVoiceList.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace voice_monitor_test {

constexpr std::int32_t kIn = 1;
constexpr std::int64_t kHeld = Voice::kHeld;

// A monitor watching voice 3, its input streaming from 0 and static from `silentAt`.
struct Fixture {
  explicit Fixture(std::int64_t release, std::int64_t silentAt = 500)
      : bench(MakeModule(u"VoiceMonitor")) {
    voice.releaseTime = release;
    // The monitor keeps working with this voice during the runs, so it is set before the first
    // one.
    dynamic_cast<ug_voice_monitor&>(bench.Module()).SetVoice(&voice);
    bench.Module().Parent()->GetParameterSetter();  // made before the engine opens the modules
    bench.SetStreaming(kIn, std::vector<float>(silentAt, 0.25f));
    bench.SetStatic(kIn, 0.0f, silentAt);
  }
  ug_voice_monitor& Monitor() { return dynamic_cast<ug_voice_monitor&>(bench.Module()); }

  // The order of these members matters: voice is built on list, and bench, whose module refers to
  // voice, is built last and destroyed first.
  BareVoiceList list;  // the monitor reads the voice's release time and index
  Voice voice{list, 3};
  ModuleBench bench;
};

TEST(VoiceMonitor, AHeldVoiceIsNeverCut) {
  Fixture fx(kHeld);
  // 480 is five whole blocks, so this run ends before the input goes static at sample 500.
  fx.bench.Run(480);
  EXPECT_TRUE(fx.bench.IsSleeping()) << "nothing to watch while the voice streams";
  fx.bench.Run(5000);
  EXPECT_TRUE(fx.bench.VoiceEnds().empty());
  EXPECT_FALSE(fx.bench.IsSleeping()) << "the stream's stop woke it, and a held voice keeps it";
}

TEST(VoiceMonitor, ASilentReleasedVoiceIsCutAtABlockEndThenDeactivatedABlockLater) {
  struct Case {
    std::int64_t release;
    std::int64_t cutAt;  // the end of the first 96-sample block whose start is > release + 3
  };
  // 668 + 3 = 671 lies before the block starting at 672, which ends at 768; 669 + 3 = 672 does
  // not, so the cut waits until 864. With release 100 the silence from 500 decides, and the block
  // holding it ends at 576.
  for (const Case c : {Case{600, 768}, Case{668, 768}, Case{669, 864}, Case{100, 576}}) {
    Fixture fx(c.release);
    fx.bench.Run(c.cutAt);
    EXPECT_TRUE(fx.bench.VoiceEnds().empty()) << c.release;
    fx.bench.Run(96);
    EXPECT_EQ(fx.bench.VoiceEnds(), (std::vector<VoiceEnd>{{c.cutAt, 3, true}})) << c.release;
    fx.bench.Run(96);
    // Both entries carry the time of the cut, although the second appears only after a further
    // block has run.
    EXPECT_EQ(fx.bench.VoiceEnds(),
              (std::vector<VoiceEnd>{{c.cutAt, 3, true}, {c.cutAt, 3, false}}))
        << c.release;
    fx.bench.Run(960);
    EXPECT_EQ(fx.bench.VoiceEnds().size(), 2u) << "posted once";
  }
}

TEST(VoiceMonitor, AVoiceStillSoundingAfterItsReleaseIsLeftAlone) {
  Fixture fx(100, 2000);  // released at 100, streaming until 2000
  // The stream stops at 2000, inside the block from 1920 to 2015, so the request is due at 2016
  // and must not be there yet.
  fx.bench.Run(2016);
  EXPECT_TRUE(fx.bench.VoiceEnds().empty());
  fx.bench.Run(96);
  EXPECT_EQ(fx.bench.VoiceEnds(), (std::vector<VoiceEnd>{{2016, 3, true}}));
  fx.bench.Run(96);
  EXPECT_EQ(fx.bench.VoiceEnds(), (std::vector<VoiceEnd>{{2016, 3, true}, {2016, 3, false}}));
}

TEST(VoiceMonitor, StreamingAgainAfterTheRequestReturnsToWatchingWithoutPosting) {
  Fixture fx(100);
  fx.bench.Run(800);
  ASSERT_EQ(fx.bench.VoiceEnds().size(), 2u);
  EXPECT_EQ(fx.Monitor().MonitorState(), ug_voice_monitor::kDeactivationPosted);
  // The new stream lasts until 1100 and the run below ends at 1000, so the monitor is examined
  // while its input is still sounding.
  fx.bench.SetStreaming(kIn, std::vector<float>(300, 0.5f), 800);
  fx.bench.Run(200);
  EXPECT_EQ(fx.Monitor().MonitorState(), ug_voice_monitor::kWatching);
  EXPECT_EQ(fx.bench.VoiceEnds().size(), 2u);
}

TEST(VoiceMonitor, WithoutAVoiceItDoesNothing) {
  ModuleBench bench(MakeModule(u"VoiceMonitor"));
  bench.SetStatic(kIn, 0.0f);
  bench.Run(2000);
  EXPECT_TRUE(bench.VoiceEnds().empty());
}

}  // namespace voice_monitor_test
}  // namespace
}  // namespace quillon::test
