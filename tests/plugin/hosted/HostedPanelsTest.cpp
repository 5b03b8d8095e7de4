// What a user sees of hosted modules through quillon.so in a real X server: a reverb from Debian
// embedded as ".so" is found and plays, and with "Controls On Panel" its own editor shows on the
// project's panel in a window of ours, under the program bar, whose menu opens the module's panel
// in a window of its own. A module type nobody provides stands on the panel as the placeholder.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <optional>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "panel/placeholder/qnm_gui_placeholder.h"
#include "platform/files/ModulePath.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/PngDump.h"
#include "platform/gui/Window.h"
#include "platform/gui/x11/X11ScrollBar.h"
#include "platform/vst2/Opcodes.h"
#include "tests/plugin/hosted/HostedProbe.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/plugin/support/VstPluginRecord.h"
#include "platform/archive/LoadingFileVersion.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/LeaksIgnored.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"
#include "tests/support/TextFiles.h"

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

// Writes what a test saw to the screenshot folder; answers where (or why it could not).
std::string Screenshot(const platform::Surface& surface, const std::string& name) {
  const std::string path = std::string(QUILLON_SCREENSHOT_DIR "/") + name;
  const std::string failed = platform::WritePng(surface, path);
  const std::string where = failed.empty() ? path : failed;
  std::cout << "screenshot: " << where << '\n';
  return where;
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

// Every window under `top`, depth first.
void AllWindowsUnder(X11TestHost& x, unsigned long top, std::vector<unsigned long>& all) {
  for (const unsigned long w : x.ChildrenOf(top)) {
    all.push_back(w);
    AllWindowsUnder(x, w, all);
  }
}

std::vector<unsigned long> AllWindowsUnder(X11TestHost& x, unsigned long top) {
  std::vector<unsigned long> all;
  AllWindowsUnder(x, top, all);
  return all;
}

// A window under `top` that `before` lacks.
unsigned long NewWindowUnder(X11TestHost& x, unsigned long top,
                             const std::vector<unsigned long>& before) {
  for (const unsigned long w : AllWindowsUnder(x, top))
    if (std::find(before.begin(), before.end(), w) == before.end()) return w;
  return 0;
}

// A user's click: the pointer moved there and the left button pressed and let go.
void Click(X11TestHost& x, unsigned long window, int px, int py) {
  x.MovePointer(window, px, py);
  x.PressButton(kLeftButton, true);
  x.PressButton(kLeftButton, false);
}

// The module's menu, opened by a right click on the program bar, the row just above the body's
// window `body`; the module's items come with it. Null when none opened.
unsigned long ModuleMenu(InProcessHost& host, X11TestHost& x, unsigned long editor,
                         const X11TestHost::Placement& body) {
  const std::vector<unsigned long> before = x.TopLevelWindows();
  for (const int dy : {5, 8, 11}) {
    for (const int dx : {3, 8, 13}) {
      x.SendButton(editor, true, kRightButton, body.x + dx, body.y - dy);
      const unsigned long menu = WaitFor(host, [&] { return NewTopLevel(x, before); });
      for (int i = 0; i < 3; ++i) host.dispatch(vst2::effEditIdle);
      if (menu && x.PlacementOf(menu).height > 4 * kMenuItemHeight) return menu;
      if (menu) x.SendKey(menu, true, kEscape);
      WaitFor(host, [&] { return NewTopLevel(x, before) == 0 ? 1 : 0; });
    }
  }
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

// The reverb on the project's panel.
HostedPluginSetup ReverbSetup() {
  return {.fileName = u"DragonflyRoomReverb-vst.so",
          .library = ReadFileBytes(kReverb),
          .inputs = 2,
          .outputs = 2,
          .controlsOnPanel = true};
}

// The reverb's own editor size, asked of it alone; (0, 0) when it gives none.
X11TestHost::Placement ReverbEditorSize() {
  InProcessHost alone;
  if (!alone.load(kReverb)) return {};
  alone.open();
  const auto rect = alone.editorRect();
  alone.close();
  if (!rect) return {};
  return {0, 0, rect->right - rect->left, rect->bottom - rect->top};
}

// Our window for the reverb's editor, with the reverb's own window inside; 0 when none came.
unsigned long ReverbClient(InProcessHost& host, X11TestHost& parent,
                           const X11TestHost::Placement& size) {
  return WaitFor(host, [&] {
    const unsigned long w = FindWindowSized(
        parent, reinterpret_cast<unsigned long>(parent.WindowHandle()), size.width, size.height);
    return w && !parent.ChildrenOf(w).empty() ? w : 0ul;
  });
}

// How many colours the screen shows within `at` (clipped to the screen).
std::size_t ColoursIn(const platform::Surface& screen, const X11TestHost::Placement& at) {
  std::set<std::uint32_t> seen;
  for (int y = std::max(at.y, 0); y < at.y + at.height && y < screen.Height(); ++y)
    for (int x = std::max(at.x, 0); x < at.x + at.width && x < screen.Width(); ++x)
      seen.insert(screen.Pixel(x, y) & 0xFFFFFF);
  return seen.size();
}

// The reverb's software GL draws later on a loaded machine; enough colours tell it drew.
constexpr std::size_t kDrawnColours = 16;

TEST_F(HostedPanels, AReverbEmbeddedAsSoPlaysAndShowsItsEditorUnderTheProgramBar) {
  if (!std::filesystem::exists(kReverb)) GTEST_SKIP() << kReverb << " is not installed";
  // The reverb's editor keeps memory of its own when it is unloaded; ours is checked elsewhere.
  [[maybe_unused]] const LeaksIgnored reverbEditor;
  const X11TestHost::Placement editorSize = ReverbEditorSize();
  ASSERT_GT(editorSize.width, 0);

  const auto bundle =
      BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject(HostingProject(ReverbSetup())),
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
  const unsigned long client = ReverbClient(host, parent, editorSize);
  ASSERT_NE(client, 0u) << "no window of the reverb's editor size holding the reverb's window";
  const X11TestHost::Placement at = parent.PlacementOf(client);
  // The reverb draws from its own idle and timer, later on a loaded machine: up to a deadline.
  platform::Surface screen = parent.Grab(kWidth, kHeight);
  const std::size_t drawn = WaitFor(host, [&] {
    screen = parent.Grab(kWidth, kHeight);
    const std::size_t n = ColoursIn(screen, at);
    return n > kDrawnColours ? n : 0u;
  });
  const std::string png = Screenshot(screen, "hosted_editor_on_panel.png");
  // Under a heavy load the reverb's software GL may never draw (an expose does not bring it
  // back); our own hosting's pixels are checked with the probe's editor below.
  if (drawn <= kDrawnColours)
    GTEST_SKIP() << "the reverb did not draw its editor within 10 s; see " << png;
  EXPECT_GT(at.y, 0) << "the program bar stands above the editor";

  // The module's menu over the program bar: its first item, "Pa&nel Edit...", opens the module's
  // panel in a titled window of its own (a notice there: the editor is open on the panel).
  const std::vector<unsigned long> before = parent.TopLevelWindows();
  const unsigned long menu = ModuleMenu(host, parent, parent.Children()[0], at);
  ASSERT_NE(menu, 0u) << "no menu with the module's items over the program bar";
  const platform::Surface items =
      parent.GrabWindow(menu, parent.PlacementOf(menu).width, parent.PlacementOf(menu).height);
  Screenshot(items, "hosted_module_menu.png");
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
  const std::string png = Screenshot(parent.Grab(kWidth, kHeight), "hosted_table.png");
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
// place on the panel shows the green box labelled "QNM Missing", in the device context's stock
// font and colours (black on white), in a project with a skin of its own and in one without.
TEST_F(HostedPanels, AModuleTypeNobodyProvidesStandsAsTheLabelledPlaceholder) {
  for (const bool skinned : {false, true}) {
    SCOPED_TRACE(skinned ? "skinned" : "without a skin");
    PlayThroughOptions options;
    options.addition = [](PlayThroughParts& p) {
      TypeRecord& type = p.r.Type(u"Nobody's Module", 0x180, {{u"In", 0, 5}}, {}, "Module_Info3");
      type.kindFields = [](ArchiveObject& o) {
        o.Int32(0).Int32(0).Wstring(u"").Bool(false).Bool(false);
      };
      ModuleRecord& module = p.r.Module(type, u"Nobody's Module", p.handle++, "CUG2");
      p.r.AddChild(p.top, module.record);
    };
    if (skinned)
      options.header = [](ArchiveModel& model, projectwriter::ProjectHeader& header) {
        header.skinFlag = 1;
        const auto knob = EncodePng(FilmStrip(20, 2, [](std::int32_t) { return 0x2040A0u; }));
        header.skins = {{u"Own",
                         {&MakeSkinImage(model, kCurrentFileVersion, u"knob_med", 20, 40, 0, knob,
                                         {5, 0, 50, 0, 0, 0, 10, 10, 20, 20, 1, 1}, {})},
                         {}}};
      };
    InProcessHost host;
    ASSERT_TRUE(
        host.load(BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject(options), folder_.Path(),
                                skinned ? "SkinnedPlaceholder.so" : "Placeholder.so")))
        << host.error();
    host.start();
    X11TestHost parent(kWidth, kHeight);
    ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent.WindowHandle()), 1);
    for (int i = 0; i < 5; ++i) host.dispatch(vst2::effEditIdle);
    const platform::Surface screen = parent.Grab(kWidth, kHeight);
    const std::string png =
        Screenshot(screen, skinned ? "placeholder_skinned.png" : "placeholder.png");
    // The box: 20 x 20, its bottom row green under the label.
    int left = kWidth, bottom = -1, green = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if ((screen.Pixel(x, y) & 0xFFFFFF) == qnm_gui_placeholder::kGreen) {
          ++green;
          left = std::min(left, x);
          bottom = std::max(bottom, y);
        }
    ASSERT_GT(green, 0) << "no box; see " << png;
    EXPECT_LE(green, 20 * 20) << "see " << png;
    int text = 0;
    for (int y = std::max(bottom - 19, 0); y <= bottom; ++y)
      for (int x = left; x < left + 20; ++x) {
        const std::uint32_t p = screen.Pixel(x, y);
        text += ((p >> 16) & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40;
      }
    EXPECT_GE(text, 10) << "the label's black inside the box; see " << png;
    host.dispatch(vst2::effEditClose);
  }
}

// The window of `windows` whose subtree holds `inner`.
unsigned long Holding(X11TestHost& x, const std::vector<unsigned long>& windows,
                      unsigned long inner) {
  for (const unsigned long w : windows) {
    const std::vector<unsigned long> under = AllWindowsUnder(x, w);
    if (std::find(under.begin(), under.end(), inner) != under.end()) return w;
  }
  return 0;
}

// Our bars under `scroll`: the horizontal one (across) and the vertical one.
struct Bars {
  unsigned long horizontal = 0, vertical = 0;
  int count = 0;
  explicit operator bool() const { return count > 0; }
};
Bars BarsUnder(X11TestHost& x, unsigned long scroll) {
  Bars bars;
  for (const unsigned long w : x.ChildrenOf(scroll)) {
    const X11TestHost::Placement at = x.PlacementOf(w);
    if (at.height == platform::kScrollBarThickness && at.width > at.height) bars.horizontal = w;
    if (at.width == platform::kScrollBarThickness && at.height > at.width) bars.vertical = w;
  }
  bars.count = (bars.horizontal != 0) + (bars.vertical != 0);
  return bars;
}

// Where a bar's thumb starts along it (-1 when it shows none).
int ThumbStart(X11TestHost& x, unsigned long bar) {
  const X11TestHost::Placement at = x.PlacementOf(bar);
  const platform::Surface drawn = x.GrabWindow(bar, at.width, at.height);
  const bool vertical = at.height > at.width;
  const int length = vertical ? at.height : at.width;
  const int middle = platform::kScrollBarThickness / 2;
  for (int i = 0; i < length; ++i)
    if ((drawn.Pixel(vertical ? middle : i, vertical ? i : middle) & 0xFFFFFF) ==
        platform::X11ScrollBar::kThumb)
      return i;
  return -1;
}

// A plug-in's editor wider than the room its panel has in the project's editor (the probe's 200
// pixels where 160 - 10 are left): the scroll window around it shows a horizontal bar, and the
// wheel over the editor or a drag of the bar's thumb to its end brings the editor's right edge
// into view.
TEST_F(HostedPanels, AnEditorWiderThanItsRoomScrollsByTheBarAndTheWheel) {
  constexpr std::int32_t kEditorWidth = 160;
  PlayThroughOptions options = HostingProject(
      {.fileName = u"Editor.so", .library = ReadFileBytes(ProbePath(6)), .controlsOnPanel = true});
  options.header = [embed = options.header](ArchiveModel& model,
                                            projectwriter::ProjectHeader& header) {
    embed(model, header);
    header.editorWidth = kEditorWidth;
  };
  const auto bundle =
      BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject(options), folder_.Path(), "Wide.so");
  InProcessHost host;
  ASSERT_TRUE(host.load(bundle)) << host.error();
  host.start();
  hostedprobe::ProbeRecord& probe = ProbeRecordOf(platform::DataFolderFor(bundle) / "Editor.so");
  probe.drawInParent = true;
  X11TestHost x(kWidth, kHeight);
  ASSERT_TRUE(x.HasRealInput());
  ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, x.WindowHandle()), 1);
  for (int i = 0; i < 5; ++i) host.dispatch(vst2::effEditIdle);
  ASSERT_EQ(x.Children().size(), 1u);
  const unsigned long editor = x.Children()[0];
  const unsigned long client =
      FindWindowSized(x, editor, hostedprobe::kEditorWidth, hostedprobe::kEditorHeight);
  ASSERT_NE(client, 0u) << "no window for the plug-in's editor";
  const unsigned long scroll = Holding(x, x.ChildrenOf(editor), client);
  const unsigned long bar = BarsUnder(x, scroll).horizontal;
  ASSERT_NE(bar, 0u) << "no horizontal bar under the editor";
  const X11TestHost::Placement view = x.PlacementOf(scroll), barAt = x.PlacementOf(bar);
  EXPECT_LE(view.x + view.width, kEditorWidth) << "the scroll window keeps inside the editor";
  // The editor's right edge, and whether it lies inside the scroll window's client area.
  const auto rightEdgeShown = [&] {
    return x.PlacementOf(client).x + hostedprobe::kEditorWidth <= barAt.x + barAt.width ? 1 : 0;
  };
  EXPECT_EQ(rightEdgeShown(), 0);
  const auto shot = [&](const char* name) {
    const platform::Surface screen = x.Grab(kWidth, kHeight);
    Screenshot(screen, name);
    return screen;
  };
  const platform::Surface before = shot("wide_editor.png");
  std::set<std::uint32_t> barColours;
  for (int px = barAt.x; px < barAt.x + barAt.width; ++px)
    barColours.insert(before.Pixel(px, barAt.y + barAt.height / 2) & 0xFFFFFF);
  EXPECT_GE(barColours.size(), 2u) << "the bar draws its track and thumb";

  // One notch of the horizontal wheel over the editor, and one back.
  constexpr unsigned kWheelLeft = 6, kWheelRight = 7;
  for (const std::pair<unsigned, int>& turn :
       {std::pair{kWheelRight, 1}, std::pair{kWheelLeft, 0}}) {
    x.MovePointer(scroll, 40, 40);
    x.PressButton(turn.first, true);
    x.PressButton(turn.first, false);
    EXPECT_EQ(WaitFor(host, [&] { return rightEdgeShown() == turn.second ? 1 : 0; }), 1)
        << "wheel button " << turn.first;
  }

  // The thumb dragged to the bar's far end.
  int thumb = -1;
  for (int px = barAt.x; px < barAt.x + barAt.width && thumb < 0; ++px)
    if ((before.Pixel(px, barAt.y + barAt.height / 2) & 0xFFFFFF) == 0xA6A6A6) thumb = px - barAt.x;
  ASSERT_GE(thumb, 0) << "no thumb on the bar";
  x.MovePointer(bar, thumb + 2, barAt.height / 2);
  x.PressButton(kLeftButton, true);
  for (int step = 1; step <= 4; ++step) {
    x.MovePointer(bar, thumb + 2 + step * barAt.width / 4, barAt.height / 2);
    host.dispatch(vst2::effEditIdle);
  }
  x.PressButton(kLeftButton, false);
  EXPECT_EQ(WaitFor(host, [&] { return rightEdgeShown(); }), 1);
  const platform::Surface after = shot("wide_editor_scrolled.png");
  const X11TestHost::Placement shown = x.PlacementOf(client);
  EXPECT_EQ(after.Pixel(shown.x + hostedprobe::kEditorWidth - 1, shown.y + 5) & 0xFFFFFF, 0x3060C0u)
      << "the editor's last column on the screen";
  host.dispatch(vst2::effEditClose);
}

