// What a host reads when told to read the values again: quillon.so loaded as a host loads it gets
// a program chunk, a bank chunk and a program of that bank, each moving every value. A host that
// answers audioMasterUpdateDisplay by reading every value, its text, the program and both chunks,
// on the thread of the call or on a thread of its own that the callback waits for (a bounded
// time), reads what the plug-in holds once the change is wholly in, whenever it is told: during
// the call (once) and after it. It never waits for the plug-in's locks.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/RegisteredTypes.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tools/projectwriter/ControlParameters.h"

namespace quillon::test {
namespace {
namespace display_update_reads {

using namespace vst2;

constexpr std::int32_t kBlock = 256;
constexpr std::int32_t kPrograms = 4;
// Longer than any read takes here, shorter than the plug-in's longest wait on a lock.
constexpr auto kHostWait = std::chrono::seconds(2);

// Three sliders ("Gain" is the right output), each stored in four programs the host selects.
std::vector<std::uint8_t> ThreeSlidersProject() {
  // "Slider"'s "Signal Out"; the automator's "MIDI In" after its 17 GUI pins.
  constexpr std::size_t kSliderOut = 6, kAutomatorMidiIn = 17 + 1;
  PlayThroughOptions options;
  options.title = u"Three Sliders";
  options.addition = [](PlayThroughParts& p) {
    std::vector<StoredControl> controls;
    std::int32_t left = 10;
    for (const char16_t* title : {u"Gain", u"Tone", u"Width"}) {
      ModuleRecord& slider = AddControl(p, u"Slider", "Ctl_Slider", {left, 10, left + 50, 70});
      slider.title = title;
      left += 60;
      controls.push_back({.owner = &slider, .programs = {1.0f, 3.0f, 6.0f, 9.0f}});
    }
    p.Wire(*controls[0].owner->plugs[kSliderOut], *p.after.plugs[0]);
    // The host selects programs where a patch automator is.
    ModuleRecord& automator =
        p.r.Module(p.r.PatchAutomatorType(), u"Automator", p.handle++, "CUG2");
    p.r.AddChild(p.top, automator.record);
    p.Wire(p.midiIn, *automator.plugs[kAutomatorMidiIn]);
    p.top.patchManager = &ControlParameters(p.r.Model(), controls, p.handle);
  };
  options.header = [](ArchiveModel&, projectwriter::ProjectHeader& header) {
    header.programCount = kPrograms;
  };
  return WritePlayThroughProject(options);
}

// Everything a host shows of the plug-in's state.
struct Reading {
  std::vector<float> values;
  std::vector<std::string> displays;
  std::intptr_t program = -1;
  std::string programName;
  std::vector<std::uint8_t> programChunk, bank;
  bool operator==(const Reading&) const = default;
};

Reading Read(InProcessHost& host) {
  Reading r;
  for (std::int32_t i = 0; i < host.effect()->numParams; ++i) {
    r.values.push_back(host.getParameter(i));
    r.displays.push_back(host.parameterDisplay(i));
  }
  r.program = host.dispatch(effGetProgram);
  r.programName = host.programName();
  r.programChunk = host.getChunk(ChunkKind::program);
  r.bank = host.getChunk(ChunkKind::bank);
  return r;
}

// Answers audioMasterUpdateDisplay by reading everything, on the callback's thread or on one of
// its own that the callback waits for at most kHostWait.
class ReadingHost : public InProcessHost {
 public:
  ReadingHost(bool handsOff) : InProcessHost({.blockSize = kBlock}), handsOff_(handsOff) {}
  ~ReadingHost() override { JoinReaders(); }

  struct Told {
    Reading reading;
    bool duringCall;  // while the host's own call was in the plug-in
  };
  std::vector<Told> told;  // the callback's thread only
  int waitsTimedOut = 0;
  bool inCall = false;

  void JoinReaders() {
    for (std::thread& t : readers_) t.join();
    readers_.clear();
  }

 protected:
  std::intptr_t answer(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                       float opt) override {
    if (opcode == audioMasterUpdateDisplay) told.push_back({ReadNow(), inCall});
    return InProcessHost::answer(opcode, index, value, ptr, opt);
  }

 private:
  struct Handed {
    std::mutex mutex;
    std::condition_variable done;
    bool ready = false;
    Reading reading;
  };

