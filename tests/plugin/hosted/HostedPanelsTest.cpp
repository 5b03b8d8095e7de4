// What a user sees of hosted modules through quillon.so in a real X server: a reverb from Debian
// embedded as ".so" is found and plays, and with "Controls On Panel" its own editor shows on the
// project's panel in a window of ours, under the program bar, whose menu opens the module's panel
// in a window of its own. A module type nobody provides stands on the panel as the placeholder.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "panel/placeholder/qnm_gui_placeholder.h"
#include "platform/files/ModulePath.h"
#include "platform/gfx/PngDump.h"
#include "platform/vst2/Opcodes.h"
#include "tests/plugin/hosted/HostedProbe.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/plugin/support/VstPluginRecord.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/LeaksIgnored.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace hosted_panels {

constexpr const char* kReverb = "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";
constexpr std::int32_t kWidth = 640, kHeight = 480;  // the project's editor
constexpr unsigned kLeftButton = 1, kRightButton = 3;
constexpr unsigned long kEscape = 0xff1b;  // XK_Escape
constexpr int kMenuItemHeight = 20;        // a row of our popup menus

template <class Found>
auto WaitFor(InProcessHost& host, Found found) -> decltype(found()) {
  using Clock = std::chrono::steady_clock;
  for (const auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
    host.dispatch(vst2::effEditIdle);
    if (auto thing = found()) return thing;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first window under `top` (depth first) of that size.
unsigned long FindWindowSized(X11TestHost& x, unsigned long top, int width, int height) {
  for (const unsigned long w : x.ChildrenOf(top)) {
    const X11TestHost::Placement p = x.PlacementOf(w);
    if (p.width == width && p.height == height) return w;
    if (const unsigned long inner = FindWindowSized(x, w, width, height)) return inner;
  }
  return 0;
}

unsigned long NewTopLevel(X11TestHost& x, const std::vector<unsigned long>& before) {
  for (const unsigned long w : x.TopLevelWindows())
    if (std::find(before.begin(), before.end(), w) == before.end()) return w;
  return 0;
}

class HostedPanels : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  }
  TempFolder folder_;
};