// The reverb's editor in a scroll window smaller than it: idled, it draws again what a scroll
// uncovers and what a closed menu leaves, so that a scroll there and back, or the module's menu
// opened over it and closed, leaves the screen as it was.
TEST_F(HostedPanels, TheReverbDrawsAgainWhatAScrollOrAClosedMenuUncovers) {
  if (!std::filesystem::exists(kReverb)) GTEST_SKIP() << kReverb << " is not installed";
  [[maybe_unused]] const LeaksIgnored reverbEditor;
  const X11TestHost::Placement editorSize = ReverbEditorSize();
  ASSERT_GT(editorSize.width, 0);
  InProcessHost host;
  ASSERT_TRUE(host.load(BundleForTest(QUILLON_PLUGIN,
                                      WritePlayThroughProject(HostingProject(ReverbSetup())),
                                      folder_.Path(), "Uncovered.so")))
      << host.error();
  host.start();
  X11TestHost parent(kWidth, kHeight);
  ASSERT_TRUE(parent.HasRealInput());
  ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent.WindowHandle()), 1);
  const unsigned long client = ReverbClient(host, parent, editorSize);
  ASSERT_NE(client, 0u) << "no window of the reverb's editor size holding the reverb's window";
  const unsigned long editor = parent.Children()[0];
  const unsigned long scroll = Holding(parent, parent.ChildrenOf(editor), client);
  const Bars bars = BarsUnder(parent, scroll);
  ASSERT_NE(bars.horizontal, 0u) << "the reverb is wider than its room";
  // What the scroll window shows of the reverb: its area left of and above the bars.
  X11TestHost::Placement shown = parent.PlacementOf(scroll);
  shown.width -= bars.vertical ? platform::kScrollBarThickness : 0;
  shown.height -= platform::kScrollBarThickness;
  // The pointer rests on the bar, off the reverb, whose controls may light under it.
  const X11TestHost::Placement barAt = parent.PlacementOf(bars.horizontal);
  parent.MovePointer(bars.horizontal, barAt.width / 2, barAt.height / 2);

  // Drawn, and the same on two looks a little apart.
  platform::Surface before = parent.Grab(kWidth, kHeight);
  const auto settled = [&] {
    const platform::Surface now = parent.Grab(kWidth, kHeight);
    const std::size_t count = static_cast<std::size_t>(kWidth) * kHeight;
    const bool same = ColoursIn(now, shown) > kDrawnColours &&
                      std::equal(now.Bits(), now.Bits() + count, before.Bits());
    before = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return same ? 1 : 0;
  };
  if (WaitFor(host, settled) != 1)
    GTEST_SKIP() << "the reverb did not draw its editor within 10 s; see "
                 << Screenshot(parent.Grab(kWidth, kHeight), "reverb_shown.png");
  // The share of the shown pixels as they were before.
  const auto asBefore = [&] {
    const platform::Surface now = parent.Grab(kWidth, kHeight);
    int same = 0;
    for (int y = shown.y; y < shown.y + shown.height; ++y)
      for (int x = shown.x; x < shown.x + shown.width; ++x)
        same += now.Pixel(x, y) == before.Pixel(x, y);
    return static_cast<double>(same) / (shown.width * shown.height);
  };
  const auto drawnAgain = [&](const char* name) {
    double share = 0.0;
    WaitFor(host, [&] {
      share = asBefore();
      return share >= 0.99 ? 1 : 0;
    });
    Screenshot(parent.Grab(kWidth, kHeight), name);
    return share;
  };

  // A notch of the horizontal wheel over the bar, and one back.
  constexpr unsigned kWheelLeft = 6, kWheelRight = 7;
  const int home = parent.PlacementOf(client).x;
  for (const unsigned button : {kWheelRight, kWheelLeft}) {
    parent.PressButton(button, true);
    parent.PressButton(button, false);
    EXPECT_EQ(WaitFor(host,
                      [&] {
                        const int x = parent.PlacementOf(client).x;
                        return (button == kWheelRight ? x < home : x == home) ? 1 : 0;
                      }),
              1)
        << "wheel button " << button;
  }
  EXPECT_GE(drawnAgain("reverb_scrolled_back.png"), 0.99) << "the strip the scroll uncovered";

  // The module's menu over the program bar reaches down over the reverb; Escape closes it.
  const std::vector<unsigned long> others = parent.TopLevelWindows();
  const unsigned long menu = ModuleMenu(host, parent, editor, parent.PlacementOf(scroll));
  ASSERT_NE(menu, 0u) << "no menu with the module's items over the program bar";
  const X11TestHost::Placement menuAt = parent.PlacementOf(menu);
  EXPECT_GT(menuAt.y + menuAt.height, shown.y + 20) << "the menu covers part of the reverb";
  parent.SendKey(menu, true, kEscape);
  EXPECT_EQ(WaitFor(host, [&] { return NewTopLevel(parent, others) == 0 ? 1 : 0; }), 1);
  EXPECT_GE(drawnAgain("reverb_menu_closed.png"), 0.99) << "where the menu was";
  host.dispatch(vst2::effEditClose);
}

