// Modules written on the module-side base classes (the tests' module library, loaded as a project
// loads it) under a real engine: the gain multiplies its inputs at every sample, goes static and
// sleeps with them, answers a GUI message through the queues; a module whose pins disagree with
// its XML refuses to open.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/queue/QueMessages.h"
#include "engine/sdk3/ug_plugin3.h"
#include "registry/ModuleFactory.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace sdk3_module_base {

namespace fs = std::filesystem;

// Each test writes XML for one gain plug-in, lets the fixture register it against the test
// library, and drives the created module through a bench. Inputs, messages and sample runs go in
// through the bench; outputs, state announcements and GUI messages are read back from it. The XML
// names the library by file name only, so the folder given to the registry must be this path's
// parent.
const fs::path kLibrary = QUILLON_TEST_SDK3_MODULES;
constexpr std::int32_t kIn = 0, kGain = 1, kOut = 2;

// The argument lands between the quotes of the datatype attribute, so the default closes that
// quote itself and opens a second attribute: it yields datatype='float' rate='audio', while a
// plain "float" yields datatype='float' with no rate.
std::string GainXml(const char* gainDatatype = "float' rate='audio") {
  return "<PluginList><Plugin id='Test SDK3 Gain' name='Gain' imbeddedFilename='" +
         kLibrary.filename().string() +
         "'><Audio>"
         "<Pin id='0' name='In' datatype='float' rate='audio'/>"
         "<Pin id='1' name='Gain' datatype='" +
         gainDatatype +
         "'/>"
         "<Pin id='2' name='Out' direction='out' datatype='float' rate='audio'/>"
         "</Audio></Plugin></PluginList>";
}

class Sdk3ModuleBase : public testing::Test {
 protected:
  // Gives null when the registry cannot create the type, which is why each test asserts the bench
  // first. The pins are made from the registered XML before the bench takes ownership of the
  // module.
  std::unique_ptr<ModuleBench> Bench(const std::string& xml) {
    registry_.SetLibraryFolder(kLibrary.parent_path());
    registry_.RegisterXml(xml);
    std::unique_ptr<ug_base> gain(registry_.CreateDspObject(u"Test SDK3 Gain"));
    if (!gain) return nullptr;
    gain->CreatePlugsFromModuleInfo();
    return std::make_unique<ModuleBench>(std::move(gain));
  }

  ScopedMessageBoxRecorder boxes_;
  ModuleFactory registry_;
};

TEST_F(Sdk3ModuleBase, TheGainMultipliesEverySampleAndSleepsWhenItsInputsRest) {
  auto bench = Bench(GainXml());
  ASSERT_TRUE(bench);
  std::vector<float> in(96 * 3);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = 0.001f * static_cast<float>(i);
  bench->SetStreaming(kIn, in);
  bench->SetStatic(kGain, 0.5f);
  bench->Run(96 * 3);
  const std::vector<float>& out = bench->Output(kOut);
  ASSERT_GE(out.size(), in.size());
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_FLOAT_EQ(out[i], in[i] * 0.5f) << i;
  EXPECT_FALSE(bench->IsSleeping()) << "a streaming input";

  // Times from here on count from the current clock. Sample t + 29 still has the old gain, 0.2 *
  // 0.5 = 0.1; sample t + 30 has the new one, 0.2 * 2 = 0.4.
  const std::int64_t t = bench->Clock();
  bench->SetStatic(kIn, 0.2f, t + 10);
  bench->SetStatic(kGain, 2.0f, t + 30);
  bench->Run(96 * 4);
  EXPECT_EQ(bench->Output(kOut)[static_cast<std::size_t>(t + 29)], 0.2f * 0.5f);
  EXPECT_EQ(bench->Output(kOut)[static_cast<std::size_t>(t + 30)], 0.2f * 2.0f);
  EXPECT_TRUE(bench->IsSleeping());
  const std::vector<StateAnnouncement> states = bench->States(kOut);
  ASSERT_FALSE(states.empty());
  // The gain change is the later of the two, so its sample carries the last announcement.
  EXPECT_EQ(states.back(), (StateAnnouncement{t + 30, kStateOneOff}));
}

TEST_F(Sdk3ModuleBase, AMessageFromTheGuiHalfComesBackThroughTheQueues) {
  auto bench = Bench(GainXml());
  ASSERT_TRUE(bench);
  bench->Engine().RegisterHandle(&bench->Module(), 12);
  bench->Run(96 * 4);
  // Two 32-bit integers, the id and the byte count, come before the three data bytes.
  std::vector<std::uint8_t> payload(8 + 3);
  const std::int32_t id = 40, size = 3;
  std::memcpy(payload.data(), &id, 4);
  std::memcpy(payload.data() + 4, &size, 4);
  payload[8] = 'a', payload[9] = 'b', payload[10] = 'c';
  // Reads and drops what was sent during the run, so that the single message expected below is the
  // answer.
  bench->GuiMessages();
  bench->Shell().PostToDsp(12, kMsgSdk, payload);
  // No samples run after this call: the answer has to be there once the queue is serviced.
  bench->Shell().ServiceGuiToDspQueue();
  const std::vector<GuiMessage> sent = bench->GuiMessages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].handle, 12);
  EXPECT_EQ(sent[0].id, kMsgSdk);
  std::vector<std::uint8_t> answer = payload;
  const std::int32_t answerId = 41;
  std::memcpy(answer.data(), &answerId, 4);
  EXPECT_EQ(sent[0].payload, answer) << "the module answers with its id plus one";
}

TEST_F(Sdk3ModuleBase, AModuleWhosePinsDisagreeWithItsXmlRefusesToOpen) {
  auto bench = Bench(GainXml("float"));  // Gain described as a float value, not audio
  ASSERT_TRUE(bench);
  bench->SetStreaming(kIn, std::vector<float>(96, 0.5f));
  bench->Run(96 * 2);
  for (float s : bench->Output(kOut)) ASSERT_EQ(s, 0.0f);
  // Silence could have other causes; the working flag and the single message box tie it to the
  // refusal.
  EXPECT_FALSE(dynamic_cast<ug_plugin3&>(bench->Module()).IsWorking());
  ASSERT_EQ(boxes_->Count(), 1u);
  EXPECT_NE(boxes_->Boxes()[0].text.find(u"SDK3 Module 'Gain' refused to open"),
            std::u16string::npos);
}

}  // namespace sdk3_module_base
}  // namespace
}  // namespace quillon::test
