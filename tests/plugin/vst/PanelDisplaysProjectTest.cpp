// A bundled project whose panel holds the displays and the system GUI modules, played as a host
// plays it: the meters follow the signal through the plug-in (peak meter and volt meter at
// their scales, the LED at its threshold), a push button sends its value while it is held, the
// console shows what "MIDI Monitor" prints and scrolls past its seven lines, the file dialog
// writes the file the user picked into the text control it is wired to (and refuses an answer
// that names no file), and the queue monitor shows the queues' load. Then the same project
// through quillon.so: every type loads and plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "panel/controls/image/CMyBmpCtrl3.h"
#include "panel/controls/meters/VoltMeterLabel.h"
#include "panel/controls/native/CMyButton.h"
#include "panel/controls/system/ui_file_dialog.h"
#include "panel/controls/system/ui_que_monitor.h"
#include "panel/controls/text/Ctl_Text.h"
#include "panel/controls/text/Ctl_tty.h"
#include "platform/gui/FileDialog.h"
#include "platform/text/TextCodec.h"
#include "plugin/app/CQuillonAppBase.h"
#include "plugin/editor/qn_vst_editor.h"
#include "tests/plugin/support/KnobProject.h"
#include "tests/plugin/support/PluginInProcess.h"
#include "tests/plugin/support/RegisteredTypes.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/ManualTimerClock.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

namespace quillon::test {
namespace {
namespace panel_displays_project_test {

constexpr std::int32_t kWidth = 460, kHeight = 200;
constexpr std::int32_t kBlock = 441;  // 100 blocks a second
constexpr std::uint32_t kGui = 0x400;
constexpr std::int32_t kIn = 0, kOut = 1, kText = 1, kBool = 4;

ModuleRecord& AddGuiModule(PlayThroughParts& p, const std::u16string& id, std::int32_t flags,
                           std::vector<PinLayout> pins) {
  ModuleRecord& m = p.r.Module(p.r.Type(id, flags, {}, std::move(pins)), id, p.handle++);
  p.r.AddChild(p.top, m.record);
  return m;
}

// Pins of the stored types.
constexpr std::size_t kSignalIn = 0, kSliderOut = 6, kSliderLook = 9, kTextValue = 9;
constexpr std::size_t kMouseDownIn = 6;

void AddDisplays(PlayThroughParts& p) {
  for (const auto& [id, cls, x] : {std::tuple{u"LED Indicator", "Ctl_LED", 50},
                                   std::tuple{u"Peak Meter", "Ctl_PeakMeter", 100},
                                   std::tuple{u"Volt Meter", "Ctl_VoltMeter", 150}})
    p.Wire(*p.thru.plugs[1], *AddControl(p, id, cls, {x, 10, x + 45, 40}).plugs[kSignalIn]);
  ModuleRecord& console = AddControl(p, u"MIDI Monitor", "Ctl_tty", {50, 60, 250, 160});
  p.Wire(p.midiIn, *console.plugs[0]);
  ModuleRecord& button = AddControl(p, u"Slider", "Ctl_Slider", {260, 10, 340, 40});
  p.Store(*button.plugs[kSliderLook], u"6");  // a push button
  p.Wire(*button.plugs[kSliderOut], *p.after.plugs[0]);
  ModuleRecord& text = AddControl(p, u"Text Entry", "Ctl_Text", {260, 60, 450, 90});

  ModuleRecord& dialog = AddGuiModule(p, u"QN FileDialog", 0x2180,
                                      {{u"File Name", kIn, kText, kGui},
                                       {u"File Extension", kIn, kText, kGui},
                                       {u"Trigger", kOut, kBool, kGui},
                                       {u"Save Mode", kIn, kBool, kGui}});
  p.Store(*dialog.plugs[file_dialog_pin::kFileExtension], u"txt");
  ModuleRecord& image = AddGuiModule(p, u"Image2", 0x180, ImageGuiPins(u"knob_sm"));
  p.Store(*image.plugs[image_pin::kFilename], u"knob");
  p.Wire(*text.plugs[kTextValue], *dialog.plugs[file_dialog_pin::kFileName]);
  p.Wire(*dialog.plugs[file_dialog_pin::kTrigger], *image.plugs[kMouseDownIn]);
  AddGuiModule(p, u"QN Que Monitor", 0x180, {});
}

template <class T>
void FindAll(CVisualOb& root, std::vector<T*>& out) {
  if (auto* found = dynamic_cast<T*>(&root)) out.push_back(found);
  const auto it = root.CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next()) FindAll(*it->Current(), out);
}
template <class T>
T* Find(CVisualOb& root) {
  std::vector<T*> all;
  FindAll(root, all);
  return all.empty() ? nullptr : all.front();
}

// The first document control of type T that a visual object of the tree shows.
template <class T>
T* FindModel(CVisualOb& root) {
  if (auto* found = dynamic_cast<T*>(root.GetModel())) return found;
  const auto it = root.CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next())
    if (T* found = FindModel<T>(*it->Current())) return found;
  return nullptr;
}

// The image display showing the skin image `name`.
CMyBmpCtrl3* ImageShowing(CVisualOb& root, const std::u16string& name) {
  std::vector<CMyBmpCtrl3*> all;
  FindAll(root, all);
  for (CMyBmpCtrl3* image : all)
    if (image->FilenamePin().GetValue() == name) return image;
  return nullptr;
}

class ScriptedChooser final : public platform::FileChooser {
 public:
  std::optional<std::u16string> Choose(const platform::FileDialogRequest& request) override {
    requests.push_back(request);
    return answer;
  }
  std::vector<platform::FileDialogRequest> requests;
  std::optional<std::u16string> answer;
};

// The plug-in with its editor open, played in blocks with the GUI timer ticking between them.
class DisplaysPlugin {
 public:
  explicit DisplaysPlugin(const std::filesystem::path& library)
      : plugin(library, kWidth, kHeight) {}
  bool Open() {
    if (!plugin.loaded) return false;
    plugin.Start(kBlock);
    return plugin.OpenEditor();
  }
  // `blocks` blocks of a steady input, a GUI timer tick after every fourth.
  void Play(float input, int blocks) {
    for (int b = 0; b < blocks; ++b) {
      plugin.Run(input);
      if (b % 4 == 3) Tick();
    }
    Tick();
  }
  void Tick() { clock.AdvanceAndPump(CQuillonAppBase::kTimerIntervalMs); }

