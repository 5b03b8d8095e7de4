// Projects that host other VST 2 plug-ins, bundled into quillon.so: a reverb from Debian and the
// project's test plug-in rendered by the offline host and compared with the same plug-in rendered
// alone, a controller moving a hosted parameter at its block, the stored state surviving the
// host's chunk and a reload, quillon.so hosting another quillon.so sample-exact, and libraries
// that are missing or no plug-in leaving the rest of the project playing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/master/QnAudioMaster.h"
#include "platform/files/ModulePath.h"
#include "tests/plugin/hosted/HostedProbe.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/plugin/support/VstPluginRecord.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tests/support/testplugins/TestVst2Plugin.h"
#include "tools/offline/OfflineRender.h"
#include "tests/support/TextFiles.h"

namespace quillon::test {
namespace {
namespace hosted_plugin_projects {

constexpr const char* kReverb = "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";
constexpr std::int32_t kHostBlock = 512;

// Picks one channel out of the interleaved samples: frame f of channel c lies at f * channels + c,
// so frame 3 of the right channel in a stereo file is sample 7.
std::vector<float> Channel(const tools::WavData& wav, std::int32_t channel) {
  std::vector<float> samples;
  for (std::int64_t f = 0; f < wav.Frames(); ++f)
    samples.push_back(wav.samples[static_cast<std::size_t>(f * wav.channels + channel)]);
  return samples;
}

class HostedPluginProjects : public testing::Test {
 protected:
  // The name becomes the bundle's file name in the shared folder, so two bundles of one test need
  // different names.
  std::filesystem::path Bundle(const HostedPluginSetup& setup, const std::string& name) {
    return BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject(HostingProject(setup)),
                         folder_.Path(), name + ".so");
  }
  // `blockSize`: the host's; a plug-in rendered alone gets the blocks the engine gives it inside.
  tools::WavData Render(const std::filesystem::path& plugin,
                        std::vector<tools::TimedMessage> midi = {},
                        std::int32_t blockSize = kHostBlock) {
    // Length and input tone are the same for each render, so two results can be compared frame by
    // frame; only the plug-in, the MIDI and the block size vary.
    tools::RenderOptions options;
    options.plugin = plugin;
    options.blockSize = blockSize;
    options.seconds = 1.0;
    options.inputToneHz = 440.0;
    options.midi = std::move(midi);
    std::string error;
    const auto wav = tools::Render(options, error);
    EXPECT_TRUE(wav) << error;
    return wav ? *wav : tools::WavData{};
  }
  TempFolder folder_;
};

// The test plug-in's stored state: its bank chunk with "Gain" at 0.25, and controller 7 on it.
HostedPluginSetup GainSetup() {
  HostedPluginSetup setup{.fileName = u"TestGain.dll",
                          .library = ReadFileBytes(QUILLON_TEST_VST2_PLUGIN),
                          .inputs = 2,
                          .outputs = 2,
                          .midiAutomation = true};
  // The first controller code goes with "Gain", the first parameter, and has controller 7 in its
  // low byte.
  setup.state = {.uniqueId = testplugin::kUniqueId,
                 .chunk = true,
                 .parameterCount = testplugin::kNumParams,
                 .programCount = 2,
                 .names = {u"Quiet", u"Second"},
                 .controllerCodes = {0x02000007, -1, -1}};
  // The plug-in's factor is twice this value: 0.25 halves the input, while its default of 0.5
  // passes the input unchanged. That is how the tests tell the stored state from the default.
  const float values[3] = {0.25f, 0.0f, 0.0f};
  const char magic[4] = {'1', 'B', 'T', 'Q'};  // 'QTB1' in memory order
  setup.state.chunkBytes.assign(magic, magic + 4);
  // The floats are copied as they lie in memory, right after the magic: 4 bytes plus 3 x 4 make a
  // chunk of 16 bytes.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(values);
  setup.state.chunkBytes.insert(setup.state.chunkBytes.end(), bytes, bytes + sizeof values);
  return setup;
}

TEST_F(HostedPluginProjects, AReverbFromDebianSoundsInTheProjectAsItDoesAlone) {
  if (!std::filesystem::exists(kReverb)) GTEST_SKIP() << kReverb << " is not installed";
  HostedPluginSetup setup{.fileName = u"DragonflyRoomReverb-vst.dll",
                          .library = ReadFileBytes(kReverb),
                          .inputs = 2,
                          .outputs = 2};
  setup.state.programCount = 0;  // nothing stored that would fit: the plug-in keeps its defaults
  const std::int32_t block = QnAudioMaster::BlockSizeFor(kHostBlock);
  const tools::WavData bundled = Render(Bundle(setup, "Reverb"));
  // The reverb modulates its tail at random: two renders of it alone differ a little, and the
  // one inside the project may differ from either by no more than that.
  const tools::WavData alone = Render(kReverb, {}, block);
  const tools::WavData again = Render(kReverb, {}, block);
  ASSERT_EQ(bundled.Frames(), alone.Frames());
  // In the bundled render the left channel carries the dry input and the right channel the hosted
  // plug-in, which is why the right one is set against channel 0 of the lone render.
  const std::vector<float> left = Channel(bundled, 0);
  const std::vector<float> right = Channel(bundled, 1);
  const std::vector<float> reference = Channel(alone, 0);
  const std::vector<float> second = Channel(again, 0);
  double energy = 0.0, difference = 0.0, ownDifference = 0.0;
  for (std::size_t t = 0; t < reference.size(); ++t) {
    energy += reference[t] * reference[t];
    difference = std::max<double>(difference, std::fabs(right[t] - reference[t]));
    ownDifference = std::max<double>(ownDifference, std::fabs(second[t] - reference[t]));
  }
  EXPECT_GT(energy, 1.0) << "the reverb sounds";
  // The spread between two lone renders is itself one random draw, so twice that much is allowed:
  // an own difference of 0.01 lets the bundled render deviate by 0.020001. The small constant
  // keeps the limit above zero should the two lone renders come out equal.
  EXPECT_LE(difference, 2.0 * ownDifference + 1e-6);
  EXPECT_EQ(std::vector<float>(right.begin(), right.begin() + block),
            std::vector<float>(reference.begin(), reference.begin() + block))
      << "the first block, before any modulation, is the same to the sample";
  EXPECT_NE(right, left) << "what arrives is the reverb, not the dry input";
}

TEST_F(HostedPluginProjects, TheStoredChunkSoundsAndAControllerMovesTheGainAtItsBlock) {
  const std::int32_t cc = 3000;
  const std::vector<tools::TimedMessage> midi = {{cc, {0xB0, 7, 127}}};
  const tools::WavData bundled = Render(Bundle(GainSetup(), "Gain"), midi);
  const tools::WavData alone = Render(QUILLON_TEST_VST2_PLUGIN, midi);
  ASSERT_EQ(bundled.Frames(), alone.Frames());
  const std::vector<float> right = Channel(bundled, 1);
  const std::vector<float> reference = Channel(alone, 0);  // "Gain" 0.5 alone: the input
  const std::int32_t block = QnAudioMaster::BlockSizeFor(kHostBlock);
  // The controller acts from the start of the engine block it falls in, so its frame is rounded
  // down to a block boundary: with blocks of 64, 3000 % 64 is 56 and the change would be expected
  // at frame 2944.
  const std::size_t moved = static_cast<std::size_t>(cc - cc % block);
  // Controller 7 at 127 sets the high 7 bits of the 14-bit value 0.25 x 16256 = 4064, whose low
  // 7 bits (96) stay: (127 << 7 | 96) / 16256.
  const float after = 2.0f * (static_cast<float>(127 << 7 | 96) / 16256.0f);
  // The stored 0.25 gives the factor 0.5 up to the controller's block. From there the value is
  // 16352 / 16256, about 1.0059, and the factor about 2.0118, so the value is expected to pass 1
  // without being limited.
  for (std::size_t t = 0; t < reference.size(); ++t)
    ASSERT_EQ(right[t], reference[t] * (t < moved ? 0.5f : after)) << t;
}

TEST_F(HostedPluginProjects, TheStoredStateSurvivesTheHostsChunkAndAReload) {
  const std::filesystem::path bundle = Bundle(GainSetup(), "Kept");
  // Both passes load the same bundle path, and the host of the first is destroyed at the end of
  // its pass, so the second is a true reload that finds whatever the first left behind.
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    InProcessHost host;
    ASSERT_TRUE(host.load(bundle)) << host.error();
    host.start();
    const std::vector<std::uint8_t> chunk = host.getChunk(ChunkKind::bank);
    ASSERT_FALSE(chunk.empty());
    // The chunk goes back unchanged into the instance it came from. If the hosted plug-in fell
    // back to its default here, the output below would equal the input instead of half of it.
    host.setChunk(chunk, ChunkKind::bank);
    AudioBlock block = host.makeBlock(kHostBlock);
    for (std::int32_t t = 0; t < kHostBlock; ++t)
      block.inputs[0][static_cast<std::size_t>(t)] = std::sin(0.01f * static_cast<float>(t));
    host.run(block);
    for (std::size_t t = 0; t < block.inputs[0].size(); ++t)
      ASSERT_EQ(block.outputs[1][t], 0.5f * block.inputs[0][t]) << t;
  }
}

TEST_F(HostedPluginProjects, QuillonHostingQuillonPlaysSampleExact) {
  const std::filesystem::path inner =
      BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject({}), folder_.Path(), "Inner.so");
  HostedPluginSetup setup{.fileName = u"Inner.dll", .library = ReadFileBytes(inner), .outputs = 2};
  InProcessHost host;
  ASSERT_TRUE(host.load(Bundle(setup, "Outer"))) << host.error();
  host.start();
  // A fixed seed makes the noise the same in each run. It runs on from block to block, so a block
  // that arrived late or twice would not match its input.
  std::uint32_t noise = 12345;
  for (int b = 0; b < 8; ++b) {
    AudioBlock block = host.makeBlock(kHostBlock);
    for (float& s : block.inputs[0]) {
      noise = noise * 1664525u + 1013904223u;
      // The shift leaves 24 bits, which a float holds exactly; divided by 2^24 and lowered by a
      // half they give samples from -0.5 up to but not including 0.5.
      s = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
    }
    host.run(block);
    ASSERT_EQ(block.outputs[1], block.inputs[0]) << "block " << b;
  }
}