// A plug-in's editor that draws only when idled, reading its exposures in effEditIdle as many GUI
// toolkits do: on the panel it is drawn, idled while it is open and never after it closes, whether
// the project's editor opens before the engine starts or after, and when the host loaded the
// plug-in on a thread of its own before it drives the editor from another, or asked for the
// editor's size on the thread that made the plug-in and then opened and idled the editor on
// another, without effIdle.
TEST_F(HostedPanels, AnEditorThatDrawsOnlyWhenIdledIsDrawnAndIdledWhileOpen) {
  struct Habit {
    const char* name;
    bool engineFirst;
    bool loaderThread;
    bool editorThread = false;
  };
  for (const Habit habit :
       {Habit{"IdleAfterStart", true, false}, Habit{"IdleBeforeStart", false, false},
        Habit{"IdleLoadedElsewhere", true, true},
        Habit{"IdleOnAnEditorThread", true, false, true}}) {
    SCOPED_TRACE(habit.name);
    const bool engineFirst = habit.engineFirst;
    const auto bundle = BundleForTest(
        QUILLON_PLUGIN,
        WritePlayThroughProject(HostingProject({.fileName = u"Editor.so",
                                                .library = ReadFileBytes(ProbePath(6)),
                                                .controlsOnPanel = true})),
        folder_.Path(), std::string(habit.name) + ".so");
    InProcessHost host;
    bool loaded = false;
    if (habit.loaderThread)
      std::thread([&] { loaded = host.load(bundle); }).join();
    else
      loaded = host.load(bundle);
    ASSERT_TRUE(loaded) << host.error();
    hostedprobe::ProbeRecord& probe = ProbeRecordOf(platform::DataFolderFor(bundle) / "Editor.so");
    probe.drawInParent = probe.drawOnIdle = true;
    if (engineFirst) host.start();
    if (habit.editorThread) {
      ASSERT_TRUE(host.editorRect().has_value());
    }
    const auto drive = [&] {
      X11TestHost x(kWidth, kHeight);
      ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, x.WindowHandle()), 1);
      if (!engineFirst) host.start();
      ASSERT_TRUE(probe.editorMadeWindow);
      const unsigned long client = FindWindowSized(x, x.Children()[0], hostedprobe::kEditorWidth,
                                                   hostedprobe::kEditorHeight);
      ASSERT_NE(client, 0u) << "no window for the plug-in's editor";
      const X11TestHost::Placement at = x.PlacementOf(client);
      // Its first and last pixel in the plug-in's colour: it was idled and answered its exposure.
      const auto drawn = [&] {
        const platform::Surface screen = x.Grab(kWidth, kHeight);
        return (screen.Pixel(at.x, at.y) & 0xFFFFFF) == hostedprobe::kIdleDrawnColour &&
                       (screen.Pixel(at.x + hostedprobe::kEditorWidth - 1,
                                     at.y + hostedprobe::kEditorHeight - 1) &
                        0xFFFFFF) == hostedprobe::kIdleDrawnColour
                   ? 1
                   : 0;
      };
      const int shown = WaitFor(host, drawn);
      const std::string png = Screenshot(x.Grab(kWidth, kHeight), std::string(habit.name) + ".png");
      EXPECT_EQ(shown, 1) << "the editor was never drawn; see " << png;
      EXPECT_GT(probe.exposesDrawn, 0);
      // Idle calls go on while it is open.
      const std::int32_t open = probe.editorIdles;
      EXPECT_GT(open, 0);
      EXPECT_EQ(WaitFor(host, [&] { return probe.editorIdles > open ? 1 : 0; }), 1);

      host.dispatch(vst2::effEditClose);
      EXPECT_EQ(probe.editorCloses, 1);
      const std::int32_t closed = probe.editorIdles;
      // Many ticks of the application's timer (one each 24 ms) later, none came.
      for (int i = 0; i < 20; ++i) {
        host.dispatch(vst2::effEditIdle);
        host.dispatch(vst2::effIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
      }
      EXPECT_EQ(probe.editorIdles, closed) << "idle calls after the editor closed";
    };
    if (habit.editorThread)
      std::thread(drive).join();
    else
      drive();
  }
}