  ManualTimerClock clock;
  PluginInProcess plugin;
};

// With the play-through skin when asked: the file dialog's button shows its "knob", and only an
// image takes a press through to its release.
enum class Skin { none, knob };
std::filesystem::path BundleDisplays(const std::filesystem::path& folder, const char* name,
                                     Skin skin = Skin::none) {
  PlayThroughOptions options;
  options.addition = &AddDisplays;
  options.skin = skin == Skin::knob;
  return BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject(options), folder, name);
}

void MetersFollowTheSignal(const std::filesystem::path& folder) {
  DisplaysPlugin d(BundleDisplays(folder, "Meters.so"));
  ASSERT_TRUE(d.Open());
  CVisualOb& view = d.plugin.View();
  CMyBmpCtrl3* led = ImageShowing(view, u"led");
  CMyBmpCtrl3* peak = ImageShowing(view, u"bar_graph1");
  auto* volts = Find<VoltMeterLabel>(view);
  ASSERT_TRUE(led && peak && volts);

  // The peak meter: 50 log10(2 x peak) + 100 percent, shown from 0 to 1 (over 0 to 10 "volts");
  // the volt meter reads the mean in volts; the LED is lit above "Threshold" (3.333 V).
  struct Case {
    float input;  // volts / 10
    float peakShown;
    const char16_t* voltsText;
    float ledShown;
  } const cases[] = {
      {0.005f, 0.0f, u"0.05", 0.0f},  // 2 x 0.005 = 0.01: -100 dB on this scale, the floor
      {0.05f, 0.5f, u"0.5", 0.0f},
      {0.3332f, 0.5f + 0.5f * std::log10(0.6664f) + 0.5f, u"3.332", 0.0f},
      {0.3334f, 0.5f + 0.5f * std::log10(0.6668f) + 0.5f, u"3.334", 1.0f},
      {0.5f, 1.0f, u"5", 1.0f},
  };
  for (const Case& c : cases) {
    d.Play(c.input, 150);  // 1.5 s: the slowest display (2 readings a second) settles
    EXPECT_NEAR(peak->PositionPin().GetValue(), std::clamp(c.peakShown, 0.0f, 1.0f), 1e-3f)
        << c.input;
    EXPECT_EQ(volts->Text(), c.voltsText) << c.input;
    EXPECT_FLOAT_EQ(led->PositionPin().GetValue(), c.ledShown) << c.input;
  }
}

