// Projects' skins through quillon.so in a real X server. Projects without a skin of their own
// (the demo project, and a play-through project with a titled knob) draw in the plug-in's own
// default look (a textured background, titles in light text, the knob's and slider's images),
// with no file beside the plug-in; never one flat colour. A project whose skin asks for too much
// (text styles of a million pixels, a hundred images of 64 MB each when decoded) decodes nothing
// when a host scans it, and with the editor open stays within the images' budget, its text drawn
// at the largest size a panel shows and the log saying so; memory is the peak resident size of a
// process of its own.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>

#include "platform/gfx/Font.h"
#include "platform/gfx/PngDump.h"
#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/KnobProject.h"
#include "tests/plugin/support/LongTitleProject.h"
#include "tests/plugin/support/RegisteredTypes.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"
#include "tools/demo/DemoProject.h"

namespace quillon::test {
namespace {
namespace skin_look_test {

constexpr platform::RECT kKnobRect{40, 40, 130, 150};

// A play-through project with a "Slider" shown as a knob titled "Tone"; no skin unless `header`
// stores one.
std::vector<std::uint8_t> KnobProject(
    std::function<void(ArchiveModel&, projectwriter::ProjectHeader&)> header = {}) {
  PlayThroughOptions options;
  options.header = std::move(header);
  options.addition = [](PlayThroughParts& p) {
    ModuleRecord& knob =
        p.r.Module(demo::RegisteredType(p.r, u"Slider", 0x1180), u"Tone", p.handle++, "Ctl_Slider");
    knob.classFields = [](ArchiveObject& o) {
      o.Rect(kKnobRect.left, kKnobRect.top, kKnobRect.right, kKnobRect.bottom);
    };
    p.r.AddChild(p.top, knob.record);
    p.Store(demo::RegisteredPin(knob, u"Appearance", 0), u"3");
    p.Wire(demo::RegisteredPin(knob, u"Signal Out", 1), *p.after.plugs[0]);
  };
  return WritePlayThroughProject(options);
}

std::uint32_t Channel(std::uint32_t p, int shift) { return (p >> shift) & 0xFF; }

struct Look {
  std::set<std::uint32_t> colours;
  int background = 0;  // the slate of the background tile
  int text = 0;        // the light grey of titles and read-outs
  int knob = 0;        // the blue-grey of knob bodies and slider handles
};

Look LookOf(const platform::Surface& screen) {
  Look look;
  for (std::int32_t y = 0; y < screen.Height(); ++y)
    for (std::int32_t x = 0; x < screen.Width(); ++x) {
      const std::uint32_t p = screen.Pixel(x, y) & 0xFFFFFF;
      const std::uint32_t r = Channel(p, 16), g = Channel(p, 8), b = Channel(p, 0);
      look.colours.insert(p);
      look.background += r >= 0x2A && r <= 0x31 && g >= 0x2F && g <= 0x36 && b >= 0x36 && b <= 0x3D;
      look.text += r >= 0xD0 && r <= 0xDC && g >= 0xD4 && g <= 0xE0 && b >= 0xD8 && b <= 0xE4;
      look.knob += r >= 0x5C && r <= 0x8A && b >= r + 0x10 && b <= 0xA2;
    }
  return look;
}

class DefaultLookProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  }

  // The editor of the bundled project as the screen shows it.
  platform::Surface Screen(const std::vector<std::uint8_t>& project, const std::string& name,
                           std::int32_t width, std::int32_t height) {
    InProcessHost host;
    EXPECT_TRUE(host.load(BundleForTest(QUILLON_PLUGIN, project, folder_.Path(), name + ".so")))
        << host.error();
    host.start();
    X11TestHost parent(width, height);
    EXPECT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent.WindowHandle()), 1);
    for (int i = 0; i < 3; ++i) host.dispatch(vst2::effEditIdle);
    platform::Surface screen = parent.Grab(width, height);
    std::cout << "screenshot: "
              << platform::WritePng(screen, QUILLON_SCREENSHOT_DIR "/default_look_" + name + ".png")
              << '\n';
    host.dispatch(vst2::effEditClose);
    return screen;
  }

  TempFolder folder_;
};