// The parameter probe's panel: the program bar over the parameter table.
class HostedTable : public HostedPanels {
 protected:
  void Open(const char* name) {
    const HostedPluginSetup setup{
        .fileName = u"Probe.so", .library = ReadFileBytes(ProbePath(0)), .controlsOnPanel = true};
    ASSERT_TRUE(host_.load(BundleForTest(
        QUILLON_PLUGIN, WritePlayThroughProject(HostingProject(setup)), folder_.Path(), name)))
        << host_.error();
    host_.start();
    display_.emplace(kWidth, kHeight);
    ASSERT_TRUE(x_().HasRealInput());
    ASSERT_EQ(host_.dispatch(vst2::effEditOpen, 0, 0, x_().WindowHandle()), 1);
    ASSERT_EQ(x_().Children().size(), 1u);
    editor_ = x_().Children()[0];
    const std::vector<unsigned long> inEditor = x_().ChildrenOf(editor_);
    ASSERT_EQ(inEditor.size(), 1u) << "the table's scroll window";
    table_ = x_().PlacementOf(inEditor[0]);
    for (int i = 0; i < 5; ++i) host_.dispatch(vst2::effEditIdle);
  }
  X11TestHost& x_() { return *display_; }
  void TearDown() override {
    if (editor_) host_.dispatch(vst2::effEditClose);
  }
  // The program list: the bar's first control, just above the table.
  platform::POINT ProgramList() const { return {table_.x + 20, table_.y - 10}; }
  void Settle() {
    for (int i = 0; i < 5; ++i) host_.dispatch(vst2::effEditIdle);
  }
  // The module's panel in its window of its own, titled with the module's name; 0 when none
  // opened.
  unsigned long PanelWindow() {
    return WaitFor(host_, [&] {
      for (const unsigned long w : x_().TopLevelWindows())
        if (x_().WindowName(w) == "Hosted") return w;
      return 0ul;
    });
  }
  // "Pa&nel Edit...", the first item of the module's menu over the program bar, clicked: the
  // panel's window and the view in it.
  void OpenPanelWindow() {
    const unsigned long menu = ModuleMenu(host_, x_(), editor_, table_);
    ASSERT_NE(menu, 0u) << "no menu with the module's items over the program bar";
    x_().SendButton(menu, true, kLeftButton, 20, kMenuItemHeight / 2);
    x_().SendButton(menu, false, kLeftButton, 20, kMenuItemHeight / 2);
    panel_ = PanelWindow();
    ASSERT_NE(panel_, 0u) << "Pa&nel Edit... opened no window";
    ASSERT_EQ(x_().ChildrenOf(panel_).size(), 1u) << "the panel's view";
    view_ = x_().ChildrenOf(panel_)[0];
  }