TEST_F(HostedPanels, AReverbEmbeddedAsSoPlaysAndShowsItsEditorUnderTheProgramBar) {
  if (!std::filesystem::exists(kReverb)) GTEST_SKIP() << kReverb << " is not installed";
  // The reverb's editor keeps memory of its own when it is unloaded; ours is checked elsewhere.
  [[maybe_unused]] const LeaksIgnored reverbEditor;
  // The reverb's own editor size, asked of it alone.
  InProcessHost alone;
  ASSERT_TRUE(alone.load(kReverb)) << alone.error();
  alone.open();
  const auto rect = alone.editorRect();
  ASSERT_TRUE(rect);
  const int editorWidth = rect->right - rect->left, editorHeight = rect->bottom - rect->top;
  alone.close();

  const HostedPluginSetup setup{.fileName = u"DragonflyRoomReverb-vst.so",
                                .library = ReadFileBytes(kReverb),
                                .inputs = 2,
                                .outputs = 2,
                                .controlsOnPanel = true};
  const auto bundle = BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject(HostingProject(setup)),
                                    folder_.Path(), "Panel.so");
  InProcessHost host;
  ASSERT_TRUE(host.load(bundle)) << host.error();
  host.start();

  // An impulse leaves a tail on the right output, where the reverb's first output goes.
  double tail = 0.0;
  for (int b = 0; b < 16; ++b) {
    AudioBlock block = host.makeBlock(512);
    if (b == 0) block.inputs[0][0] = 1.0f;
    host.run(block);
    if (b > 0)
      for (const float s : block.outputs[1]) tail += std::abs(s);
  }
  EXPECT_GT(tail, 1e-3) << "the hosted reverb plays";
  const std::string log = ReadText(platform::DataFolderFor(bundle) / "messages.log");
  EXPECT_EQ(log.find("VST Plugin"), std::string::npos) << log;

  X11TestHost parent(kWidth, kHeight);
  ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent.WindowHandle()), 1);
  // Our window for the reverb's editor, with the reverb's own window inside.
  const unsigned long client = WaitFor(host, [&] {
    const unsigned long w = FindWindowSized(
        parent, reinterpret_cast<unsigned long>(parent.WindowHandle()), editorWidth, editorHeight);
    return w && !parent.ChildrenOf(w).empty() ? w : 0ul;
  });
  ASSERT_NE(client, 0u) << "no window of the reverb's editor size holding the reverb's window";
  const X11TestHost::Placement at = parent.PlacementOf(client);
  for (int i = 0; i < 20; ++i) host.dispatch(vst2::effEditIdle);
  const platform::Surface screen = parent.Grab(kWidth, kHeight);
  const std::string png =
      platform::WritePng(screen, QUILLON_SCREENSHOT_DIR "/hosted_editor_on_panel.png");
  std::cout << "screenshot: " << png << '\n';
  std::set<std::uint32_t> colours;
  for (int y = at.y; y < at.y + at.height && y < kHeight; ++y)
    for (int x = at.x; x < at.x + at.width && x < kWidth; ++x)
      colours.insert(screen.Pixel(x, y) & 0xFFFFFF);
  EXPECT_GT(colours.size(), 16u) << "the reverb draws its editor; see " << png;
  EXPECT_GT(at.y, 0) << "the program bar stands above the editor";

  // The module's menu over the program bar: its first item, "Pa&nel Edit...", opens the module's
  // panel in a titled window of its own (a notice there: the editor is open on the panel).
  const std::vector<unsigned long> before = parent.TopLevelWindows();
  const unsigned long editor = parent.Children()[0];
  // The bar is the row just above the editor's window; the module's items come with its menu.
  unsigned long menu = 0;
  for (const int dy : {5, 8, 11}) {
    for (const int dx : {3, 8, 13}) {
      parent.SendButton(editor, true, kRightButton, at.x + dx, at.y - dy);
      menu = WaitFor(host, [&] { return NewTopLevel(parent, before); });
      for (int i = 0; i < 3; ++i) host.dispatch(vst2::effEditIdle);
      if (menu && parent.PlacementOf(menu).height > 4 * kMenuItemHeight) break;
      if (menu) parent.SendKey(menu, true, kEscape);
      WaitFor(host, [&] { return NewTopLevel(parent, before) == 0 ? 1 : 0; });
      menu = 0;
    }
    if (menu) break;
  }
  ASSERT_NE(menu, 0u) << "no menu with the module's items over the program bar";
  const platform::Surface items =
      parent.GrabWindow(menu, parent.PlacementOf(menu).width, parent.PlacementOf(menu).height);
  std::cout << "screenshot: "
            << platform::WritePng(items, QUILLON_SCREENSHOT_DIR "/hosted_module_menu.png") << '\n';
  parent.SendButton(menu, true, kLeftButton, 20, kMenuItemHeight / 2);
  parent.SendButton(menu, false, kLeftButton, 20, kMenuItemHeight / 2);
  const unsigned long panel = WaitFor(host, [&] {
    for (const unsigned long w : parent.TopLevelWindows())
      if (parent.WindowName(w) == "Hosted") return w;
    return 0ul;
  });
  EXPECT_NE(panel, 0u) << "Pa&nel Edit... opened no window titled with the module's name";

  host.dispatch(vst2::effEditClose);
  EXPECT_TRUE(parent.Children().empty());
  EXPECT_EQ(WaitFor(host, [&] { return NewTopLevel(parent, before) == 0 ? 1 : 0; }), 1)
      << "the panel's window goes with the last editor";
}

