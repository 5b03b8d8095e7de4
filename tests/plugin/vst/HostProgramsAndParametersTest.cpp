// What the host sees of quillon.so's programs and parameters on the real structure: the same
// parameter order in every instance, program names and copies, private host controls kept from
// the host, and chunks it did not read refused.
#include <gtest/gtest.h>

#include <random>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/ParameterProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tools/projectwriter/SynthProjects.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {

using namespace quillon::projectwriter;

namespace {

using namespace vst2;

class HostProgramsAndParametersTest : public testing::Test {
 protected:
  std::filesystem::path Knobs(const ParameterProjectOptions& options, const std::string& name) {
    return BundleForTest(QUILLON_PLUGIN, WriteParameterProject(options), folder_.Path(), name);
  }
  TempFolder folder_;
};

std::vector<float> Values(InProcessHost& host) {
  std::vector<float> values;
  for (std::int32_t i = 0; i < host.effect()->numParams; ++i)
    values.push_back(host.getParameter(i));
  return values;
}

// 40 parameters named alike, each of its own module: their host order is the project's module
// order in every instance, so a chunk or a host's automation lane means the same parameter.
TEST_F(HostProgramsAndParametersTest, LikeNamedParametersKeepTheProjectsOrderInEveryInstance) {
  ParameterProjectOptions options;
  options.parameters = 40;
  options.likeNamed = true;
  const auto library = Knobs(options, "Alike.so");
  InProcessHost first, second;
  ASSERT_TRUE(first.load(library)) << first.error();
  std::vector<std::unique_ptr<int[]>> heapNoise;  // the second instance's objects land elsewhere
  for (int i = 0; i < 500; ++i)
    heapNoise.push_back(std::make_unique<int[]>(static_cast<std::size_t>(i % 37 + 1)));
  ASSERT_TRUE(second.load(library)) << second.error();
  ASSERT_EQ(first.effect()->numParams, 40);
  std::vector<float> stored;
  for (std::int32_t k = 0; k < 40; ++k) stored.push_back(StoredKnobValue(k, 0) / 100.0f);
  EXPECT_EQ(Values(first), stored);
  EXPECT_EQ(Values(second), stored);
  EXPECT_EQ(first.parameterName(17), "Level");

  first.setParameter(17, 0.875f);
  ASSERT_EQ(second.setChunk(first.getChunk(ChunkKind::bank), ChunkKind::bank), 1);
  stored[17] = 0.875f;
  EXPECT_EQ(Values(second), stored)
      << "the chunk moved index 17 of the second instance, and only it";
}

TEST_F(HostProgramsAndParametersTest, ProgramNamesAndCopiesOnTheRealStructure) {
  InProcessHost host;
  ASSERT_TRUE(host.load(Knobs({}, "Programs.so"))) << host.error();
  host.dispatch(effSetProgram, 0, 2);
  host.setParameter(0, 0.5f);
  const int displaysBefore = host.calls(audioMasterUpdateDisplay);
  char name[] = "Lead=Sound,One";
  host.dispatch(effSetProgramName, 0, 0, name);
  EXPECT_EQ(host.programName(), "LeadSoundOne") << "\"=\" and \",\" are taken out";
  EXPECT_GT(host.calls(audioMasterUpdateDisplay), displaysBefore)
      << "the host is told the names changed";

  EXPECT_EQ(host.dispatch(effCopyProgram, 5), 1);
  EXPECT_EQ(host.text(effGetProgramNameIndexed, 5).text, "(Copy 1) LeadSoundOne");
  EXPECT_EQ(host.text(effGetProgramNameIndexed, 2).text, "LeadSoundOne");
  host.dispatch(effSetProgram, 0, 5);
  EXPECT_EQ(host.programName(), "(Copy 1) LeadSoundOne");
  EXPECT_FLOAT_EQ(host.getParameter(0), 0.5f) << "the values came with the name";
  EXPECT_FLOAT_EQ(host.getParameter(1), StoredKnobValue(1, 2) / 100.0f);
  EXPECT_EQ(host.dispatch(effCopyProgram, 8), 0) << "no program 8 of 8";
}

// The voice values a "Midi to CV" takes from its structure ("Voice/Active") are host controls
// fed by the voices, not parameters the host may automate.
TEST_F(HostProgramsAndParametersTest, PrivateHostControlsAreNotPublished) {
  InProcessHost host;
  ASSERT_TRUE(
      host.load(BundleForTest(QUILLON_PLUGIN, WriteSynthProject(), folder_.Path(), "Synth.so")))
      << host.error();
  for (std::int32_t i = 0; i < host.effect()->numParams; ++i)
    EXPECT_EQ(host.parameterName(i).rfind("Voice/", 0), std::string::npos) << host.parameterName(i);
  EXPECT_EQ(host.effect()->numParams, 0);
}

// Bytes that are no chunk (random, or a known version followed by noise) are answered with 0
// and change nothing.
TEST_F(HostProgramsAndParametersTest, SetChunkRefusesBytesItDidNotRead) {
  InProcessHost host;
  ASSERT_TRUE(host.load(Knobs({}, "Refuse.so"))) << host.error();
  host.setParameter(3, 0.25f);
  const std::vector<std::uint8_t> bank = host.getChunk(ChunkKind::bank);
  const std::vector<float> values = Values(host);
  std::mt19937 random(1234);
  for (std::size_t size : {1u, 4u, 7u, 64u, 4096u}) {
    for (bool versioned : {false, true}) {
      std::vector<std::uint8_t> noise(size);
      for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
      if (versioned && size >= 4) std::copy(bank.begin(), bank.begin() + 4, noise.begin());
      for (ChunkKind kind : {ChunkKind::bank, ChunkKind::program})
        EXPECT_EQ(host.setChunk(noise, kind), 0) << size << (versioned ? " versioned" : "");
    }
  }
  EXPECT_EQ(host.getChunk(ChunkKind::bank), bank);
  EXPECT_EQ(Values(host), values);
}

}  // namespace
}  // namespace quillon::test