  InProcessHost host_;
  std::optional<X11TestHost> display_;  // made once the fixture found a display
  unsigned long editor_ = 0;
  X11TestHost::Placement table_;
  unsigned long panel_ = 0, view_ = 0;  // by OpenPanelWindow
};

TEST_F(HostedTable, TheProgramListOpensOnTheFirstClick) {
  Open("List.so");
  const std::vector<unsigned long> before = AllWindowsUnder(x_(), editor_);
  Click(x_(), editor_, ProgramList().x, ProgramList().y);
  const unsigned long list = WaitFor(host_, [&] {
    const unsigned long w = NewWindowUnder(x_(), editor_, before);
    return w && x_().PlacementOf(w).height > 20 ? w : 0ul;
  });
  const std::string png = Screenshot(x_().Grab(kWidth, kHeight), "program_list.png");
  EXPECT_NE(list, 0u) << "no list dropped down; see " << png;
}

// "Pa&nel Edit..." from the module's menu over the program bar opens the module's panel in a
// window of its own. Its background is painted wherever no control paints (nothing left there of
// the editor's earlier paints, whose background texture the shared paint tile held), and sized
// smaller by the user the panel is laid out again, with bars for what no longer fits.
TEST_F(HostedTable, ThePanelWindowPaintsItsBackgroundAndLaysOutAgainWhenSized) {
  Open("PanelWindow.so");
  // The editor's background alone, below the module's panel.
  const platform::Surface editorShot = x_().Grab(kWidth, kHeight);
  std::set<std::uint32_t> backdrop;
  for (int y = 250; y < 300; ++y)
    for (int x = 0; x < 150; ++x) backdrop.insert(editorShot.Pixel(x, y) & 0xFFFFFF);

  ASSERT_NO_FATAL_FAILURE(OpenPanelWindow());
  const unsigned long panel = panel_, view = view_;
  const auto stale = [&](const char* name) {
    for (int i = 0; i < 5; ++i) host_.dispatch(vst2::effEditIdle);
    const X11TestHost::Placement at = x_().PlacementOf(panel);
    const platform::Surface shot = x_().GrabWindow(panel, at.width, at.height);
    Screenshot(shot, name);
    int left = 0;
    for (int y = 0; y < at.height; ++y)
      for (int x = 0; x < at.width; ++x) left += backdrop.contains(shot.Pixel(x, y) & 0xFFFFFF);
    return left;
  };
  EXPECT_EQ(stale("panel_window.png"), 0) << "pixels of the editor's backdrop in the panel window";
  const X11TestHost::Placement opened = x_().PlacementOf(view);

  constexpr int kSmallWidth = 200, kSmallHeight = 70;
  ASSERT_LT(kSmallWidth, opened.width);
  x_().ResizeWindow(panel, kSmallWidth, kSmallHeight);
  const auto viewSized = [&] {
    const X11TestHost::Placement at = x_().PlacementOf(view);
    return at.width == kSmallWidth && at.height == kSmallHeight ? 1 : 0;
  };
  EXPECT_EQ(WaitFor(host_, viewSized), 1) << "the view follows the window";
  int horizontal = 0, vertical = 0;
  for (const unsigned long w : AllWindowsUnder(x_(), view)) {
    const X11TestHost::Placement at = x_().PlacementOf(w);
    horizontal += at.height == platform::kScrollBarThickness && at.width > at.height;
    vertical += at.width == platform::kScrollBarThickness && at.height > at.width;
  }
  EXPECT_EQ(horizontal, 1) << "the table no longer fits across";
  EXPECT_EQ(vertical, 1) << "nor down";
  EXPECT_EQ(stale("panel_window_small.png"), 0);
}