TEST_F(HostedPluginProjects, ALibraryMissingOrNoPluginLeavesTheProjectPlayingAndSaysWhy) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> library;
    // A piece that must occur somewhere in the log, not the whole line; for "Junk" the reason
    // after the bracket is left open.
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"Missing", {}, "Can't load VST Plugin(the project carries no plug-in file"},
      {"Junk", {'n', 'o', 't', ' ', 'E', 'L', 'F'}, "Can't load VST Plugin("},
      {"NoMagic", ReadFileBytes(ProbePath(4)), "Can't open VST Plugin. (not a vst plugin)"},
      {"NoEntry", ReadFileBytes(ProbePath(2)), "Can't open VST Plugin. (Plugin Entrypoint"},
      {"Wide", ReadFileBytes(ProbePath(5)), "(more than 64 inputs or outputs)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HostedPluginSetup setup{.fileName = Wide(std::string(c.name) + ".dll"),
                                  .library = c.library};
    const std::filesystem::path bundle = Bundle(setup, c.name);
    InProcessHost host;
    // Loading has to succeed although the hosted library is unusable: the failure concerns that
    // one module, not the project.
    ASSERT_TRUE(host.load(bundle)) << host.error();
    host.start();
    AudioBlock block = host.makeBlock(kHostBlock);
    for (float& s : block.inputs[0]) s = 0.25f;
    host.run(block);
    EXPECT_EQ(block.outputs[0], block.inputs[0]) << "the rest of the project plays";
    EXPECT_EQ(block.outputs[1], std::vector<float>(kHostBlock, 0.0f)) << "the module is silent";
    const std::string log = ReadText(platform::DataFolderFor(bundle) / "messages.log");
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  }
}

}  // namespace hosted_plugin_projects
}  // namespace
}  // namespace quillon::test
