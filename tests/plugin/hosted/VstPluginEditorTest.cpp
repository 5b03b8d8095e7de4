// The hosted plug-in's editor on the panel: the child window handed to the plug-in, its size, the
// editor closed before its window goes (on hide, on destruction, and when the module goes first),
// the second panel's notice, the idle requests the plug-in made, and the editor drawing in its
// window in a real X server.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "document/docob/ModuleTypeLink.h"
#include "hosting/vstplugin/CControlClient_vst2.h"
#include "hosting/vstplugin/Ctl_VST_Plugin.h"
#include "hosting/vstplugin/VST_HostApp.h"
#include "hosting/vstplugin/VstPluginPanel.h"
#include "panel/views/CQuillonViewVST.h"
#include "panel/window/CWndOb.h"
#include "platform/gui/HeadlessWindow.h"
#include "platform/gui/HostWindow.h"
#include "plugin/services/Services.h"
#include "registry/ModuleFactory.h"
#include "tests/plugin/hosted/HostedProbe.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace vst_plugin_editor_test {

constexpr int kEditorProbe = 6;

// An owner that counts idle requests.
class Owner final : public VST_HostApp {
 public:
  void StartIdle() override { ++idleStarts; }
  void StopIdle() override { ++idleStops; }
  void OnPluginEvents(const vst2::VstEvents*) override {}
  std::intptr_t SetHostTime(vst2::VstTimeInfo*) override { return 0; }
  const vst2::VstTimeInfo* GetHostTimeInfo(std::int32_t) override { return nullptr; }
  std::int32_t GetHostSampleRate() override { return 44100; }
  std::int32_t GetHostBlockSize() override { return 96; }
  std::int32_t ChooseFile(std::int32_t, const std::u16string&, std::u16string&) override {
    return 0;
  }
  void OnAutomate(std::int32_t, float) override {}
  void OnUpdateDisplay() override {}
  void OnIoChanged() override {}

  int idleStarts = 0;
  int idleStops = 0;
};

// The plug-in's top view over a headless host window; what it holds is shown by Show().
struct HeadlessView {
  static constexpr std::int32_t kWidth = 400, kHeight = 300;
  static constexpr platform::RECT kRect{0, 0, kWidth, kHeight};
  HeadlessView() {
    view.SetRect(kRect);
    view.SetHostWindow(&host);
  }
  platform::WindowHandler nobody;
  platform::HeadlessWindow host{nullptr, kRect, nobody};
  CQuillonViewVST view;
};

hostedprobe::ProbeRecord& Reset(hostedprobe::ProbeRecord& record) {
  record.editorOpens = record.editorCloses = record.editorIdles = record.pluginIdles = 0;
  record.editorParent = 0;
  record.drawInParent = record.drawOnIdle = record.askIdleAtOpen = record.keepIdle = false;
  return record;
}

TEST(VstPluginEditor, OpensInItsOwnChildWindowAtTheEditorsSizeAndClosesBeforeTheWindowGoes) {
  hostedprobe::ProbeRecord& probe = Reset(ProbeRecordOf(ProbePath(kEditorProbe)));
  Owner owner;
  VstPluginHost host(&owner);
  ASSERT_FALSE(host.Load(Wide(ProbePath(kEditorProbe))));
  HeadlessView screen;
  auto* client = new CControlClient_vst2(host);
  screen.view.AddOwnedChild(client);
  EXPECT_EQ(client->CalcSize(1000, 1000),
            (VisualSize{hostedprobe::kEditorWidth, hostedprobe::kEditorHeight}));
  screen.view.Show();

  ASSERT_NE(client->Wnd(), nullptr);
  EXPECT_EQ(probe.editorOpens, 1);
  EXPECT_EQ(probe.editorParent, client->Wnd()->NativeHandle());
  EXPECT_NE(client->Wnd(), screen.view.Wnd());
  EXPECT_TRUE(host.IsEditorOpen());

  // Hidden (a host closing the panel's window): the editor closes, then the window goes.
  client->Hide();
  EXPECT_EQ(probe.editorCloses, 1);
  EXPECT_EQ(client->Wnd(), nullptr);
  EXPECT_FALSE(host.IsEditorOpen());
  // Shown again: a new window and a second open; destruction closes it once more.
  client->Show();
  EXPECT_EQ(probe.editorOpens, 2);
  EXPECT_EQ(probe.editorParent, client->Wnd()->NativeHandle());
  screen.view.DeleteOwnedChildren();
  EXPECT_EQ(probe.editorCloses, 2);
}

