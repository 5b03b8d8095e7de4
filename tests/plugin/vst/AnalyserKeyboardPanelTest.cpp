// The frequency analyser's display and the on-screen keyboard on a bundled project's panel,
// through quillon.so with its editor open (headless): a 1 kHz sine draws its peak where the
// logarithmic axis puts 1 kHz, a silent input draws along the bottom row; a press on a key, a
// computer key and slides past both ends of the keyboard play their notes, and the oscillator the
// keyboard drives sounds at each note's frequency.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "panel/controls/analyser/Ctl_FreqAn.h"
#include "panel/controls/keyboard/Ctl_Keyboard2.h"
#include "panel/controls/ownerdrawn/CMyOwnerDrawn.h"
#include "panel/controls/ownerdrawn/CMyOwnerDrawn2.h"
#include "panel/frames/control_frame_grab.h"
#include "platform/gfx/PngDump.h"
#include "platform/gui/HeadlessWindow.h"
#include "platform/text/TextCodec.h"
#include "platform/vst2/Opcodes.h"
#include "registry/ModuleFactory.h"
#include "tests/plugin/support/PluginInProcess.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace analyser_keyboard_panel_test {

constexpr std::int32_t kWidth = 320, kHeight = 220, kBlock = 512;
constexpr double kRate = 44100.0;
constexpr double kSineHz = 1000.0;
constexpr platform::RECT kSineRect{10, 10, 227, 110};  // 217 x 100
constexpr platform::RECT kSilentRect{240, 10, 310, 60};
// 120 wide, white keys 6 pixels wide; the title's row above the keys.
constexpr platform::RECT kKeysRect{10, 130, 130, 169};
constexpr std::uint32_t kCurve = 0x00FF00;

// The type record of a built-in type with the pins its class lists.
TypeRecord& TypeOf(DocumentRecords& r, const std::u16string& id) {
  const Module_Info* type = ModuleFactory::Instance().FindInfo(id);
  EXPECT_NE(type, nullptr);
  std::vector<PinLayout> pins;
  for (const auto& [index, pin] : type->Plugs())
    pins.push_back({pin->NameRef(), pin->GetDirection(), pin->GetDatatype(), pin->GetFlags().Bits(),
                    pin->DefaultRef()});
  return r.Type(id, 0x1100, pins);
}

PlugRecord& PinOf(const ModuleRecord& m, const std::u16string& name, std::int32_t direction) {
  const Module_Info* type = ModuleFactory::Instance().FindInfo(m.type->id);
  std::size_t at = 0;
  for (const auto& [index, pin] : type->Plugs()) {
    if (pin->NameRef() == name && pin->GetDirection() == direction) return *m.plugs[at];
    ++at;
  }
  ADD_FAILURE() << "no pin " << platform::Utf16ToUtf8(name);
  return *m.plugs[0];
}

// Pitch in volts, 1 V an octave with 440 Hz at 5 V.
std::u16string PitchVolts(double hertz) {
  const std::string v = std::to_string(5.0 + std::log2(hertz / 440.0));
  return std::u16string(v.begin(), v.end());
}

// "Sine": a 1 kHz sine oscillator into an analyser on the logarithmic axis, also heard on the
// left output. "Silent": an analyser of the host's silent input. The keyboard drives a mono
// "Midi to CV" whose pitch plays a sine oscillator on the right output.
std::vector<std::uint8_t> PanelProject() {
  PlayThroughOptions options;
  options.addition = [](PlayThroughParts& p) {
    auto add = [&](const std::u16string& id, const std::u16string& title, const platform::RECT* at,
                   const char* className) -> ModuleRecord& {
      ModuleRecord& m = className ? p.r.Module(TypeOf(p.r, id), title, p.handle++, className)
                                  : p.r.Module(TypeOf(p.r, id), title, p.handle++);
      if (at)
        m.classFields = [r = *at](ArchiveObject& o) { o.Rect(r.left, r.top, r.right, r.bottom); };
      p.r.AddChild(p.top, m.record);
      return m;
    };
    ModuleRecord& sine = add(u"Oscillator", u"Sine Osc", nullptr, nullptr);
    p.Store(PinOf(sine, u"Waveform", 0), u"0");
    p.Store(PinOf(sine, u"Pitch", 0), PitchVolts(kSineHz));
    ModuleRecord& shown = add(u"Freq Analyser", u"Sine", &kSineRect, "Ctl_FreqAn");
    p.Store(PinOf(shown, u"Freq Scale", 0), u"1");
    p.Wire(PinOf(sine, u"Audio Out", 1), PinOf(shown, u"Signal in", 0));
    p.Wire(PinOf(sine, u"Audio Out", 1), *p.thru.plugs[0]);
    ModuleRecord& silent = add(u"Freq Analyser", u"Silent", &kSilentRect, "Ctl_FreqAn");
    p.Store(PinOf(silent, u"Freq Scale", 0), u"1");
    p.Wire(p.audioIn, PinOf(silent, u"Signal in", 0));

    ModuleRecord& keys = add(u"KeyBoard", u"Keys", &kKeysRect, "Ctl_Keyboard2");
    ModuleRecord& voice = add(u"Midi to CV", u"Voice", nullptr, nullptr);
    p.Store(PinOf(voice, u"Mono Mode", 0), u"1");
    ModuleRecord& played = add(u"Oscillator", u"Played Osc", nullptr, nullptr);
    p.Store(PinOf(played, u"Waveform", 0), u"0");
    p.Wire(PinOf(keys, u"MIDI Out", 1), PinOf(voice, u"MIDI In", 0));
    p.Wire(PinOf(voice, u"Pitch", 1), PinOf(played, u"Pitch", 0));
    p.Wire(PinOf(played, u"Audio Out", 1), *p.after.plugs[0]);
  };
  return WritePlayThroughProject(options);
}