// A colour nothing of ours paints: laid over the panel's window and taken away, any pixel of it
// left is one nobody painted.
constexpr std::uint32_t kUnpainted = 0xFF00FF;

// "Pa&nel Edit..." shrunk and grown back, several times: each time the table's scroll window
// takes the room the window gives, the bars show only where the table does not fit, and every
// pixel of the window is painted.
TEST_F(HostedTable, ThePanelWindowIsLaidOutAgainEachTimeItShrinksOrGrows) {
  Open("Regrow.so");
  ASSERT_NO_FATAL_FAILURE(OpenPanelWindow());
  const unsigned long panel = panel_, view = view_;
  ASSERT_EQ(x_().ChildrenOf(view).size(), 1u) << "the table's scroll window";
  const unsigned long scroll = x_().ChildrenOf(view)[0];
  Settle();
  const X11TestHost::Placement opened = x_().PlacementOf(panel);
  // The table's extent: its white, all of it shown at the window's first size, without bars.
  ASSERT_EQ(BarsUnder(x_(), scroll).count, 0);
  const X11TestHost::Placement first = x_().PlacementOf(scroll);
  const platform::Surface whole = x_().GrabWindow(scroll, first.width, first.height);
  int contentWidth = 0, contentHeight = 0;
  for (int y = 0; y < first.height; ++y)
    for (int x = 0; x < first.width; ++x)
      if ((whole.Pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) {
        contentWidth = std::max(contentWidth, x + 1);
        contentHeight = std::max(contentHeight, y + 1);
      }
  ASSERT_GT(contentWidth, 300);
  ASSERT_GT(contentHeight, 60);

  struct Size {
    int width, height;
  };
  const Size sizes[] = {
      {200, 70}, {opened.width, opened.height}, {600, 300}, {300, 300}, {600, 90}, {200, 70},
      {600, 300}};
  for (const Size size : sizes) {
    const std::string name =
        "panel_window_" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".png";
    SCOPED_TRACE(name);
    x_().ResizeWindow(panel, size.width, size.height);
    EXPECT_EQ(WaitFor(host_,
                      [&] {
                        const X11TestHost::Placement at = x_().PlacementOf(view);
                        return at.width == size.width && at.height == size.height ? 1 : 0;
                      }),
              1)
        << "the view follows the window";
    Settle();
    const X11TestHost::Placement in = x_().PlacementOf(scroll);
    const X11TestHost::Placement around = x_().PlacementOf(view);
    // The layout's gaps after its last row and column are all that is left beside it.
    constexpr int kGaps = 4;
    EXPECT_GE(in.x - around.x + in.width, size.width - kGaps) << "the scroll window's width";
    EXPECT_GE(in.y - around.y + in.height, size.height - kGaps) << "the scroll window's height";
    // A bar where the table does not fit, counting the room the other bar takes.
    constexpr int t = platform::kScrollBarThickness;
    bool across = contentWidth > in.width, down = contentHeight > in.height;
    down = down || (across && contentHeight > in.height - t);
    across = across || (down && contentWidth > in.width - t);
    const Bars bars = BarsUnder(x_(), scroll);
    EXPECT_EQ(bars.horizontal != 0, across) << in.width << " x " << in.height;
    EXPECT_EQ(bars.vertical != 0, down) << in.width << " x " << in.height;

    x_().CoverAndUncover(panel, kUnpainted);
    const auto unpainted = [&] {
      const platform::Surface shot = x_().GrabWindow(panel, size.width, size.height);
      int left = 0;
      for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) left += (shot.Pixel(x, y) & 0xFFFFFF) == kUnpainted;
      return left;
    };
    WaitFor(host_, [&] { return unpainted() == 0 ? 1 : 0; });
    const std::string png = Screenshot(x_().GrabWindow(panel, size.width, size.height), name);
    EXPECT_EQ(unpainted(), 0) << "pixels nobody painted; see " << png;
  }
}