TEST(VstPluginEditor, APlugInWithoutARectangleGetsTwentyByTwenty) {
  VstPluginHost host;
  ASSERT_FALSE(host.Load(Wide(ProbePath(0))));
  CControlClient_vst2 client(host);
  EXPECT_EQ(client.CalcSize(500, 500), (VisualSize{20, 20}));
}

TEST(VstPluginEditor, ClosingThePanelKeepsTheModuleIdlingOnlyWhenThePlugInAskedForIt) {
  for (const bool asked : {false, true}) {
    hostedprobe::ProbeRecord& probe = Reset(ProbeRecordOf(ProbePath(kEditorProbe)));
    probe.askIdleAtOpen = asked;
    Owner owner;
    VstPluginHost host(&owner);
    ASSERT_FALSE(host.Load(Wide(ProbePath(kEditorProbe))));
    const int stopsAfterLoad = owner.idleStops;
    {
      HeadlessView screen;
      screen.view.AddOwnedChild(new CControlClient_vst2(host));
      screen.view.Show();
      EXPECT_GE(owner.idleStarts, 1) << asked;
    }
    EXPECT_EQ(probe.editorCloses, 1) << asked;
    EXPECT_EQ(owner.idleStops - stopsAfterLoad, asked ? 0 : 1) << asked;
    EXPECT_EQ(host.NeedsIdle(), asked);
  }
}

class VstPluginPanelTest : public testing::Test {
 protected:
  void SetUp() override {
    WireServices();
    std::filesystem::copy_file(ProbePath(kEditorProbe), folder_ / "Editor.dll");
    std::filesystem::copy_file(ProbePath(0), folder_ / "Plain.dll");
    ModuleFactory::Instance().SetLibraryFolder(folder_.Path());
    ModuleFactory::Instance().LoadModuleFile(u"", u"Editor.dll", u"");
    ModuleFactory::Instance().LoadModuleFile(u"", u"Plain.dll", u"");
  }
  void TearDown() override {
    ModuleFactory::Instance().SetLibraryFolder({});
    SetModuleTypeLink(nullptr);
  }

  hostedprobe::ProbeRecord& Probe() { return Reset(ProbeRecordOf(folder_ / "Editor.dll")); }

  std::unique_ptr<Ctl_VST_Plugin> Module(const std::u16string& file) {
    auto module = std::make_unique<Ctl_VST_Plugin>();
    EXPECT_TRUE(module->LoadPlugin(file));
    return module;
  }

  TempFolder folder_;
};

// The module's panel as the view's root, told when the module goes (what ShowInView does in
// views that show it).
void ShowPanel(Ctl_VST_Plugin& module, CQuillonViewVST& view) {
  CVisualOb* panel = BuildVstPluginPanel(module);
  module.Attach(panel);
  view.AddChild(panel);
  view.Show();
}

// The editor client inside a panel built for the module, or null.
CControlClient_vst2* EditorIn(CVisualOb& panel) {
  if (auto* client = dynamic_cast<CControlClient_vst2*>(&panel)) return client;
  auto it = panel.CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next())
    if (CControlClient_vst2* found = EditorIn(*it->Current())) return found;
  return nullptr;
}

TEST_F(VstPluginPanelTest, ASecondPanelShowsTheNoticeWhileTheFirstHoldsTheEditor) {
  hostedprobe::ProbeRecord& probe = Probe();
  auto module = Module(u"editor.DLL");
  HeadlessView first, second;
  ShowPanel(*module, first.view);
  ASSERT_EQ(probe.editorOpens, 1);

  ShowPanel(*module, second.view);
  auto* notice = dynamic_cast<PanelNotice*>(second.view.Root());
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->Text(), kPanelOpenElsewhere);
  EXPECT_EQ(probe.editorOpens, 1);
  // Once the first panel closes, a new panel gets the editor again.
  first.view.DeleteOwnedChildren();
  EXPECT_EQ(probe.editorCloses, 1);
  CVisualOb* third = BuildVstPluginPanel(*module);
  EXPECT_NE(EditorIn(*third), nullptr);
  third->DeleteOwnedChildren();
  delete third;
  second.view.DeleteChild(notice);
}