  Reading ReadNow() {
    if (!handsOff_) return Read(*this);
    auto handed = std::make_shared<Handed>();
    readers_.emplace_back([this, handed] {
      Reading r = Read(*this);
      const std::lock_guard lock(handed->mutex);
      handed->reading = std::move(r);
      handed->ready = true;
      handed->done.notify_one();
    });
    std::unique_lock lock(handed->mutex);
    if (!handed->done.wait_for(lock, kHostWait, [&] { return handed->ready; })) ++waitsTimedOut;
    return handed->reading;
  }

  bool handsOff_;
  std::vector<std::thread> readers_;  // joined once the plug-in's call returned
};

struct Road {
  const char* name;
  bool handsOff;
};
void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

class DisplayUpdateReadsThreadTest : public testing::TestWithParam<Road> {
 protected:
  TempFolder folder_;
};

// Idle calls and blocks until anything left waiting for a host call has gone.
void Settle(InProcessHost& host) {
  for (int i = 0; i < 20; ++i) {
    host.dispatch(effEditIdle);
    host.dispatch(effIdle);
    AudioBlock block = host.makeBlock(kBlock);
    host.run(block);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST_P(DisplayUpdateReadsThreadTest, TheHostReadsOnlyItsOwnChangeWhollyInAndNeverWaits) {
  const auto library =
      BundleForTest(QUILLON_PLUGIN, ThreeSlidersProject(), folder_.Path(), "Three.so");
  // The chunks a host saved from another instance: program 0 at {0.6, 0.25, 0.75} and program 2
  // at {0.9, 0.15, 0.35} in the bank, program 0 at {0.4, 0.85, 0.05} alone.
  std::vector<std::uint8_t> bank, program;
  {
    InProcessHost source;
    ASSERT_TRUE(source.load(library)) << source.error();
    ASSERT_EQ(source.effect()->numParams, 3);
    const auto set = [&](std::vector<float> values) {
      for (std::int32_t i = 0; i < 3; ++i) source.setParameter(i, values[i]);
    };
    source.dispatch(effSetProgram, 0, 2);
    set({0.9f, 0.15f, 0.35f});
    source.dispatch(effSetProgram, 0, 0);
    set({0.6f, 0.25f, 0.75f});
    bank = source.getChunk(ChunkKind::bank);
    set({0.4f, 0.85f, 0.05f});
    program = source.getChunk(ChunkKind::program);
    source.close();
  }

  ReadingHost host(GetParam().handsOff);
  ASSERT_TRUE(host.load(library)) << host.error();
  host.start();
  Settle(host);
  struct Step {
    const char* what;
    std::function<void()> call;
    std::vector<float> values;
  };
  const Step steps[] = {
      {"a program chunk",
       [&] { EXPECT_EQ(host.setChunk(program, ChunkKind::program), 1); },
       {0.4f, 0.85f, 0.05f}},
      {"a bank chunk",
       [&] { EXPECT_EQ(host.setChunk(bank, ChunkKind::bank), 1); },
       {0.6f, 0.25f, 0.75f}},
      {"a program of the bank", [&] { host.dispatch(effSetProgram, 0, 2); }, {0.9f, 0.15f, 0.35f}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    host.told.clear();
    host.inCall = true;
    step.call();
    host.inCall = false;
    host.JoinReaders();
    Settle(host);
    host.JoinReaders();
    // What the plug-in holds once the change is in and nothing waits.
    const Reading held = Read(host);
    for (std::int32_t i = 0; i < 3; ++i) EXPECT_NEAR(held.values[i], step.values[i], 1e-5f);
    int during = 0;
    for (const ReadingHost::Told& t : host.told) {
      during += t.duringCall ? 1 : 0;
      EXPECT_TRUE(t.reading == held)
          << (t.duringCall ? "during" : "after") << " the call, the host read values "
          << testing::PrintToString(t.reading.values) << " (held "
          << testing::PrintToString(held.values) << "), program " << t.reading.program
          << ", chunks the same: " << (t.reading.programChunk == held.programChunk) << ", "
          << (t.reading.bank == held.bank);
    }
    EXPECT_EQ(during, 1) << "told to read the values again during the call";
  }
  EXPECT_EQ(host.waitsTimedOut, 0)
      << "the host's thread waited " << kHostWait.count() << " s for the plug-in";
  host.close();
}

INSTANTIATE_TEST_SUITE_P(Readers, DisplayUpdateReadsThreadTest,
                         testing::Values(Road{"OnTheCallbacksThread", false},
                                         Road{"OnAThreadTheCallbackWaitsFor", true}),
                         [](const testing::TestParamInfo<Road>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace display_update_reads
}  // namespace
}  // namespace quillon::test
