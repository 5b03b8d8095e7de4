// A change that leaves a value as it was moves nothing that follows from the value. Through
// quillon.so, a synthesizer whose Polyphony, Reserve Voices and Voice Allocation Mode (mono) are
// host parameters holds a note while the host re-sends each setting's value (from its audio
// thread or the thread that opened the plug-in, live and offline), a panel control re-sends it,
// or the host loads a program or bank of the same settings: no block is quieter than the steady
// note. A chunk of another Polyphony still rebuilds the engine; a learnt controller sending one
// value over and over tells the host once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/voices/VoiceList.h"
#include "patches/CPatchManager.h"
#include "patches/PatchParameter_base.h"
#include "platform/vst2/Opcodes.h"
#include "plugin/vst/QnVst.h"
#include "tests/plugin/support/LearntSlidersProject.h"
#include "tests/plugin/support/PluginInProcess.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tools/projectwriter/SynthProjects.h"

namespace quillon::test {
namespace {
namespace equal_values {

using namespace vst2;

constexpr std::int32_t kBlock = 256;
constexpr int kSettle = 40;  // blocks of the held note before its level is steady
constexpr int kEvery = 40;   // blocks between the host's calls
constexpr int kBlocks = kSettle + 10 * kEvery;
constexpr std::int32_t kMono = kPriorityLast << 8 | kMonoLegato;
constexpr std::int32_t kOfflineLevel = 4;  // audioMasterGetCurrentProcessLevel: offline

std::vector<std::uint8_t> VoiceSettingsProject() {
  projectwriter::SynthProjectOptions options;
  options.title = u"Voice Settings";
  options.uniqueId = u"QnVs";
  options.polyphony = 6;
  options.reserveVoices = 3;
  options.voiceAllocationMode = kMono;
  options.publicVoiceSettings = true;
  return projectwriter::WriteSynthProject(options);
}

struct Setting {
  const char* name;
  const char16_t* documentName;
};
constexpr Setting kSettings[] = {{"Polyphony", u"Polyphony"},
                                 {"ReserveVoices", u"ReserveVoices"},
                                 {"VoiceAllocationMode", u"VoiceAllocationMode"}};

float Peak(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (const float s : samples) peak = std::max(peak, std::abs(s));
  return peak;
}

// The blocks after the note settled that are quieter than its steady level (the lowest peak of the
// blocks before), by block number.
std::vector<int> QuietBlocks(const std::vector<float>& peaks, int from, int to) {
  const float steady = *std::min_element(peaks.begin() + kSettle / 2, peaks.begin() + kSettle);
  EXPECT_GT(steady, 0.05f) << "the held note sounds";
  std::vector<int> quiet;
  for (int b = from; b < to; ++b)
    if (peaks[static_cast<std::size_t>(b)] < 0.9f * steady) quiet.push_back(b);
  return quiet;
}

std::string Listed(const std::vector<int>& blocks) {
  std::string text;
  for (const int b : blocks) text += std::to_string(b) + " ";
  return text;
}

enum class From { audio, opener };
struct Habit {
  const char* name;
  From from;
  bool offline;
};
constexpr Habit kHabits[] = {{"audio thread, live", From::audio, false},
                             {"audio thread, offline", From::audio, true},
                             {"opener's thread, live", From::opener, false},
                             {"opener's thread, offline", From::opener, true}};

// Plays kBlocks blocks on a thread of the host's audio, a note held from the first; `call(b)` is
// made before each block b past kSettle a multiple of kEvery after it, on that thread or on the
// test's (the one that opened the plug-in, idling the plug-in meanwhile), the blocks waiting for
// it. Live blocks keep real-time pace. Answers each block's peak.
std::vector<float> Play(InProcessHost& host, const Habit& habit,
                        const std::function<void(int)>& call) {
  std::vector<float> peaks(kBlocks);
  std::atomic<int> due{-1}, done{-1};
  std::thread audio([&] {
    const auto start = std::chrono::steady_clock::now();
    const auto period = std::chrono::microseconds(kBlock * 1000000LL / 44100);
    for (int b = 0; b < kBlocks; ++b) {
      if (b >= kSettle && (b - kSettle) % kEvery == 0) {
        if (habit.from == From::audio) {
          call(b);
        } else {
          due.store(b);
          while (done.load() != b) std::this_thread::yield();
        }
      }
      if (!habit.offline) std::this_thread::sleep_until(start + b * period);
      AudioBlock block = host.makeBlock(kBlock);
      std::vector<MidiEvent> note;
      if (b == 0) note.push_back({0, {0x90, 57, 100}});
      host.run(block, note);
      peaks[static_cast<std::size_t>(b)] = Peak(block.outputs[0]);
    }
    due.store(kBlocks);
  });
  for (int handled = -1;;) {
    const int b = due.load();
    if (b == kBlocks) break;
    if (b >= 0 && b != handled) {
      call(b);
      handled = b;
      done.store(b);
    } else {
      host.dispatch(effIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  audio.join();
  return peaks;
}

class EqualValuesThreadTest : public testing::Test {
 protected:
  void SetUp() override {
    plugin_ =
        BundleForTest(QUILLON_PLUGIN, VoiceSettingsProject(), folder_.Path(), "VoiceSettings.so");
  }
  // The host's index of each setting, checked.
  static std::vector<std::int32_t> SettingIndexes(InProcessHost& host) {
    std::vector<std::int32_t> indexes;
    for (const Setting& setting : kSettings) {
      for (std::int32_t i = 0; i < host.effect()->numParams; ++i)
        if (host.parameterName(i) == setting.name) indexes.push_back(i);
    }
    EXPECT_EQ(indexes.size(), std::size(kSettings)) << "each setting is a host parameter";
    return indexes;
  }

  TempFolder folder_;
  std::filesystem::path plugin_;
};

TEST_F(EqualValuesThreadTest, TheHostResendingEachSettingsValueLeavesTheHeldNoteSounding) {
  for (const Habit& habit : kHabits) {
    SCOPED_TRACE(habit.name);
    InProcessHost host({.blockSize = kBlock, .processLevel = habit.offline ? kOfflineLevel : 0});
    ASSERT_TRUE(host.load(plugin_)) << host.error();
    host.start();
    const std::vector<std::int32_t> settings = SettingIndexes(host);
    ASSERT_EQ(settings.size(), std::size(kSettings));
    const std::vector<float> peaks = Play(host, habit, [&](int b) {
      const std::int32_t index = settings[static_cast<std::size_t>((b - kSettle) / kEvery % 3)];
      host.setParameter(index, host.getParameter(index));
    });
    EXPECT_EQ(Listed(QuietBlocks(peaks, kSettle, kBlocks)), "")
        << "blocks quieter than the held note (each setting re-sent at 40 + 40 k, Polyphony "
           "first)";
  }
}

// A program and a bank of the same settings, loaded from the opener's thread under the held note,
// sound on; then one whose Polyphony differs rebuilds the engine (its fade is heard).
TEST_F(EqualValuesThreadTest, AChunkOfTheSameSettingsLeavesTheHeldNoteAndOneOfAnotherRestarts) {
  for (const ChunkKind kind : {ChunkKind::program, ChunkKind::bank}) {
    for (const bool offline : {false, true}) {
      SCOPED_TRACE(testing::Message() << (kind == ChunkKind::bank ? "bank" : "program")
                                      << (offline ? ", offline" : ", live"));
      InProcessHost host({.blockSize = kBlock, .processLevel = offline ? kOfflineLevel : 0});
      ASSERT_TRUE(host.load(plugin_)) << host.error();
      host.start();
      const std::vector<std::uint8_t> same = host.getChunk(kind);
      InProcessHost other({.blockSize = kBlock});
      ASSERT_TRUE(other.load(plugin_)) << other.error();
      other.start();
      const std::int32_t polyphony = SettingIndexes(other).at(0);
      other.setParameter(polyphony, (8 - 1) / 127.0f);
      const std::vector<std::uint8_t> another = other.getChunk(kind);
      constexpr int kAnother = kBlocks - 2 * kEvery;
      const std::vector<float> peaks = Play(host, {"", From::opener, offline}, [&](int b) {
        if (b > kAnother) return;
        EXPECT_EQ(host.setChunk(b == kAnother ? another : same, kind), 1);
      });
      EXPECT_EQ(Listed(QuietBlocks(peaks, kSettle, kAnother)), "")
          << "blocks quieter than the held note (the same chunk loaded at 40 + 40 k)";
      EXPECT_NE(Listed(QuietBlocks(peaks, kAnother, kBlocks)), "")
          << "the chunk of another Polyphony faded the engine out for its rebuild";
      EXPECT_FLOAT_EQ(host.getParameter(polyphony), (8 - 1) / 127.0f);
    }
  }
}

// A panel control bound to each setting writes back the value it shows, as the panel's automator
// writes a control's value (GuiPatchAutomator::WriteBack).
TEST_F(EqualValuesThreadTest, APanelControlResendingEachSettingsValueLeavesTheHeldNoteSounding) {
  static std::int32_t level = 0;
  const auto host = [](AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*,
                       float) -> std::intptr_t {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterGetSampleRate) return 44100;
    if (opcode == audioMasterGetBlockSize) return kBlock;
    if (opcode == audioMasterGetCurrentProcessLevel) return level;
    return 0;
  };
  for (const bool offline : {false, true}) {
    SCOPED_TRACE(offline ? "offline" : "live");
    level = offline ? kOfflineLevel : 0;
    PluginInProcess plugin(plugin_, 400, 300, host);
    ASSERT_TRUE(plugin.loaded);
    CQuillonDocVST* document = plugin.Plugin().App().GetDocument();
    std::vector<PatchParameter_base*> settings;
    for (const Setting& setting : kSettings) {
      for (const auto* source : document->GetRootContainer()->CollectHostParameters()) {
        auto* parameter = dynamic_cast<PatchParameter_base*>(
            document->GetHandleRegistry().Find(source->Handle()));
        if (parameter != nullptr && parameter->Name() == setting.documentName)
          settings.push_back(parameter);
      }
    }
    ASSERT_EQ(settings.size(), std::size(kSettings));
    plugin.Start(kBlock);
    std::vector<float> peaks;
    for (int b = 0; b < kBlocks; ++b) {
      if (b >= kSettle && (b - kSettle) % kEvery == 0) {
        PatchParameter_base& setting =
            *settings[static_cast<std::size_t>((b - kSettle) / kEvery % 3)];
        const std::int32_t shown = setting.GetIntValue();
        setting.SetField(patch_field::kValue, &shown, sizeof shown, 0, -1);
      }
      std::vector<hosting::MidiEvent> note;
      if (b == 0) note.push_back({0, {0x90, 57, 100}});
      peaks.push_back(Peak(plugin.Run(0.0f, note)));
    }
    plugin.Dispatch(effMainsChanged, 0, 0);
    EXPECT_EQ(Listed(QuietBlocks(peaks, kSettle, kBlocks)), "")
        << "blocks quieter than the held note (each setting re-sent at 40 + 40 k)";
  }
}

// A controller streaming one value: the host hears of the first, and of the next that differs.
TEST_F(EqualValuesThreadTest, ALearntControllerRepeatingItsValueTellsTheHostOnce) {
  const auto learnt =
      BundleForTest(QUILLON_PLUGIN, LearntSlidersProject(false), folder_.Path(), "Learnt.so");
  InProcessHost host({.blockSize = kBlock});
  ASSERT_TRUE(host.load(learnt)) << host.error();
  host.start();
  const auto play = [&](std::uint8_t value, int blocks) {
    for (int b = 0; b < blocks; ++b) {
      const MidiEvent move[] = {{0, {0xB0, kFirstLearntCc, value}}};
      AudioBlock block = host.makeBlock(kBlock);
      host.run(block, move);
    }
    AudioBlock block = host.makeBlock(kBlock);
    host.run(block);
    host.dispatch(effIdle);
  };
  play(64, 20);
  ASSERT_EQ(host.automations().size(), 1u);
  EXPECT_EQ(host.automations()[0].index, kLearntGain);
  EXPECT_NEAR(host.automations()[0].value, 64 / 127.0f, 1e-6f);
  play(90, 20);
  EXPECT_EQ(host.automations().size(), 2u) << "only the value that differs";
  EXPECT_NEAR(host.getParameter(kLearntGain), 90 / 127.0f, 1e-6f);
}

}  // namespace equal_values
}  // namespace
}  // namespace quillon::test