TEST(PanelDisplaysProjectTest, MetersAndTheLedFollowTheSignalAtTheirScales) {
  TempFolder folder;
  MetersFollowTheSignal(folder.Path());
}

void ButtonConsoleAndQueueMonitor(const std::filesystem::path& folder) {
  DisplaysPlugin d(BundleDisplays(folder, "Console.so"));
  ASSERT_TRUE(d.Open());
  CVisualOb& view = d.plugin.View();

  // The queue monitor, read on the screen: rows of a column of its left (GUI-to-DSP) or right
  // (DSP-to-GUI) half in a colour.
  auto* monitor = Find<ui_que_monitor>(view);
  ASSERT_NE(monitor, nullptr);
  const platform::POINT at = monitor->MapToScreen(0, 0);
  auto column = [&](std::int32_t x, std::uint32_t colour) {
    const platform::Surface& screen = d.plugin.Pixels();
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < ui_que_monitor::kSize.cy; ++y)
      n += (screen.Pixel(at.x + x, at.y + y) & 0xFFFFFF) == colour;
    return n;
  };
  constexpr std::uint32_t kBlack = 0x000000, kCyan = 0x00FFFF, kRed = 0xFF0000;
  constexpr std::int32_t kLeft = 4, kRight = 15;

  // The push button: the slider's top value (1.0 = 10 V) on the right while held, 0 after; its
  // change waits in the GUI-to-DSP queue for the next block, and the monitor shows that.
  auto* button = Find<CMyButton>(view);
  ASSERT_NE(button, nullptr);
  platform::WindowHandler& face = button->Wnd()->Handler();
  d.Play(0.0f, 4);
  EXPECT_EQ(d.plugin.LastRight().back(), 0.0f);
  EXPECT_EQ(column(kLeft, kBlack), 80) << "nothing sent";
  face.WmLButtonDown(1, 5, 5);
  d.plugin.Run(0.0f);
  d.Tick();
  EXPECT_GE(column(kLeft, kCyan), 1) << "the change waited in the GUI-to-DSP queue";
  EXPECT_EQ(column(kLeft, kRed), 0);
  d.Play(0.0f, 8);
  EXPECT_FLOAT_EQ(d.plugin.LastRight().back(), 1.0f) << "held";
  EXPECT_EQ(column(kLeft, kBlack), 80) << "nothing since";
  d.Play(0.0f, 8);
  EXPECT_FLOAT_EQ(d.plugin.LastRight().back(), 1.0f) << "still held";
  face.WmLButtonUp(0, 5, 5);
  d.Play(0.0f, 8);
  EXPECT_EQ(d.plugin.LastRight().back(), 0.0f) << "released";

  // Ten notes for "MIDI Monitor": the console keeps the last seven, oldest first.
  std::vector<MidiEvent> notes;
  for (std::uint8_t k = 0; k < 10; ++k)
    notes.push_back({k * 10, {0x90, static_cast<std::uint8_t>(60 + k), 100}});
  d.plugin.Run(0.0f, notes);
  d.Tick();
  auto* console = FindModel<Ctl_tty>(view);
  ASSERT_NE(console, nullptr);
  ASSERT_EQ(console->Lines().size(), Ctl_tty::kMaxLines);
  for (std::size_t i = 0; i < Ctl_tty::kMaxLines; ++i) {
    const std::string line = platform::Utf16ToUtf8(console->Lines()[i]);
    EXPECT_NE(line.find("Note On  (" + std::to_string(63 + i) + ",100)"), std::string::npos)
        << line;
  }

  // Ten "prnt" frames waited at that tick, each a 12-byte header, a 4-byte count and about 21
  // UTF-16 units: some 580 bytes of the 10000-byte ring make (80 - 20) x 580 / 9999 = 3 pixels.
  EXPECT_EQ(column(kRight, kCyan), 3);
  EXPECT_EQ(d.plugin.Pixels().Pixel(at.x + kRight, at.y + 79) & 0xFFFFFF, kCyan)
      << "from the bottom";
  EXPECT_EQ(column(kRight, kRed), 0) << "the ring held it all";
  d.Tick();
  EXPECT_EQ(column(kRight, kBlack), 80) << "the next tick found nothing waiting";
}