// In the panel's window sized too small for the table, the wheel over either bar scrolls along it,
// and the square between the two bars is painted as the bars' buttons are.
TEST_F(HostedTable, TheWheelOverABarScrollsAlongItAndTheCornerIsPainted) {
  Open("Wheel.so");
  ASSERT_TRUE(x_().HasRealInput());
  ASSERT_NO_FATAL_FAILURE(OpenPanelWindow());
  const unsigned long panel = panel_;
  const unsigned long scroll = x_().ChildrenOf(view_).at(0);
  // Tall enough for a track beside the vertical bar's arrows.
  constexpr int kSmallWidth = 200, kSmallHeight = 100;
  x_().ResizeWindow(panel, kSmallWidth, kSmallHeight);
  const Bars bars = WaitFor(host_, [&] {
    const Bars found = BarsUnder(x_(), scroll);
    return found.count == 2 ? found : Bars{};
  });
  ASSERT_EQ(bars.count, 2) << "both bars for a table too big either way";
  Settle();

  const X11TestHost::Placement in = x_().PlacementOf(scroll);
  const X11TestHost::Placement window = x_().PlacementOf(panel);
  constexpr int t = platform::kScrollBarThickness;
  const auto corner = [&] {
    const platform::Surface shot = x_().GrabWindow(panel, window.width, window.height);
    int painted = 0;
    for (int y = in.y - window.y + in.height - t; y < in.y - window.y + in.height; ++y)
      for (int x = in.x - window.x + in.width - t; x < in.x - window.x + in.width; ++x)
        painted += (shot.Pixel(x, y) & 0xFFFFFF) == platform::X11ScrollBar::kButton;
    return painted;
  };
  EXPECT_EQ(WaitFor(host_, [&] { return corner() == t * t ? 1 : 0; }), 1)
      << corner() << " of the corner's " << t * t << " pixels in the buttons' face";

  // Each turn of a wheel over a bar, and where that bar's thumb then starts: later, or back.
  constexpr unsigned kWheelUp = 4, kWheelDown = 5, kWheelLeft = 6, kWheelRight = 7;
  struct Turn {
    const char* what;
    bool overVertical;
    unsigned button;
    bool later;
  };
  for (const Turn turn : {Turn{"down over the vertical bar", true, kWheelDown, true},
                          Turn{"up over the vertical bar", true, kWheelUp, false},
                          Turn{"down over the horizontal bar", false, kWheelDown, true},
                          Turn{"up over the horizontal bar", false, kWheelUp, false},
                          Turn{"right over the horizontal bar", false, kWheelRight, true},
                          Turn{"left over the horizontal bar", false, kWheelLeft, false}}) {
    SCOPED_TRACE(turn.what);
    const unsigned long bar = turn.overVertical ? bars.vertical : bars.horizontal;
    const X11TestHost::Placement at = x_().PlacementOf(bar);
    const int before = ThumbStart(x_(), bar);
    ASSERT_GE(before, 0) << "no thumb";
    x_().MovePointer(bar, at.width / 2, at.height / 2);
    x_().PressButton(turn.button, true);
    x_().PressButton(turn.button, false);
    EXPECT_EQ(WaitFor(host_,
                      [&] {
                        const int now = ThumbStart(x_(), bar);
                        return (turn.later ? now > before : now < before) ? 1 : 0;
                      }),
              1)
        << "the thumb stays at " << before;
  }
}