// A plug-in without an editor of its own shows the parameter table on the panel. "Learn" chosen in
// the Gain row's controller menu binds the next controller the host sends, which then moves the
// gain: the sound follows.
TEST_F(HostedPanels, AControllerLearntInTheTableMovesTheParameter) {
  const HostedPluginSetup setup{.fileName = u"Probe.so",
                                .library = ReadFileBytes(ProbePath(0)),
                                .midiAutomation = true,
                                .controlsOnPanel = true};
  InProcessHost host;
  ASSERT_TRUE(host.load(BundleForTest(
      QUILLON_PLUGIN, WritePlayThroughProject(HostingProject(setup)), folder_.Path(), "Table.so")))
      << host.error();
  host.start();
  const auto play = [&](std::vector<MidiEvent> midi) {
    AudioBlock block = host.makeBlock(256);
    block.inputs[0].assign(256, 0.125f);
    host.run(block, midi);
    return block.outputs[1].back();
  };
  EXPECT_FLOAT_EQ(play({}), 0.125f) << "the probe's gain starts at 1";

  X11TestHost parent(kWidth, kHeight);
  ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent.WindowHandle()), 1);
  ASSERT_EQ(parent.Children().size(), 1u);
  const std::vector<unsigned long> inEditor = parent.ChildrenOf(parent.Children()[0]);
  ASSERT_EQ(inEditor.size(), 1u) << "the table's scroll window";
  const unsigned long table = inEditor[0];
  // The table on white, its rows 28 pixels apart under the heading in the default look: the
  // third, "Gain", in full-name order, centred at y = 92, its controller menu from x = 292 (the
  // widths of the columns before it).
  ASSERT_EQ(
      WaitFor(host,
              [&] {
                return (parent.Grab(kWidth, kHeight).Pixel(20, 50) & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
              }),
      1);
  const std::string png =
      platform::WritePng(parent.Grab(kWidth, kHeight), QUILLON_SCREENSHOT_DIR "/hosted_table.png");
  std::cout << "screenshot: " << png << '\n';
  const std::vector<unsigned long> before = parent.TopLevelWindows();
  parent.SendButton(table, true, kLeftButton, 320, 92);
  parent.SendButton(table, false, kLeftButton, 320, 92);
  const unsigned long menu = WaitFor(host, [&] { return NewTopLevel(parent, before); });
  ASSERT_NE(menu, 0u) << "no controller menu; see " << png;
  parent.SendButton(menu, true, kLeftButton, 20, kMenuItemHeight / 2);  // "Learn"
  parent.SendButton(menu, false, kLeftButton, 20, kMenuItemHeight / 2);
  WaitFor(host, [&] { return NewTopLevel(parent, before) == 0 ? 1 : 0; });

  // Controller 20 is learnt; from then on it sets the gain's high 7 bits (the low 7 bits of the
  // 14-bit value of 0.5 stay: 64), and the probe plays input x 2 x gain.
  play({{0, {0xB0, 20, 40}}});
  const float moved = static_cast<float>(100 << 7 | 64) / 16256.0f;
  const float heard = WaitFor(host, [&] {
    const float out = play({{0, {0xB0, 20, 100}}});
    return std::abs(out - 0.125f * 2.0f * moved) < 1e-4f ? out : 0.0f;
  });
  EXPECT_NEAR(heard, 0.125f * 2.0f * moved, 1e-4f) << "see " << png;
  host.dispatch(vst2::effEditClose);
}

// A library type the project describes without a file and without a GUI part: its module's
// place on the panel shows the green "QNM Missing" box.
TEST_F(HostedPanels, AModuleTypeNobodyProvidesStandsAsThePlaceholder) {
  PlayThroughOptions options;
  options.addition = [](PlayThroughParts& p) {
    TypeRecord& type = p.r.Type(u"Nobody's Module", 0x180, {{u"In", 0, 5}}, {}, "Module_Info3");
    type.kindFields = [](ArchiveObject& o) {
      o.Int32(0).Int32(0).Wstring(u"").Bool(false).Bool(false);
    };
    ModuleRecord& module = p.r.Module(type, u"Nobody's Module", p.handle++, "CUG2");
    p.r.AddChild(p.top, module.record);
  };
  InProcessHost host;
  ASSERT_TRUE(host.load(BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject(options),
                                      folder_.Path(), "Placeholder.so")))
      << host.error();
  host.start();
  X11TestHost parent(kWidth, kHeight);
  ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent.WindowHandle()), 1);
  for (int i = 0; i < 5; ++i) host.dispatch(vst2::effEditIdle);
  const platform::Surface screen = parent.Grab(kWidth, kHeight);
  const std::string png = platform::WritePng(screen, QUILLON_SCREENSHOT_DIR "/placeholder.png");
  std::cout << "screenshot: " << png << '\n';
  int green = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      green += (screen.Pixel(x, y) & 0xFFFFFF) == qnm_gui_placeholder::kGreen;
  // A 20 x 20 box, less what its label covers.
  EXPECT_GT(green, 200) << "see " << png;
  EXPECT_LE(green, 20 * 20) << "see " << png;
  host.dispatch(vst2::effEditClose);
}

}  // namespace hosted_panels
}  // namespace
}  // namespace quillon::test
