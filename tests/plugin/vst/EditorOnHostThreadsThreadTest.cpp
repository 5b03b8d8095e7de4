// quillon.so loaded as a host loads it, its editor in a real X server and driven by real input
// (the server's XTEST): in each habit of host threads, a drag on the skinned knob changes the
// sound, the value the host reads, the automation notice, the LED and the meter. Then two
// instances with editors opened, painted and closed on two GUI threads while audio runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "platform/gfx/RectPoint.h"
#include "platform/gfx/Surface.h"
#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/GainPanelProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace editor_on_host_threads_test {

using namespace vst2;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kBlock = 512;

// A host thread: runs one call at a time, the caller waiting for it.
class HostThread {
 public:
  HostThread() : thread_([this] { Loop(); }) {}
  ~HostThread() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void Run(const std::function<void()>& call) {
    std::unique_lock lock(mutex_);
    call_ = &call;
    wake_.notify_all();
    wake_.wait(lock, [&] { return call_ == nullptr; });
  }

 private:
  void Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || call_ != nullptr; });
      if (stop_) return;
      (*call_)();
      call_ = nullptr;
      wake_.notify_all();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  const std::function<void()>* call_ = nullptr;
  bool stop_ = false;
  std::thread thread_;
};

// Which thread makes each kind of call: 0 is the test's own thread, others are host threads.
struct Habit {
  const char* name;
  int loader, opener, editor, idler, audio;
};
void PrintTo(const Habit& habit, std::ostream* out) { *out << habit.name; }

bool Shows(const platform::Surface& screen, std::uint32_t colour) {
  for (std::int32_t y = 0; y < screen.Height(); ++y)
    for (std::int32_t x = 0; x < screen.Width(); ++x)
      if ((screen.Pixel(x, y) & 0xFFFFFF) == colour) return true;
  return false;
}

// The centre of the knob's frame showing `colour`; nothing when it is not on the screen.
std::optional<platform::POINT> Find(const platform::Surface& screen, std::uint32_t colour) {
  for (std::int32_t y = 0; y < screen.Height(); ++y)
    for (std::int32_t x = 0; x < screen.Width(); ++x)
      if ((screen.Pixel(x, y) & 0xFFFFFF) == colour) return platform::POINT{x + 10, y + 10};
  return std::nullopt;
}

// The meter's frame on the screen; -1 when none shows.
std::int32_t MeterFrame(const platform::Surface& screen) {
  for (std::int32_t k = 0; k < kGainMeterFrames; ++k)
    if (Shows(screen, MeterColour(k))) return k;
  return -1;
}

// The last automation notice for `index`.
std::optional<float> LastAutomation(const InProcessHost& host, std::int32_t index) {
  std::optional<float> last;
  for (const Automation& a : host.automations())
    if (a.index == index) last = a.value;
  return last;
}