// Relative luminance of a surface pixel 0x00RRGGBB.
double Luminance(std::uint32_t pixel) {
  double sum = 0.0;
  const double weights[] = {0.0722, 0.7152, 0.2126};  // blue, green, red
  for (int i = 0; i < 3; ++i) {
    const double c = static_cast<double>((pixel >> (8 * i)) & 0xFF) / 255.0;
    sum += weights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}

// The table's texts on its white read at a contrast of at least 4.5 : 1: the darkest pixel of
// the names and of the values is the text's colour, where the glyphs cover a whole pixel.
TEST_F(HostedTable, TheTablesTextsAreReadableOnItsWhite) {
  Open("Contrast.so");
  const platform::Surface screen = x_().Grab(kWidth, kHeight);
  const std::string png = Screenshot(screen, "table_texts.png");
  ASSERT_EQ(screen.Pixel(table_.x + 2, table_.y + 2) & 0xFFFFFF, 0xFFFFFFu);
  // The label column (12 to 172) and the value column (212 to 292) of the four rows, under the
  // heading and above the bar.
  for (const auto& [left, right] : {std::pair{14, 170}, std::pair{214, 290}}) {
    double darkest = 1.0;
    for (int y = table_.y + 26; y < table_.y + table_.height - platform::kScrollBarThickness; ++y)
      for (int x = table_.x + left; x < std::min(table_.x + right, table_.x + table_.width); ++x)
        darkest = std::min(darkest, Luminance(screen.Pixel(x, y) & 0xFFFFFF));
    EXPECT_GE((1.0 + 0.05) / (darkest + 0.05), 4.5) << "columns from " << left << "; see " << png;
  }
}

// The module's "Pa&nel Edit..." shows as "Panel Edit..." with its "n" underlined: the mark is not
// drawn, and the row under the baseline is dark under the "n" only.
TEST_F(HostedTable, TheModuleMenuUnderlinesTheMnemonicOfPanelEdit) {
  Open("Mnemonic.so");
  const unsigned long menu = ModuleMenu(host_, x_(), editor_, table_);
  ASSERT_NE(menu, 0u) << "no menu with the module's items over the program bar";
  const X11TestHost::Placement at = x_().PlacementOf(menu);
  const platform::Surface items = x_().GrabWindow(menu, at.width, at.height);
  const std::string png = Screenshot(items, "mnemonic_menu.png");
  x_().SendKey(menu, true, kEscape);
  // The menu's face and the first item's place: text at (17, 4), in DejaVu Sans of 13 pixels.
  const std::shared_ptr<platform::Font> font = platform::Font::Create({"DejaVu Sans", 13});
  ASSERT_NE(font, nullptr);
  constexpr int kLeft = 17, kTop = 4;
  const int baseline = kTop + font->Ascent();
  const int underlineFrom = kLeft + font->TextExtent(u"Pa").x;
  const int underlineTo = underlineFrom + font->TextExtent(u"n").x;
  const auto dark = [&](int x, int y) { return (items.Pixel(x, y) & 0xFF) < 0x60; };
  int rightmost = 0;
  for (int y = kTop; y < baseline; ++y)
    for (int x = 0; x < at.width - 1; ++x)
      if (dark(x, y)) rightmost = std::max(rightmost, x);
  const int shownWidth = font->TextExtent(u"Panel Edit...").x;
  EXPECT_LE(rightmost, kLeft + shownWidth) << "the text is no wider than without the mark; " << png;
  EXPECT_GE(rightmost, kLeft + shownWidth - 4) << png;
  for (int x = 1; x < at.width - 1; ++x)
    EXPECT_EQ(dark(x, baseline + 1), x >= underlineFrom && x < underlineTo)
        << "x " << x << " of the row under the baseline; see " << png;
}

// The underlined "n" of "Pa&nel Edit...", typed while the module's menu is up, chooses it.
TEST_F(HostedTable, TheUnderlinedKeyOfAMenuItemChoosesIt) {
  Open("MnemonicKey.so");
  ASSERT_TRUE(x_().HasRealInput());
  const unsigned long menu = ModuleMenu(host_, x_(), editor_, table_);
  ASSERT_NE(menu, 0u) << "no menu with the module's items over the program bar";
  x_().TapKey('n');
  EXPECT_NE(PanelWindow(), 0u) << "the n opened no panel window";
  EXPECT_EQ(WaitFor(host_,
                    [&] {
                      const std::vector<unsigned long> up = x_().TopLevelWindows();
                      return std::find(up.begin(), up.end(), menu) == up.end() ? 1 : 0;
                    }),
            1)
      << "the menu is still up";
}

// A panel window belongs to the instance that opened it, as an owned window does: it goes when
// that instance's editor closes, while another instance of the same library keeps its editor
// open (and idled) on the display.
TEST_F(HostedTable, APanelWindowGoesWithItsOwnEditorWhileAnotherInstancesStaysOpen) {
  Open("Owner.so");
  InProcessHost other;
  ASSERT_TRUE(other.load(folder_.Path() / "Owner.so")) << other.error();
  other.start();
  X11TestHost otherHost(kWidth, kHeight);
  ASSERT_EQ(other.dispatch(vst2::effEditOpen, 0, 0, otherHost.WindowHandle()), 1);
  ASSERT_NO_FATAL_FAILURE(OpenPanelWindow());
  const unsigned long panel = panel_;

  host_.dispatch(vst2::effEditClose);
  editor_ = 0;
  const auto gone = [&] {
    const std::vector<unsigned long> up = x_().TopLevelWindows();
    return std::find(up.begin(), up.end(), panel) == up.end() ? 1 : 0;
  };
  EXPECT_EQ(WaitFor(other, gone), 1) << "the panel window outlived its instance's editor";
  other.dispatch(vst2::effEditClose);
}

}  // namespace hosted_panels
}  // namespace
}  // namespace quillon::test