template <class T>
void FindFaces(CVisualOb& root, std::vector<T*>& out) {
  if (auto* found = dynamic_cast<T*>(&root)) out.push_back(found);
  const auto it = root.CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next()) FindFaces(*it->Current(), out);
}

// The face of `Face` type whose module's document is a `Control` titled `title`.
template <class Face, class Control>
Face* FaceOf(CVisualOb& view, std::u16string_view title, Control*& control) {
  std::vector<Face*> faces;
  FindFaces(view, faces);
  for (Face* face : faces) {
    CVisualOb* frame = face->GetParent();
    while (frame && !dynamic_cast<control_frame_grab*>(frame)) frame = frame->GetParent();
    control = frame ? dynamic_cast<Control*>(frame->GetModel()) : nullptr;
    if (control && control->GetTitle() == title) return face;
  }
  control = nullptr;
  return nullptr;
}

// The host's idle calls for a while: the GUI timer reads the DSP's messages ("srte", "refr").
void IdleAWhile(PluginInProcess& plugin) {
  for (int i = 0; i < 8; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    plugin.Dispatch(vst2::effEditIdle);
  }
}

// `seconds` of the right output.
std::vector<float> Right(PluginInProcess& plugin, double seconds) {
  std::vector<float> out;
  while (out.size() < seconds * kRate) {
    plugin.Run(0.0f);
    out.insert(out.end(), plugin.LastRight().begin(), plugin.LastRight().end());
  }
  return out;
}

// The frequency from the first to the last rising zero crossing, placed between samples.
double Frequency(const std::vector<float>& y) {
  double first = -1.0, last = -1.0;
  std::int32_t periods = -1;
  for (std::size_t i = 1; i < y.size(); ++i)
    if (y[i - 1] < 0.0f && y[i] >= 0.0f) {
      last = static_cast<double>(i - 1) + y[i - 1] / (y[i - 1] - y[i]);
      if (first < 0.0) first = last;
      ++periods;
    }
  return periods > 0 ? periods * kRate / (last - first) : 0.0;
}

double NoteHz(std::int32_t note) { return 440.0 * std::exp2((note - 69) / 12.0); }

// The rendered pitch of the note now held, after a block for it to reach the voice.
void ExpectPlaying(PluginInProcess& plugin, std::int32_t note) {
  SCOPED_TRACE(note);
  Right(plugin, 0.05);
  const double seconds = note < 12 ? 2.0 : 0.5;  // a few dozen periods even of note 0
  EXPECT_NEAR(Frequency(Right(plugin, seconds)), NoteHz(note), NoteHz(note) * 0.002);
}

struct Column {
  // The middle of the curve's topmost row (a peak above the face's +5 dB runs flat along row 0)
  // and that row, in the face; -1 when there is no curve.
  std::int32_t x = -1, y = -1;
  std::int32_t outsideFace = 0;
  std::int32_t onBottomRow = 0, total = 0;
};

Column CurveIn(const platform::Surface& screen, platform::POINT at, const platform::RECT& face) {
  const std::int32_t w = face.right - face.left, h = face.bottom - face.top;
  Column c;
  std::int32_t first = -1, last = -1;
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x)
      if ((screen.Pixel(at.x + x, at.y + y) & 0xFFFFFF) == kCurve) {
        if (c.y < 0) c.y = y;
        if (y == c.y) last = x, first = first < 0 ? x : first;
        c.onBottomRow += y == h - 1;
        ++c.total;
      }
  if (first >= 0) c.x = (first + last) / 2;
  // The rows just below the face: nothing of the curve spills there.
  for (std::int32_t x = 0; x < w; ++x)
    for (std::int32_t y = h; y < h + 3 && at.y + y < screen.Height(); ++y)
      c.outsideFace += (screen.Pixel(at.x + x, at.y + y) & 0xFFFFFF) == kCurve;
  return c;
}