TEST(PanelDisplaysProjectTest, APushButtonSendsWhileHeldAndTheConsoleAndQueueMonitorShowMidi) {
  TempFolder folder;
  ButtonConsoleAndQueueMonitor(folder.Path());
}

void FileDialogFillsTheTextControl(const std::filesystem::path& folder) {
  ScopedMessageBoxRecorder boxes;
  auto chooser = std::make_shared<ScriptedChooser>();
  const auto previous = platform::InstallFileChooser(chooser);
  {
    DisplaysPlugin d(BundleDisplays(folder, "Dialog.so", Skin::knob));
    ASSERT_TRUE(d.Open());
    CVisualOb& view = d.plugin.View();
    ASSERT_NE(Find<ui_file_dialog>(view), nullptr);
    CMyBmpCtrl3* image = ImageShowing(view, u"knob");
    ASSERT_NE(image, nullptr);
    auto* text = FindModel<Ctl_Text>(view);
    ASSERT_NE(text, nullptr);
    const std::u16string before = text->ValueToText(0);

    const std::filesystem::path picked = folder / "notes.txt";
    std::ofstream(picked) << "x";
    chooser->answer = platform::Utf8ToUtf16(picked.string());
    image->OnLButtonDown(0x1, 2, 2);
    EXPECT_TRUE(chooser->requests.empty()) << "the press opens nothing";
    image->OnLButtonUp(0, 2, 2);
    ASSERT_EQ(chooser->requests.size(), 1u) << "the release opens the dialog";
    EXPECT_TRUE(chooser->requests[0].open);
    EXPECT_EQ(chooser->requests[0].extension, u"txt");
    EXPECT_EQ(chooser->requests[0].proposedName, before);
    EXPECT_EQ(text->ValueToText(0), *chooser->answer) << "the chosen file reaches the control";

    // An answer that names no file the user could pick leaves the text as it was.
    chooser->answer = platform::Utf8ToUtf16((folder / ".." / "x" / "notes.txt").string());
    image->OnLButtonDown(0x1, 2, 2);
    image->OnLButtonUp(0, 2, 2);
    EXPECT_EQ(chooser->requests.size(), 2u);
    EXPECT_EQ(text->ValueToText(0), platform::Utf8ToUtf16(picked.string()));
    EXPECT_EQ(boxes->Count(), 1u);
  }
  platform::InstallFileChooser(previous);
}

TEST(PanelDisplaysProjectTest, TheFileDialogWritesThePickedFileIntoTheTextControl) {
  // The process keeps the first skin a project lends it: a process of its own.
  TempFolder folder;
  InFreshProcess([&] { FileDialogFillsTheTextControl(folder.Path()); });
}

TEST(PanelDisplaysProjectTest, EveryDisplayAndSystemModuleLoadsAndPlaysThroughThePlugin) {
  TempFolder folder;
  InProcessHost host;
  ASSERT_TRUE(host.load(BundleDisplays(folder.Path(), "Displays.so")))
      << host.error() << ReadText(folder / "Displays" / "messages.log");
  host.start();
  for (int b = 0; b < 20; ++b) {
    AudioBlock block = host.makeBlock(256);
    for (std::int32_t j = 0; j < 256; ++j) block.inputs[0][j] = 0.4f * static_cast<float>(j) / 256;
    std::vector<MidiEvent> burst;
    for (std::uint8_t k = 0; k < 40; ++k) burst.push_back({k * 6, {0x90, k, 90}});
    host.run(block, burst);
    ASSERT_EQ(block.outputs[0], block.inputs[0]) << "block " << b;
  }
  const std::string log = ReadText(folder / "Displays" / "messages.log");
  EXPECT_EQ(log.find("not built"), std::string::npos) << log;
  EXPECT_EQ(log.find("damaged"), std::string::npos) << log;
}

}  // namespace panel_displays_project_test
}  // namespace
}  // namespace quillon::test