class EditorOnHostThreadsThreadTest : public ::testing::TestWithParam<Habit> {
 protected:
  void On(int thread, const std::function<void()>& call) {
    if (thread == 0)
      call();
    else
      threads_[static_cast<std::size_t>(thread - 1)].Run(call);
  }
  // Idle calls, then a block; the right output's last sample (the knob's signal).
  float Cycle() {
    On(GetParam().idler, [&] {
      host_.dispatch(effEditIdle);
      host_.dispatch(effIdle);
    });
    float level = 0.0f;
    On(GetParam().audio, [&] {
      AudioBlock block = host_.makeBlock(kBlock);
      host_.run(block);
      level = block.outputs[1].back();
    });
    return level;
  }
  // Cycles until `done` holds, for at most 20 s.
  bool Until(const std::function<bool(float)>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
      if (done(Cycle())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  TempFolder folder_;
  InProcessHost host_;
  HostThread threads_[3];
};

TEST_P(EditorOnHostThreadsThreadTest, AKnobDragReachesTheSoundTheHostAndTheDisplays) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  const Habit& habit = GetParam();
  const auto library =
      BundleForTest(QUILLON_PLUGIN, WriteGainPanelProject(), folder_.Path(), "Gain.so");
  bool loaded = false;
  On(habit.loader, [&] { loaded = host_.load(library); });
  ASSERT_TRUE(loaded) << host_.error();
  host_.setBlockSize(kBlock);
  On(habit.opener, [&] { host_.start(); });

  X11TestHost parent(kGainPanelWidth, kGainPanelHeight);
  if (!parent.HasRealInput()) GTEST_SKIP() << "the X server has no XTEST";
  parent.MoveTo(100, 200);  // room above for the drag
  std::intptr_t opened = 0;
  On(habit.editor, [&] { opened = host_.dispatch(effEditOpen, 0, 0, parent.WindowHandle()); });
  ASSERT_EQ(opened, 1);
  std::optional<platform::POINT> knob;
  const auto grab = [&] { return parent.Grab(kGainPanelWidth, kGainPanelHeight); };
  ASSERT_TRUE(Until([&](float level) {
    const platform::Surface screen = grab();
    knob = Find(screen, GainKnobColour(0));
    return knob && level == 0.0f && Shows(screen, LedColour(false)) && MeterFrame(screen) == 0;
  })) << "the panel at rest";
  const unsigned long editor = parent.Children().at(0);

  // Up 80 pixels at 0.005 a pixel: 0.4, 4 V of the knob's 0..10.
  host_.clearRecords();
  parent.MovePointer(editor, knob->x, knob->y);
  parent.PressButton(1, true);
  parent.MovePointer(editor, knob->x, knob->y - 40);
  parent.MovePointer(editor, knob->x, knob->y - 80);
  parent.PressButton(1, false);
  float level = 0.0f;
  const bool settled = Until([&](float heard) {
    level = heard;
    const platform::Surface screen = grab();
    return std::abs(heard - 0.4f) < 1e-4f && Shows(screen, LedColour(true)) &&
           MeterFrame(screen) == kGainMeterFrames - 1;
  });
  EXPECT_TRUE(settled) << "the sound is at " << level;
  EXPECT_NEAR(host_.getParameter(0), 0.4f, 1e-4f);
  const std::optional<float> notice = LastAutomation(host_, 0);
  ASSERT_TRUE(notice) << "the host heard of the edit";
  EXPECT_NEAR(*notice, 0.4f, 1e-4f);
  const platform::Surface screen = grab();
  EXPECT_TRUE(Shows(screen, GainKnobColour(4))) << "the knob's frame for 0.4";
  EXPECT_TRUE(Shows(screen, LedColour(true))) << "4 V is above the LED's 3.333 V";
  // 0.4 peak: 50 log10(0.8) + 100 = 95 percent of the meter, its top frame.
  EXPECT_EQ(MeterFrame(screen), kGainMeterFrames - 1);

  On(habit.editor, [&] { host_.dispatch(effEditClose); });
  EXPECT_EQ(parent.Errors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Habits, EditorOnHostThreadsThreadTest,
                         ::testing::Values(Habit{"OneThread", 0, 0, 0, 0, 0},
                                           Habit{"EditorOnASecondThread", 0, 0, 1, 1, 2},
                                           Habit{"BuiltOnALoaderThread", 1, 0, 0, 0, 2},
                                           Habit{"IdleOffTheEditorsThread", 0, 0, 1, 3, 2}),
                         [](const ::testing::TestParamInfo<Habit>& info) {
                           return std::string(info.param.name);
                         });

// Two instances, each with its own GUI thread and host window, open, paint and close their
// editors 100 times while one audio thread plays both: every block passes the sound through.
TEST(EditorsOnTwoGuiThreadsThreadTest, OpenPaintAndCloseAHundredTimesWhileAudioRuns) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  TempFolder folder;
  const auto library =
      BundleForTest(QUILLON_PLUGIN, WriteGainPanelProject(), folder.Path(), "Gain.so");
  InProcessHost hosts[2];
  for (InProcessHost& host : hosts) {
    ASSERT_TRUE(host.load(library)) << host.error();
    host.setBlockSize(kBlock);
    host.start();
  }
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::thread audio([&] {
    AudioBlock block = hosts[0].makeBlock(kBlock);
    for (int n = 0; !done.load(); ++n) {
      for (InProcessHost& host : hosts) {
        block.inputs[0].assign(kBlock, 0.001f * static_cast<float>(n % 500));
        host.run(block);
        if (block.outputs[0] != block.inputs[0]) ++wrong;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::atomic<int> failedOpens{0};
  std::atomic<std::uint32_t> errors{0};
  std::vector<std::thread> gui;
  for (InProcessHost& host : hosts) {
    gui.emplace_back([&] {
      X11TestHost parent(kGainPanelWidth, kGainPanelHeight);
      for (int i = 0; i < 100; ++i) {
        if (host.dispatch(effEditOpen, 0, 0, parent.WindowHandle()) != 1) ++failedOpens;
        for (int k = 0; k < 2; ++k) {
          if (!parent.Children().empty()) parent.RequestPaint(parent.Children()[0]);
          host.dispatch(effEditIdle);
          host.dispatch(effIdle);
        }
        host.dispatch(effEditClose);
      }
      errors += parent.Errors();
    });
  }
  for (std::thread& t : gui) t.join();
  done = true;
  audio.join();
  EXPECT_EQ(failedOpens.load(), 0);
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(errors.load(), 0u);
}

}  // namespace editor_on_host_threads_test
}  // namespace
}  // namespace quillon::test
