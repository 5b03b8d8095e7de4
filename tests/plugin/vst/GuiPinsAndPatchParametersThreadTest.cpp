// GUI pins bound to a patch parameter of a bundled project, the way the panel binds them: the
// plug-in object is built in this process from the bundled probe plug-in's resource (its project,
// with the "Parameter Probe" module linked here too), the GUI pin follows the output pin of the
// top structure's patch automation, and the probe makes the DSP side's value audible. A value set
// on the GUI side is heard from the next block and read back by the host; a host change reaches
// the pin at once on the GUI thread, and within one GUI timer tick from another thread.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "panel/pins/GuiPatchAutomator.h"
#include "panel/pins/GuiPinDelegates.h"
#include "panel/pins/GuiPinIn.h"
#include "patches/CPatchManager.h"
#include "patches/PatchParameter_base.h"
#include "platform/vst2/Opcodes.h"
#include "plugin/project/ContainerProject.h"
#include "plugin/services/Services.h"
#include "plugin/vst/QnVst.h"
#include "tests/plugin/support/ProbeProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace gui_pins_patch_test {

using namespace vst2;

// Larger than the 10 ms between the services of the GUI-to-DSP queue at 44100 Hz (441 samples):
// what the GUI thread sets is heard within the next block.
constexpr std::int32_t kFrames = 512;
constexpr float kRange = 100.0f;  // the probe's parameter runs 0..100

std::intptr_t Host(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
  if (opcode == audioMasterVersion) return 2400;
  if (opcode == audioMasterGetSampleRate) return 44100;
  if (opcode == audioMasterGetBlockSize) return kFrames;
  return 0;
}

class ProbeInProcess {
 public:
  explicit ProbeInProcess(const std::filesystem::path& folder)
      : previousReader_(GetProjectTreeReader()) {
    WireServices();
    SetProjectTreeReader(ReadContainerProject);
    const auto library = BundleForTest(QUILLON_PROBE_PLUGIN, WriteProbeProject(), folder, "P.so");
    bool failed = false;
    plugin_ = std::make_unique<QnVst>(&Host, &failed, library);
    loaded = !failed;
  }
  ~ProbeInProcess() {
    if (plugin_) Dispatch(effClose);  // the plug-in object deletes itself, as hosts expect
    plugin_.release();
    SetProjectTreeReader(previousReader_);
  }
  std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                         float option = 0.0f) {
    AEffect* e = plugin_->getAeffect();
    return e->dispatcher(e, opcode, index, value, nullptr, option);
  }
  void Start() {
    Dispatch(effOpen);
    Dispatch(effSetSampleRate, 0, 0, 44100.0f);
    Dispatch(effSetBlockSize, 0, kFrames);
    Dispatch(effMainsChanged, 0, 1);
  }
  // One block; the probe's level output (channel 0).
  std::vector<float> Run() {
    std::vector<std::vector<float>> outs(3, std::vector<float>(kFrames));
    float* channels[3] = {outs[0].data(), outs[1].data(), outs[2].data()};
    plugin_->processReplacing(nullptr, channels, kFrames);
    return outs[0];
  }
  QnVst& Plugin() { return *plugin_; }
  // The top structure's patch parameter published as host parameter 0.
  PatchParameter_base* Parameter() {
    CQuillonDocVST* document = plugin_->App().GetDocument();
    const auto sources = document->GetRootContainer()->CollectHostParameters();
    if (sources.empty()) return nullptr;
    return dynamic_cast<PatchParameter_base*>(
        document->GetHandleRegistry().Find(sources[0]->Handle()));
  }
  bool loaded = false;

 private:
  ProjectTreeReader previousReader_;
  std::unique_ptr<QnVst> plugin_;
};

bool AllAre(const std::vector<float>& block, float value) {
  for (const float s : block)
    if (s != value) return false;
  return true;
}

// The block steps once from `before` to `after` within one service of the GUI-to-DSP queue.
::testing::AssertionResult StepsWithinOneService(const std::vector<float>& block, float before,
                                                 float after) {
  std::size_t step = 0;
  while (step < block.size() && block[step] == before) ++step;
  for (std::size_t i = step; i < block.size(); ++i)
    if (block[i] != after)
      return ::testing::AssertionFailure() << "sample " << i << " is " << block[i];
  if (step > 441) return ::testing::AssertionFailure() << "arrived at sample " << step;
  return ::testing::AssertionSuccess();
}

TEST(GuiPinsAndPatchParametersThreadTest, GuiPinAndHostMeetAtThePatchParameterThreadTest) {
  ScopedMessageBoxRecorder boxes;
  TempFolder folder;
  ProbeInProcess probe(folder.Path());
  ASSERT_TRUE(probe.loaded);
  PatchParameter_base* parameter = probe.Parameter();
  ASSERT_NE(parameter, nullptr);
  ASSERT_NE(parameter->Manager(), nullptr);

  GuiPatchAutomator automation(*parameter->Manager());
  GuiPinIn<float> knob;
  int updates = 0;
  knob.AddDelegate(new GuiPinUpdateDelegate_A([&] { ++updates; }));
  ASSERT_TRUE(automation.AddPin(parameter->GetHandle(), patch_field::kValue, knob, false));
  EXPECT_EQ(knob.GetValue(), 0.0f) << "program 0 holds 0";
  GuiPinIn<float> second;  // a second face of the same field shares the output pin
  ASSERT_TRUE(automation.AddPin(parameter->GetHandle(), patch_field::kValue, second, false));
  EXPECT_EQ(automation.PinCount(), 1);

  probe.Start();
  // This thread is the host's GUI thread and reaches the document directly, as only a holder of
  // its lock may: no tick of the plug-in's own timer comes in between.
  const std::lock_guard lock(probe.Plugin().App().DocumentMutex());
  EXPECT_TRUE(AllAre(probe.Run(), 0.0f));

  // GUI side -> DSP module (next block) and host.
  knob.SetValue(40.0f);
  EXPECT_EQ(second.GetValue(), 40.0f);
  EXPECT_TRUE(StepsWithinOneService(probe.Run(), 0.0f, 40.0f / kRange)) << "in the next block";
  EXPECT_FLOAT_EQ(probe.Plugin().getParameter(0), 0.4f);

  // Host on the GUI thread -> the pin at once.
  updates = 0;
  probe.Plugin().setParameter(0, 0.75f);
  EXPECT_FLOAT_EQ(knob.GetValue(), 75.0f);
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(StepsWithinOneService(probe.Run(), 0.4f, 0.75f));

  // Host from another thread -> the DSP side at the next block, the pin at the next GUI tick.
  std::thread([&] { probe.Plugin().setParameter(0, 0.25f); }).join();
  EXPECT_TRUE(AllAre(probe.Run(), 0.25f));
  EXPECT_FLOAT_EQ(knob.GetValue(), 75.0f) << "not before the GUI side hears of it";
  probe.Plugin().App().OnTimerTick();
  EXPECT_FLOAT_EQ(knob.GetValue(), 25.0f);
  EXPECT_FLOAT_EQ(second.GetValue(), 25.0f);
  probe.Dispatch(effMainsChanged, 0, 0);
}

}  // namespace gui_pins_patch_test
}  // namespace
}  // namespace quillon::test