TEST_F(DefaultLookProjectTest, TheDemoShowsItsKeyboardKnobsAndSliderInTheDefaultLook) {
  const platform::Surface screen =
      Screen(demo::WriteDemoProject(), "Demo", demo::kEditorWidth, demo::kEditorHeight);
  const Look look = LookOf(screen);
  EXPECT_GT(look.colours.size(), 50u);
  EXPECT_GT(look.background, demo::kEditorWidth * demo::kEditorHeight / 3);
  EXPECT_GT(look.text, 20);  // the titles "Cutoff", "Resonance", "Volume" and "Keyboard"
  EXPECT_GT(look.knob, 200);
  // The keyboard's white keys.
  int white = 0;
  for (std::int32_t x = demo::kKeysRect.left; x < demo::kKeysRect.right; ++x)
    white += (screen.Pixel(x, demo::kKeysRect.bottom - 8) & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_GT(white, (demo::kKeysRect.right - demo::kKeysRect.left) / 2);
}

// The white read-out box under a knob inside `area`, and the columns of dark text in it.
struct Readout {
  std::int32_t left = -1, right = -1;       // the box's white columns
  std::vector<std::pair<int, int>> glyphs;  // runs of columns with text, left to right
};

Readout ReadoutIn(const platform::Surface& screen, const platform::RECT& area) {
  Readout box;
  std::int32_t top = -1, bottom = -1;
  for (std::int32_t y = area.top; y < area.bottom && y < screen.Height(); ++y) {
    std::int32_t run = 0;
    for (std::int32_t x = area.left; x < area.right && x < screen.Width(); ++x) {
      run = (screen.Pixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? run + 1 : 0;
      if (run == 20) {
        if (top < 0) top = y, box.left = x - 19;
        bottom = y;
      }
      if (run >= 20 && top == y) box.right = x;
    }
  }
  if (top < 0) return box;
  bool inGlyph = false;
  for (std::int32_t x = box.left; x <= box.right; ++x) {
    bool ink = false;
    for (std::int32_t y = top; y <= bottom; ++y) {
      const std::uint32_t p = screen.Pixel(x, y);
      ink |= Channel(p, 16) + Channel(p, 8) + Channel(p, 0) < 3 * 128;
    }
    if (ink && !inGlyph) box.glyphs.push_back({x, x});
    if (ink) box.glyphs.back().second = x;
    inGlyph = ink;
  }
  return box;
}

// Each read-out box of the demo shows a value of five characters whole: as many runs of text
// columns as characters, the last one clear of the box's edge.
TEST_F(DefaultLookProjectTest, TheDemosReadoutsShowTheirWholeValue) {
  InProcessHost host;
  ASSERT_TRUE(host.load(
      BundleForTest(QUILLON_PLUGIN, demo::WriteDemoProject(), folder_.Path(), "Readout.so")))
      << host.error();
  host.start();
  X11TestHost parent(demo::kEditorWidth, demo::kEditorHeight);
  ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent.WindowHandle()), 1);
  const platform::RECT controls[] = {demo::kCutoffRect, demo::kResonanceRect, demo::kVolumeRect};
  // 0 to 10 V each: "6.843" and "9.999" on the read-outs.
  for (const float value : {0.6843f, 0.9999f}) {
    for (std::int32_t parameter = 0; parameter < 3; ++parameter)
      host.setParameter(parameter, value);
    for (int i = 0; i < 6; ++i) host.dispatch(vst2::effEditIdle);
    const platform::Surface screen = parent.Grab(demo::kEditorWidth, demo::kEditorHeight);
    const std::string name = "demo_readouts_" + std::to_string(value).substr(0, 6);
    std::cout << "screenshot: "
              << platform::WritePng(screen, QUILLON_SCREENSHOT_DIR "/" + name + ".png") << '\n';
    for (std::int32_t parameter = 0; parameter < 3; ++parameter) {
      SCOPED_TRACE(name + ", control " + std::to_string(parameter));
      const Readout readout = ReadoutIn(screen, controls[parameter]);
      ASSERT_GE(readout.left, 0) << "no read-out box";
      ASSERT_EQ(readout.glyphs.size(), 5u) << "five characters";
      EXPECT_GE(readout.right - readout.glyphs.back().second, 3) << "the last one whole";
    }
  }
  host.dispatch(vst2::effEditClose);
}