class AnalyserKeyboardPanelTest : public ::testing::Test {
 protected:
  TempFolder folder_;
};

void PlayThePanel(const std::filesystem::path& folder);

// The editor's panel state is process-wide: a process of its own.
TEST_F(AnalyserKeyboardPanelTest, TheAnalyserDrawsTheSineAtItsColumnAndTheKeysPlayTheirPitch) {
  InFreshProcess([&] { PlayThePanel(folder_.Path()); });
}

void PlayThePanel(const std::filesystem::path& folder) {
  PluginInProcess plugin(BundleForTest(QUILLON_PLUGIN, PanelProject(), folder, "Keys.so"), kWidth,
                         kHeight);
  ASSERT_TRUE(plugin.loaded);
  plugin.Start(kBlock);
  ASSERT_TRUE(plugin.OpenEditor());
  CWndOb& view = plugin.View();
  plugin.Window();

  Ctl_FreqAn *sineDoc = nullptr, *silentDoc = nullptr;
  auto* sineFace = FaceOf<CMyOwnerDrawn2>(view, u"Sine", sineDoc);
  auto* silentFace = FaceOf<CMyOwnerDrawn2>(view, u"Silent", silentDoc);
  Ctl_Keyboard2* keys = nullptr;
  auto* keysFace = FaceOf<CMyOwnerDrawn>(view, u"Keys", keys);
  ASSERT_TRUE(sineFace && silentFace && keysFace);

  // About a second of sound: some 40 analyses, enough for the display's smoothing to settle.
  Right(plugin, 1.0);
  IdleAWhile(plugin);
  EXPECT_EQ(sineDoc->SampleRate(), 44100) << "reported by the module";
  platform::HeadlessWindow& window = plugin.Window();
  const platform::RECT r = sineFace->GetRect();
  const std::int32_t w = r.right - r.left, h = r.bottom - r.top;
  // The stored rect holds the title's row above the face: the face has the rest of it.
  const platform::RECT titled = sineFace->GetParent()->GetRect();
  ASSERT_EQ(titled.right - titled.left, 217);
  ASSERT_EQ(titled.bottom - titled.top, 100);
  ASSERT_EQ(w, 217);
  ASSERT_EQ(r.bottom, titled.bottom - titled.top);
  ASSERT_GT(h, 80);
  const Column sine = CurveIn(window.Pixels(), sineFace->MapToScreen(0, 0), r);
  // 10 Hz at the left edge, eleven octaves across: 1 kHz at column 131.
  EXPECT_NEAR(sine.x, std::trunc(w * std::log2(kSineHz / 10.0) / 11.0 + 0.5), 1.0);
  EXPECT_LT(sine.y, h / 4) << "the peak stands near the top";
  EXPECT_EQ(sine.outsideFace, 0);
  // Silence keeps to the face: the curve runs along its bottom row.
  const Column silent =
      CurveIn(window.Pixels(), silentFace->MapToScreen(0, 0), silentFace->GetRect());
  EXPECT_GT(silent.total, 0);
  EXPECT_EQ(silent.onBottomRow, silent.total);
  EXPECT_EQ(silent.outsideFace, 0);
  const std::string png = QUILLON_SCREENSHOT_DIR "/freq_analyser_panel.png";
  EXPECT_EQ(platform::WritePng(window.Pixels(), png), "");
  std::cout << "screenshot: " << png << '\n';

  // A press on the fifth white key of the upper octave: E, note 52.
  platform::WindowHandler& keyWindow = keysFace->Wnd()->Handler();
  const std::int32_t whiteKeyRow = keysFace->GetRect().bottom - keysFace->GetRect().top - 4;
  keyWindow.WmLButtonDown(1, 55, whiteKeyRow);
  EXPECT_TRUE(keys->IsDown(52));
  ExpectPlaying(plugin, 52);
  // Slides past the ends of the keyboard: the lowest and the highest MIDI notes.
  keyWindow.WmMouseMove(1, -1000, whiteKeyRow);
  EXPECT_TRUE(keys->IsDown(0));
  ExpectPlaying(plugin, 0);
  keyWindow.WmMouseMove(1, 100000, 2);
  EXPECT_TRUE(keys->IsDown(127));
  EXPECT_FALSE(keys->IsDown(0));
  ExpectPlaying(plugin, 127);
  keyWindow.WmLButtonUp(0, 100000, 2);
  EXPECT_FALSE(keys->IsDown(127));
  // A computer key typed anywhere on the panel: Q is note 60.
  view.WmKeyDown('Q', 1, 0);
  EXPECT_TRUE(keys->IsDown(60));
  ExpectPlaying(plugin, 60);
  view.WmKeyUp('Q', 1, 0);
  EXPECT_FALSE(keys->IsDown(60));
  plugin.Dispatch(vst2::effMainsChanged, 0, 0);
}

}  // namespace analyser_keyboard_panel_test
}  // namespace
}  // namespace quillon::test
