// A skinned knob ("Image2") on the panel of a bundled project, bound to a host-automatable patch
// parameter: a drag in the editor moves the knob's frame, the parameter the host reads, sends the
// host an automation notice and changes the sound from the next block; a host change moves the
// frame at the next paint. Once with the plug-in object in this process and the editor on the
// headless backend (input injected into the view's window), once through the probe plug-in
// loaded as a host loads it, its editor in a real X server. Every image module type loads in a
// project that plays.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <typeinfo>
#include <thread>
#include <vector>

#include "platform/gui/HeadlessWindow.h"
#include "platform/vst2/Opcodes.h"
#include "panel/controls/image/CMyBmpCtrl3Joystick.h"
#include "panel/controls/image/CMyBmpCtrl3Tinted.h"
#include "plugin/editor/qn_vst_editor.h"
#include "plugin/vst/QnVst.h"
#include "tests/plugin/support/KnobProject.h"
#include "tests/plugin/support/LocalProject.h"
#include "tests/plugin/support/PluginInProcess.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace image_knob_test {

using namespace vst2;

constexpr std::int32_t kFrames = 512;  // more than one service of the GUI-to-DSP queue
constexpr std::int32_t kSide = kKnobEditorSide;
constexpr std::int32_t kCentre = kKnobSide / 2;

// The frame the knob shows for a position p: round(10 x p).
std::uint32_t FrameFor(float p) {
  return KnobFrameColour(static_cast<std::int32_t>(p * (kKnobFrames - 1) + 0.5f));
}

// The plug-in object built in this process from the bundled project, its editor open on a
// headless window of the host's.
class KnobInProcess : public PluginInProcess {
 public:
  explicit KnobInProcess(const std::filesystem::path& folder)
      : PluginInProcess(BundleForTest(QUILLON_PROBE_PLUGIN, WriteKnobProject(), folder, "K.so"),
                        kSide, kSide) {}
  void Start() { PluginInProcess::Start(kFrames); }
  std::vector<float> Run() { return PluginInProcess::Run(0.0f); }
  std::uint32_t Pixel(std::int32_t x, std::int32_t y) { return Pixels().Pixel(x, y); }
};

// The block holds `before` until the change arrives within the block, then `after`.
::testing::AssertionResult StepsTo(const std::vector<float>& block, float before, float after) {
  std::size_t step = 0;
  while (step < block.size() && std::abs(block[step] - before) <= 1e-6f) ++step;
  if (step == block.size()) return ::testing::AssertionFailure() << "no change from " << before;
  for (std::size_t i = step; i < block.size(); ++i)
    if (std::abs(block[i] - after) > 1e-6f)
      return ::testing::AssertionFailure() << "sample " << i << " is " << block[i];
  return ::testing::AssertionSuccess();
}

void DragTheKnobInProcess();

// The process keeps the first "default" skin it is lent: the tests that read a project's skin in
// this process run in a process of their own.
TEST(ImageKnobProjectTest, DraggingTheSkinnedKnobEditsTheHostParameterAndTheSound) {
  InFreshProcess(DragTheKnobInProcess);
}