TEST_F(VstPluginPanelTest, APlugInWithoutAnEditorGetsNoEditorWindow) {
  auto module = Module(u"Plain.dll");
  std::unique_ptr<CVisualOb> panel(BuildVstPluginPanel(*module));
  EXPECT_EQ(EditorIn(*panel), nullptr);
  EXPECT_EQ(dynamic_cast<PanelNotice*>(panel.get()), nullptr);
}

TEST_F(VstPluginPanelTest, TheEditorsPanelViewShowsNothingUnlessControlsOnPanelIsSet) {
  auto module = Module(u"Editor.dll");
  HeadlessView screen;
  module->ShowInView(&screen.view);  // a module without the "Controls On Panel" setting
  EXPECT_EQ(screen.view.Root(), nullptr);
}

TEST_F(VstPluginPanelTest, TheModuleGoingFirstClosesTheEditorWhileThePlugInIsLoaded) {
  hostedprobe::ProbeRecord& probe = Probe();
  auto module = Module(u"Editor.dll");
  HeadlessView screen;
  ShowPanel(*module, screen.view);
  ASSERT_EQ(probe.editorOpens, 1);
  module.reset();  // the panel goes with it; under ASan a late call into the plug-in shows
  EXPECT_EQ(probe.editorCloses, 1);
  EXPECT_EQ(screen.view.Root(), nullptr);
}

TEST_F(VstPluginPanelTest, InAnXServerTheEditorDrawsItsOwnWindowInsideThePanel) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server: " << why;
  hostedprobe::ProbeRecord& probe = Probe();
  probe.drawInParent = true;
  auto module = Module(u"Editor.dll");
  constexpr std::int32_t kWidth = 300, kHeight = 200;
  X11TestHost parent(kWidth, kHeight);
  std::unique_ptr<platform::HostWindow> hostWindow =
      platform::OpenHostWindow(reinterpret_cast<std::uintptr_t>(parent.WindowHandle()), why);
  ASSERT_NE(hostWindow, nullptr) << why;
  {
    CQuillonViewVST view;
    view.SetRect({0, 0, kWidth, kHeight});
    view.SetHostWindow(hostWindow.get());
    ShowPanel(*module, view);
    hostWindow->PumpEvents();
    CControlClient_vst2* client = EditorIn(*view.Root());
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(probe.editorMadeWindow);
    EXPECT_EQ(probe.editorParent, client->Wnd()->NativeHandle());
    EXPECT_EQ(parent.Children().size(), 1u);
    // The editor's own window shows where the client sits (its colour, 0x3060C0), inside the
    // scroll window below the program bar.
    platform::RECT at = client->RectInWindow();
    if (auto* scroll = dynamic_cast<CWndOb*>(client->GetParent())) {
      const platform::RECT outer = scroll->RectInWindow();
      at = {at.left + outer.left, at.top + outer.top, at.right + outer.left, at.bottom + outer.top};
    }
    const platform::Surface screen = parent.Grab(kWidth, kHeight);

    EXPECT_EQ(screen.Pixel(at.left + 5, at.top + 5) & 0xFFFFFF, 0x3060C0u);
    EXPECT_EQ(screen.Pixel(at.left + hostedprobe::kEditorWidth - 1,
                           at.top + hostedprobe::kEditorHeight - 1) &
                  0xFFFFFF,
              0x3060C0u);
  }
  EXPECT_EQ(probe.editorCloses, 1);
  EXPECT_EQ(probe.editorWindow, 0u);
  EXPECT_TRUE(parent.Children().empty());
  EXPECT_EQ(parent.Errors(), 0u);
}

}  // namespace vst_plugin_editor_test
}  // namespace
}  // namespace quillon::test