TEST_F(DefaultLookProjectTest, AProjectWithoutASkinDrawsItsPanelInTheDefaultLook) {
  const platform::Surface screen = Screen(KnobProject(), "NoSkin", 300, 200);
  const Look look = LookOf(screen);
  EXPECT_GT(look.colours.size(), 20u);
  EXPECT_GT(look.background, 300 * 200 / 2);
  EXPECT_GT(look.text, 5);    // the title "Tone"
  EXPECT_GT(look.knob, 200);  // the knob's body
}

// A peak meter, a list shown as a rotary switch alone and a joystick in a project without a
// skin: each shows the built-in look's image, none the missing image's torn picture with its
// red cross.
TEST_F(DefaultLookProjectTest, APeakMeterARotarySwitchAndAJoystickShowTheirImages) {
  constexpr std::uint32_t kMissingCross = 0xD02020, kGui = 0x400;
  PlayThroughOptions options;
  options.addition = [](PlayThroughParts& p) {
    ModuleRecord& meter = AddControl(p, u"Peak Meter", "Ctl_PeakMeter", {10, 10, 40, 90});
    p.Wire(*p.thru.plugs[1], *meter.plugs[0]);
    ModuleRecord& list = AddControl(p, u"List Entry", "Ctl_Combo", {60, 10, 140, 90});
    p.Store(demo::RegisteredPin(list, u"Appearance", 0), u"6");
    std::vector<PinLayout> pins = ImageGuiPins(u"joystick_knob");
    pins.push_back({u"Position X", 0, 6, kGui});
    pins.push_back({u"Position Y", 0, 6, kGui});
    ModuleRecord& joystick = p.r.Module(p.r.Type(u"ImageJoystick", 0x180, {}, std::move(pins)),
                                        u"ImageJoystick", p.handle++);
    p.r.AddChild(p.top, joystick.record);
  };
  const platform::Surface screen = Screen(WritePlayThroughProject(options), "Images", 300, 200);
  int crosses = 0;
  for (std::int32_t y = 0; y < screen.Height(); ++y)
    for (std::int32_t x = 0; x < screen.Width(); ++x)
      crosses += (screen.Pixel(x, y) & 0xFFFFFF) == kMissingCross;
  EXPECT_EQ(crosses, 0) << "a missing image: see default_look_Images.png";
  EXPECT_GT(LookOf(screen).knob, 100) << "the switch's and the joystick's bodies";
}

constexpr std::int32_t kWidth = 4096, kHeight = 4000;  // 64 MB decoded
constexpr int kImages = 100;
constexpr std::int32_t kHugeText = 1000000;
constexpr long kScanBudgetKb = 64 * 1024;
// The images' budget (256 MB) and what drawing text and the window take besides.
constexpr long kEditorBudgetKb = 512 * 1024;
constexpr char kBundleVariable[] = "QUILLON_LARGE_SKIN_BUNDLE";

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::vector<std::uint8_t> LargeSkinProject() {
  return KnobProject([](ArchiveModel& model, projectwriter::ProjectHeader& header) {
    PngPicture grey;
    grey.width = kWidth, grey.height = kHeight, grey.colourType = 0, grey.bitDepth = 8;
    grey.samples.assign(static_cast<std::size_t>(kWidth) * kHeight, 90);
    const std::vector<std::uint8_t> png = EncodePng(grey);
    const std::int32_t v = kCurrentFileVersion;
    projectwriter::SkinRecord skin{u"Default", {}, {}};
    for (int i = 0; i < kImages; ++i) {
      // The panel asks for the first two; the rest stand in the skin unused.
      const std::u16string name = i == 0   ? u"background"
                                  : i == 1 ? u"knob_med"
                                           : u"large " + std::u16string(1, u'a' + i % 26) +
                                                 std::u16string(1, u'a' + i / 26);
      skin.images.push_back(&MakeSkinImage(model, v, name, kWidth, kHeight, 0, png,
                                           {5, 0, 50, 0, 0, 0, 10, 10, 90, 90, 0, 1}, {}));
    }
    for (const char16_t* category : {u"control_label", u"control_edit", u"normal"})
      skin.styles.push_back(
          &MakeTextStyle(model, v, category, u"DejaVu Sans", kHugeText, 0xFFFFFF, -1, 1));
    header.skinFlag = 1;
    header.skins = {skin};
  });
}