void DragTheKnobInProcess() {
  ScopedMessageBoxRecorder boxes;
  TempFolder folder;
  KnobInProcess knob(folder.Path());
  ASSERT_TRUE(knob.loaded);
  knob.Start();
  ASSERT_TRUE(knob.OpenEditor());
  EXPECT_EQ(knob.Pixel(kCentre, kCentre), FrameFor(0.0f)) << "program 0 holds 0";
  for (float s : knob.Run()) ASSERT_EQ(s, 0.0f);

  // Up 60 pixels at 0.005 a pixel, the last 20 outside the knob (the capture holds).
  PluginInProcess::Automations().clear();
  knob.View().WmLButtonDown(0, kCentre, kCentre);
  knob.View().WmMouseMove(0, kCentre, kCentre - 40);
  knob.View().WmMouseMove(0, kCentre, kCentre - 60);
  knob.View().WmLButtonUp(0, kCentre, kCentre - 60);
  EXPECT_FLOAT_EQ(knob.Plugin().getParameter(0), 0.3f);
  const auto& automations = PluginInProcess::Automations();
  ASSERT_FALSE(automations.empty());
  EXPECT_EQ(automations.back().first, 0);
  EXPECT_FLOAT_EQ(automations.back().second, 0.3f);
  EXPECT_EQ(knob.Pixel(kCentre, kCentre), FrameFor(0.3f));
  EXPECT_TRUE(StepsTo(knob.Run(), 0.0f, 0.3f)) << "heard in the next block";

  // The host moves the knob at the next paint.
  knob.Plugin().setParameter(0, 0.8f);
  EXPECT_EQ(knob.Pixel(kCentre, kCentre), FrameFor(0.8f));
  EXPECT_TRUE(StepsTo(knob.Run(), 0.3f, 0.8f));
  knob.Dispatch(effMainsChanged, 0, 0);
}

TEST(ImageKnobProjectTest, ADragThroughTheX11EditorEditsTheParameterAndTheSound) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  TempFolder folder;
  InProcessHost host;
  ASSERT_TRUE(
      host.load(BundleForTest(QUILLON_PROBE_PLUGIN, WriteKnobProject(), folder.Path(), "KnobX.so")))
      << host.error();
  host.setBlockSize(kFrames);
  host.start();
  X11TestHost parent(kSide, kSide);
  ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, parent.WindowHandle()), 1);
  auto idle = [&] {
    for (int i = 0; i < 3; ++i) host.dispatch(effEditIdle);
  };
  idle();
  ASSERT_EQ(parent.Children().size(), 1u);
  const unsigned long editor = parent.Children()[0];
  EXPECT_EQ(parent.Grab(kSide, kSide).Pixel(kCentre, kCentre), FrameFor(0.0f));

  host.clearRecords();
  parent.SendButton(editor, true, 1, kCentre, kCentre);
  parent.SendMotion(editor, kCentre, kCentre - 20, 0x100);
  parent.SendMotion(editor, kCentre, kCentre - 40, 0x100);
  parent.SendButton(editor, false, 1, kCentre, kCentre - 40);
  idle();
  EXPECT_FLOAT_EQ(host.getParameter(0), 0.2f);
  ASSERT_FALSE(host.automations().empty());
  EXPECT_EQ(host.automations().back().index, 0);
  EXPECT_FLOAT_EQ(host.automations().back().value, 0.2f);
  EXPECT_EQ(parent.Grab(kSide, kSide).Pixel(kCentre, kCentre), FrameFor(0.2f));
  // The editor's edit reaches the DSP side at a GUI timer tick, which the host's idle calls pump.
  float level = 0.0f;
  for (int tries = 0; tries < 20 && level == 0.0f; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    idle();
    AudioBlock block = host.makeBlock(kFrames);
    host.run(block);
    level = block.outputs[0].back();
  }
  EXPECT_NEAR(level, 0.2f, 1e-6f);

  host.setParameter(0, 0.9f);
  idle();
  EXPECT_EQ(parent.Grab(kSide, kSide).Pixel(kCentre, kCentre), FrameFor(0.9f));
  host.dispatch(effEditClose);
  EXPECT_EQ(parent.Errors(), 0u);
}