TEST(LargeSkinProjectTest, HugeTextAndAHundredLargeImagesStayWithinBudgetScannedAndOpen) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  // Written here; the fresh process below only loads it, so that its peak is the plug-in's.
  static TempFolder folder;
  if (std::getenv(kBundleVariable) == nullptr) {
    const auto bundle =
        BundleForTest(QUILLON_PLUGIN, LargeSkinProject(), folder.Path(), "Large.so");
    setenv(kBundleVariable, bundle.c_str(), 1);
  }
  InFreshProcess([] {
    const std::filesystem::path bundle = std::getenv(kBundleVariable);
    const long base = PeakKb();
    InProcessHost host;
    ASSERT_TRUE(host.load(bundle)) << host.error();
    EXPECT_LT(PeakKb() - base, kScanBudgetKb) << "a scan decodes no image";

    host.start();
    X11TestHost parent(400, 300);
    ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent.WindowHandle()), 1);
    for (int i = 0; i < 3; ++i) host.dispatch(vst2::effEditIdle);
    const platform::Surface screen = parent.Grab(400, 300);
    EXPECT_EQ(screen.Pixel(300, 250) & 0xFFFFFF, 0x5A5A5Au);  // the large background, drawn
    EXPECT_LT(PeakKb() - base, kEditorBudgetKb);
    host.dispatch(vst2::effEditClose);

    std::ifstream in(bundle.parent_path() / "Large" / "messages.log");
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("\"control_label\" asks for 1000000 px; it is drawn at 1024 px"),
              std::string::npos)
        << log.str();
  });
}

// A title of 1,000 characters at the largest text size (each glyph wider than the window) shows
// its first glyph whole where the window reaches: every pixel of the title's colour on screen is
// one the face fully covers when drawing "M" at 1024 px, and each such pixel shows (how fast the
// editor opens is measured in bench_editor_open).
TEST_F(DefaultLookProjectTest, AThousandCharacterTitleAtTheLargestSizeDrawsItsGlyphsWhereVisible) {
  const platform::Surface screen = Screen(WriteLongTitleProject(1000), "LongTitle",
                                          kLongTitleEditorWidth, kLongTitleEditorHeight);
  const auto font = platform::Font::Create({"DejaVu Sans", 1024});
  ASSERT_NE(font, nullptr);
  platform::Surface glyph(1200, 1200);
  glyph.Fill(0);
  font->Draw(glyph, {0, 0, 1200, 1200}, 100, font->Ascent() + 50, u"M", kLongTitleColour);
  auto full = [](const platform::Surface& s, std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < s.Width() && y < s.Height() &&
           (s.Pixel(x, y) & 0xFFFFFF) == kLongTitleColour;
  };
  // The top row of full pixels and its leftmost one: the left stem's top corner in both.
  auto corner = [&full](const platform::Surface& s) {
    for (std::int32_t y = 0; y < s.Height(); ++y)
      for (std::int32_t x = 0; x < s.Width(); ++x)
        if (full(s, x, y)) return platform::POINT{x, y};
    return platform::POINT{-1, -1};
  };
  const platform::POINT onScreen = corner(screen), drawn = corner(glyph);
  ASSERT_GE(onScreen.x, 0) << "no pixel of the title shows";
  int shown = 0, differ = 0;
  for (std::int32_t y = 0; y < screen.Height(); ++y)
    for (std::int32_t x = 0; x < screen.Width(); ++x) {
      const bool want = full(glyph, x - onScreen.x + drawn.x, y - onScreen.y + drawn.y);
      shown += want;
      differ += want != full(screen, x, y);
    }
  EXPECT_GT(shown, 20000);
  EXPECT_EQ(differ, 0);
}

}  // namespace skin_look_test
}  // namespace
}  // namespace quillon::test