// Every image module type in a project as users write one: Image2 showing the skin's "knob"
// (its stored file name), a joystick, a tinted image with its colour pins.
std::vector<std::uint8_t> ImageModulesProject() {
  PlayThroughOptions options;
  options.skin = true;
  options.title = u"Images";
  options.addition = [](PlayThroughParts& p) {
    constexpr std::uint32_t kGui = 0x400;
    auto add = [&](const std::u16string& id, std::vector<PinLayout> extra) -> ModuleRecord& {
      std::vector<PinLayout> pins = ImageGuiPins(u"knob_sm");
      pins.insert(pins.end(), extra.begin(), extra.end());
      ModuleRecord& m = p.r.Module(p.r.Type(id, 0x180, {}, std::move(pins)), id, p.handle++);
      p.r.AddChild(p.top, m.record);
      return m;
    };
    ModuleRecord& image = add(u"Image2", {});
    p.Store(*image.plugs[image_pin::kFilename], u"knob");
    add(u"ImageJoystick", {{u"Position X", 0, 6, kGui}, {u"Position Y", 0, 6, kGui}});
    add(u"ImageTinted", {{u"Hue", 1, 6, kGui | 0x100},
                         {u"Saturation", 1, 6, kGui | 0x100},
                         {u"Brightness", 1, 6, kGui | 0x100},
                         {u"Hue", 0, 6, kGui},
                         {u"Saturation", 0, 6, kGui, u"1"},
                         {u"Brightness", 0, 6, kGui, u"1"}});
  };
  return WritePlayThroughProject(options);
}

void ShowImageModulesInProcess(const std::filesystem::path& folder);

void CollectImages(CVisualOb& object, std::vector<CMyBmpCtrl3*>& found) {
  if (auto* image = dynamic_cast<CMyBmpCtrl3*>(&object)) found.push_back(image);
  auto it = object.CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next()) CollectImages(*it->Current(), found);
}

TEST(ImageKnobProjectTest, EveryImageModuleTypeLoadsPlaysAndShowsOnThePanel) {
  TempFolder folder;
  InProcessHost host;
  ASSERT_TRUE(
      host.load(BundleForTest(QUILLON_PLUGIN, ImageModulesProject(), folder.Path(), "Images.so")))
      << host.error();
  host.start();
  AudioBlock block = host.makeBlock(64);
  block.inputs[0].assign(64, 0.5f);
  host.run(block);
  EXPECT_EQ(block.outputs[0], block.inputs[0]);

  InFreshProcess([&folder] { ShowImageModulesInProcess(folder.Path()); });
}

void ShowImageModulesInProcess(const std::filesystem::path& folder) {
  LocalProject local(ImageModulesProject(), folder);
  ASSERT_TRUE(local.loaded);
  platform::WindowHandler nobody;
  platform::HeadlessWindow hostWindow(nullptr, {0, 0, 200, 200}, nobody);
  qn_vst_editor editor(nullptr, local.Top().PanelStructure(), 200, 200);
  ASSERT_TRUE(editor.OpenIn(hostWindow));
  std::vector<CMyBmpCtrl3*> images;
  CollectImages(editor.View(), images);
  ASSERT_EQ(images.size(), 3u);
  auto ofType = [&](const std::type_info& type) -> CMyBmpCtrl3* {
    for (CMyBmpCtrl3* image : images)
      if (typeid(*image) == type) return image;
    return nullptr;
  };
  CMyBmpCtrl3* image = ofType(typeid(CMyBmpCtrl3));
  auto* joystick = ofType(typeid(CMyBmpCtrl3Joystick));
  auto* tinted = static_cast<CMyBmpCtrl3Tinted*>(ofType(typeid(CMyBmpCtrl3Tinted)));
  ASSERT_TRUE(image && joystick && tinted);
  ASSERT_NE(image->Image(), nullptr) << "the stored file name names the skin's knob";
  EXPECT_EQ(image->FrameCountOut().GetValue(), 2);
  EXPECT_NE(joystick->Image(), nullptr)
      << "this skin has no joystick knob: the built-in look's stands in";
  EXPECT_EQ(tinted->Tint(), 0x0000FFu);
  static_cast<platform::HeadlessWindow&>(*editor.View().Wnd()).Pump();
  editor.close();
}

}  // namespace image_knob_test
}  // namespace
}  // namespace quillon::test
