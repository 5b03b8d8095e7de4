// "Soundfont Player" in projects played through quillon.so, with SoundFont files in the plug-in's
// data folder: a note plays at its zone's pitch (overriding root key, coarse and fine tune, the
// sample's correction) within 0.1 cent, repeats the sample's loop and follows the volume
// envelope's stage times; a file that is not there loads nothing, says so and plays silence.
// With the editor open on the headless backend, the player's face shows the loaded bank (written
// as a PNG) and its patch row opens the preset menu, whose choice the next note plays.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "panel/controls/ownerdrawn/CMyOwnerDrawn.h"
#include "panel/controls/soundfont/Ctl_Soundfont_base.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "panel/window/CWndOb.h"
#include "platform/gfx/PngDump.h"
#include "platform/gui/HeadlessWindow.h"
#include "plugin/app/CQuillonAppBase.h"
#include "tests/plugin/support/PlayThroughTest.h"
#include "tests/plugin/support/PluginInProcess.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/ManualTimerClock.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PatchManagerRecord.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/SoundFontFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

namespace quillon::test::sf_projects {
namespace {

constexpr std::int32_t kFrames = 512;
constexpr double kRate = 44100.0;

// A "Soundfont Player" on the host's MIDI whose left output drives "After" (the host's right
// output), reading `file`.
std::function<void(PlayThroughParts&)> PlayerOn(const std::u16string& file) {
  return [file](PlayThroughParts& p) {
    TypeRecord& type = p.r.Type(u"Soundfont Player", 0x1100, SoundFontPlayerPins());
    ModuleRecord& m = p.r.Module(type, u"Player", p.handle++, "Ctl_SamplePlay2");
    p.r.AddChild(p.top, m.record);
    m.classFields = [](ArchiveObject& o) { o.Rect(10, 10, 110, 66); };
    p.Store(*m.plugs[7], file);
    p.Wire(p.midiIn, *m.plugs[0]);
    p.Wire(*m.plugs[1], *p.after.plugs[0]);
  };
}

// A "Soundfont Oscillator" whose gate is the host's input (through "Thru"), at its default
// pitch (5 V, key 69), and whose left output drives "After". The file name is in the
// module's file-name patch parameter, as the document keeps it: a private, persistent text that
// ignores program changes; the plug's stored value is empty.
void OscillatorWithFileParameter(PlayThroughParts& p, const std::u16string& file) {
  constexpr std::int32_t kIn = 0, kOut = 1, kEnum = 0, kText = 1, kBool = 4, kAudio = 5;
  TypeRecord& type = p.r.Type(u"Soundfont Oscillator", 0x1100,
                              {{u"Unused", kIn, kText, 0x112, u""},
                               {u"Bank", kIn, kEnum, 0, u"0"},
                               {u"Patch", kIn, kEnum, 0, u"0"},
                               {u"Gate", kIn, kAudio, 0x1, u"0"},
                               {u"Pitch", kIn, kAudio, 0x1, u"5"},
                               {u"Velocity", kIn, kAudio, 0x1, u"8"},
                               {u"Left (mono)", kOut, kAudio},
                               {u"Right", kOut, kAudio},
                               {u"Ignore Program Change", kIn, kBool, 0x40100, u"1"},
                               {u"File Name", kOut, kText, 0x30512, u""}});
  ModuleRecord& m = p.r.Module(type, u"Oscillator", p.handle++, "Cosc_sf");
  p.r.AddChild(p.top, m.record);
  m.classFields = [](ArchiveObject& o) { o.Rect(10, 10, 110, 66); };
  p.Wire(*p.thru.plugs[1], *m.plugs[3]);
  p.Wire(*m.plugs[6], *p.after.plugs[0]);
  p.top.patchManager =
      &TextParameterRecord(p.r.Model(), m.record, p.handle++, u"File Name", file, u"sf2");
}

class SoundFontProjectTest : public PlayThroughTest {
 protected:
  // The host's right output for `blocks` blocks, with note 0x90 `key` at frame 0 and its note-off
  // in the block that holds `offAt`.
  std::vector<float> Render(const std::string& name, const RiffBytes& bank, std::uint8_t key,
                            std::int32_t blocks, std::int64_t offAt) {
    return Render(
        name, [&](const std::filesystem::path& file) { WriteFileBytes(file, bank); }, key, blocks,
        offAt);
  }
  // The same with the bank written by `write` to the path it is given.
  std::vector<float> Render(const std::string& name,
                            const std::function<void(const std::filesystem::path&)>& write,
                            std::uint8_t key, std::int32_t blocks, std::int64_t offAt) {
    const std::filesystem::path plugin = Bundle(PlayerOn(u"bank.sf2"), name);
    std::filesystem::create_directories(folder_ / name);
    write(folder_ / name / "bank.sf2");
    InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
    EXPECT_TRUE(host.load(plugin)) << host.error() << ReadText(folder_ / name / "messages.log");
    host.start();
    std::vector<float> right;
    for (std::int32_t b = 0; b < blocks; ++b) {
      AudioBlock block = host.makeBlock(kFrames);
      std::vector<MidiEvent> midi;
      if (b == 0) midi.push_back({0, {0x90, key, 100}});
      const std::int64_t first = std::int64_t{b} * kFrames;
      if (offAt >= first && offAt < first + kFrames)
        midi.push_back({static_cast<std::int32_t>(offAt - first), {0x80, key, 0}});
      host.run(block, midi);
      right.insert(right.end(), block.outputs[1].begin(), block.outputs[1].end());
    }
    host.close();
    return right;
  }
};

// The frequency of a steady tone from its rising zero crossings (linearly interpolated).
double MeasuredHz(const std::vector<float>& x, std::size_t from, std::size_t to) {
  double first = -1.0, last = -1.0;
  int periods = -1;
  for (std::size_t n = from; n + 1 < to; ++n)
    if (x[n] < 0.0f && x[n + 1] >= 0.0f) {
      const double at = n + x[n] / (x[n] - x[n + 1]);
      if (first < 0.0) first = at;
      last = at;
      ++periods;
    }
  return periods * kRate / (last - first);
}

TEST_F(SoundFontProjectTest, ANotePlaysAtItsZonesPitchWithinATenthOfACent) {
  // 882 Hz at the sample's rate (period 50), recorded as key 60, corrected by +7 cents; the zone
  // says root key 62, coarse +1, fine -30: key 64 plays 2 + 1 - 0.23 = 2.77 semitones up.
  Sf2Sample sine;
  for (int k = 0; k < 2000; ++k)
    sine.data.push_back(
        static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * std::numbers::pi * k / 50))));
  sine.loopStart = 100;
  sine.loopEnd = 1900;
  sine.pitch = 60;
  sine.correction = 7;
  Sf2Contents contents;
  contents.samples = {sine};
  contents.instruments = {{"Sine", {{{{58, 62}, {51, 1}, {52, -30}, {54, 1}, {53, 0}}}}}};
  contents.presets = {{"Sine", 0, 0, {{{{41, 0}}}}}};
  const std::vector<float> out = Render("Pitch", SoundFontFile(contents), 64, 200, 1 << 30);
  const double expected = 882.0 * std::exp2(2.77 / 12.0);
  const double cents = 1200.0 * std::log2(MeasuredHz(out, 4096, out.size()) / expected);
  EXPECT_LT(std::fabs(cents), 0.1) << cents;
}

TEST_F(SoundFontProjectTest, ANoteRepeatsTheSampleLoopAndFollowsTheEnvelopeStages) {
  // A ramp (8 per sample) looping over 1000..2000, at its own pitch: each output sample is one
  // sample, so out / gain tells the position and out / position the gain. Attack and decay
  // 2^-2 s (11025 samples), sustain 0.7 (attenuation 300), release 2^-3 s (5512.5 samples).
  Sf2Sample ramp;
  for (int k = 0; k < 3000; ++k) ramp.data.push_back(static_cast<std::int16_t>(8 * k));
  ramp.loopStart = 1000;
  ramp.loopEnd = 2000;
  ramp.pitch = 60;
  Sf2Contents contents;
  contents.samples = {ramp};
  contents.instruments = {
      {"Ramp", {{{{34, -2400}, {36, -2400}, {37, 300}, {38, -3600}, {54, 1}, {53, 0}}}}}};
  contents.presets = {{"Ramp", 0, 0, {{{{41, 0}}}}}};
  constexpr std::int64_t kOff = 40000;
  const std::vector<float> out = Render("Loop", SoundFontFile(contents), 60, 100, kOff);
  auto value = [](double position) { return 8.0 * position / 131072.0; };
  auto position = [](std::int64_t n) { return n < 2000 ? n : 1000 + (n - 2000) % 1000; };
  // Attack: the gain rises by 1/11025 a sample, written after each rise (summed in single
  // precision, so within 1e-3 by the end of a stage).
  for (std::int64_t n = 1; n < 2000; n += 37)
    ASSERT_NEAR(out[n] / value(n), (n + 1) / 11025.0, 1e-3) << n;
  // At the peak and in the decay, the loop keeps its positions.
  const double decayStep = (0.7 - 11025 / 11025.0) / 11025.0;
  for (std::int64_t n = 11025; n < 22050; n += 101)
    ASSERT_NEAR(out[n] / value(position(n)), 1.0 + (n - 11025 + 1) * decayStep, 1e-3) << n;
  // Sustain: exactly 0.7 from the decay's end on, the loop going on.
  for (std::int64_t n = 22050; n < kOff; n += 13)
    ASSERT_NEAR(out[n] / value(position(n)), 0.7, 1e-5) << n;
  // Release from 0.7 over 5512.5 samples; then silence.
  for (std::int64_t n = kOff + 1; n < kOff + 5500; n += 29)
    ASSERT_NEAR(out[n] / value(position(n)), 0.7 * (1.0 - (n - kOff + 1) / 5512.5), 1e-3) << n;
  for (std::size_t n = kOff + 5520; n < out.size(); ++n) ASSERT_EQ(out[n], 0.0f) << n;
}

TEST_F(SoundFontProjectTest, AMissingFileSaysSoAndPlaysSilence) {
  const std::filesystem::path plugin = Bundle(PlayerOn(u"nowhere.sf2"), "Missing");
  std::filesystem::create_directories(folder_ / "Missing");
  InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
  ASSERT_TRUE(host.load(plugin)) << host.error();
  host.start();
  for (int b = 0; b < 8; ++b) {
    AudioBlock block = host.makeBlock(kFrames);
    std::vector<MidiEvent> midi;
    if (b == 0) midi.push_back({0, {0x90, 60, 100}});
    host.run(block, midi);
    for (const float v : block.outputs[1]) ASSERT_EQ(v, 0.0f);
  }
  host.close();
  EXPECT_NE(
      ReadText(folder_ / "Missing" / "messages.log").find("Player: Can't load file: nowhere.sf2"),
      std::string::npos)
      << ReadText(folder_ / "Missing" / "messages.log");
}

// Half a megabyte whose tables overlap loads as fast as its size allows (the bank's own test
// counts the work; bench/ times it) and its one well-formed preset plays.
TEST_F(SoundFontProjectTest, ABankWithOverlappingTablesLoadsAndPlays) {
  const std::vector<float> out = Render("Overlap", OverlappingSoundFont(512 << 10), 69, 4, 1 << 30);
  float peak = 0.0f;
  for (const float v : out) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.05f);
}

// Generators far outside the standard's ranges (a sustain attenuation of -32768 cB asked for a
// gain of 33.8; tunings and a root key that push the step to either end; envelope times of
// hours) over samples at both ends of 16 bits: every sample the host gets is finite and no louder
// than a 16-bit sample at full gain, and the log names the file once.
TEST_F(SoundFontProjectTest, AbsurdGeneratorsPlayWithinRangeAndTheLogSaysSoOnce) {
  Sf2Sample edges;
  for (int k = 0; k < 2000; ++k)
    edges.data.push_back(static_cast<std::int16_t>(k % 3 ? 32767 : -32768));
  edges.loopStart = 100;
  edges.loopEnd = 1900;
  Sf2Contents contents;
  contents.samples = {edges};
  contents.instruments = {{"Edges",
                           {{{Sf2Range(43, 0, 63),
                              {34, -32768},
                              {36, 32767},
                              {37, -32768},
                              {38, 32767},
                              {51, -32768},
                              {52, -32768},
                              {56, 32767},
                              {58, 32767},
                              {54, 1},
                              {53, 0}}},
                            {{Sf2Range(43, 64, 127),
                              {34, -32768},
                              {37, -32768},
                              {51, 32767},
                              {52, 32767},
                              {56, 32767},
                              {58, -32768},
                              {54, 1},
                              {53, 0}}}}}};
  contents.presets = {{"Edges", 0, 0, {{{{41, 0}}}}}};
  for (const std::uint8_t key : {40, 100}) {
    const std::string name = "Absurd" + std::to_string(key);
    const std::vector<float> out = Render(name, SoundFontFile(contents), key, 40, 12 * kFrames);
    float peak = 0.0f;
    for (std::size_t n = 0; n < out.size(); ++n) {
      ASSERT_TRUE(std::isfinite(out[n])) << key << " at " << n;
      ASSERT_LE(std::fabs(out[n]), 0.5f) << key << " at " << n;
      peak = std::max(peak, std::fabs(out[n]));
    }
    EXPECT_GT(peak, 0.05f) << key << " still plays";
    const std::string log = ReadText(folder_ / name / "messages.log");
    const std::string said = "Player: bank.sf2 holds";
    const std::size_t first = log.find(said);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(said, first + 1), std::string::npos) << log;
  }
}

// Sparse files: 1000 MB whose form holds OneSineBank and then a hole plays the sine, the hole
// never read; a file just over 1 GiB is refused before anything of it is read, and says so.
TEST_F(SoundFontProjectTest, ABankReadsOnlyItsChunksAndOneOverTheCapIsRefusedUnread) {
  const std::vector<float> hole = Render(
      "Hole",
      [](const std::filesystem::path& file) { WriteSparseSoundFont(file, 2092, 1000 << 20); }, 69,
      40, 1 << 30);
  EXPECT_NEAR(MeasuredHz(hole, 2048, hole.size()), 441.0, 0.5)
      << ReadText(folder_ / "Hole" / "messages.log");
  const std::vector<float> over = Render(
      "Over",
      [](const std::filesystem::path& file) {
        WriteSparseSoundFont(file, 2092, (std::uint64_t{1} << 30) + 2);
      },
      69, 8, 1 << 30);
  for (const float v : over) ASSERT_EQ(v, 0.0f);
  EXPECT_NE(ReadText(folder_ / "Over" / "messages.log").find("Player: Can't load file: bank.sf2"),
            std::string::npos);
}

TEST_F(SoundFontProjectTest, AnOscillatorPlaysTheFileNamedInItsPatchParameter) {
  const std::filesystem::path plugin =
      Bundle([](PlayThroughParts& p) { OscillatorWithFileParameter(p, u"bank.sf2"); }, "Parameter");
  std::filesystem::create_directories(folder_ / "Parameter");
  WriteFileBytes(folder_ / "Parameter" / "bank.sf2", SoundFontFile(OneSineBank(69)));
  InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
  ASSERT_TRUE(host.load(plugin)) << host.error();
  host.start();
  std::vector<float> right;
  for (int b = 0; b < 40; ++b) {
    AudioBlock block = host.makeBlock(kFrames);
    std::fill(block.inputs[0].begin(), block.inputs[0].end(), b < 2 ? 0.0f : 0.5f);
    host.run(block, {});
    right.insert(right.end(), block.outputs[1].begin(), block.outputs[1].end());
  }
  host.close();
  // The sine of period 100 recorded as key 69, played at key 69: 441 Hz.
  EXPECT_NEAR(MeasuredHz(right, 2048, right.size()), 441.0, 0.5)
      << ReadText(folder_ / "Parameter" / "messages.log");
  EXPECT_EQ(ReadText(folder_ / "Parameter" / "messages.log").find("Can't load"), std::string::npos);
}

// Two presets of bank 0: "Low" plays a sine of period 100 (441 Hz), "High" one of period 50.
Sf2Contents TwoPresetBank() {
  Sf2Contents contents;
  for (const int period : {100, 50}) {
    Sf2Sample sine;
    for (int k = 0; k < 2000; ++k)
      sine.data.push_back(static_cast<std::int16_t>(
          std::lround(16000 * std::sin(2 * std::numbers::pi * k / period))));
    sine.loopStart = 100;
    sine.loopEnd = 1900;
    contents.samples.push_back(sine);
  }
  contents.instruments = {{"Low", {{{{54, 1}, {53, 0}}}}}, {"High", {{{{54, 1}, {53, 1}}}}}};
  contents.presets = {{"Low", 0, 0, {{{{41, 0}}}}}, {"High", 1, 0, {{{{41, 1}}}}}};
  return contents;
}

// The player's face on the editor's panel.
CMyOwnerDrawn* PlayerFace(CVisualOb& root) {
  if (auto* face = dynamic_cast<CMyOwnerDrawn*>(&root))
    if (dynamic_cast<Ctl_SamplePlay2*>(face->Owner())) return face;
  const auto it = root.CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next())
    if (CMyOwnerDrawn* face = PlayerFace(*it->Current())) return face;
  return nullptr;
}

// The project's skin gives the face's "tty" style: green on the black panel.
constexpr std::uint32_t kTtyGreen = 0x00FF00;
std::filesystem::path BundleWithFace(const std::filesystem::path& folder) {
  PlayThroughOptions options;
  options.addition = PlayerOn(u"bank.sf2");
  options.header = [](ArchiveModel& model, projectwriter::ProjectHeader& header) {
    header.skinFlag = 1;
    header.skins = {{u"Default",
                     {},
                     {&MakeTextStyle(model, kCurrentFileVersion, u"tty", u"Quillon Test Fixed", 10,
                                     kTtyGreen, -1, 0)}}};
  };
  return BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject(options), folder, "Face.so");
}

void FaceAndMenuInProcess(const std::filesystem::path& folder) {
  ScopedMessageBoxRecorder boxes;
  ManualTimerClock clock;
  const std::filesystem::path plugin = BundleWithFace(folder);
  std::filesystem::create_directories(folder / "Face");
  WriteFileBytes(folder / "Face" / "bank.sf2", SoundFontFile(TwoPresetBank()));
  PluginInProcess p(plugin, 200, 100);
  ASSERT_TRUE(p.loaded);
  p.Start(kFrames);
  ASSERT_TRUE(p.OpenEditor());
  CMyOwnerDrawn* face = PlayerFace(p.View());
  ASSERT_NE(face, nullptr);
  auto* player = static_cast<Ctl_SamplePlay2*>(face->Owner());
  ASSERT_NE(player->Bank(), nullptr);

  // A note from `key` for 40 blocks, the GUI timer ticking; its frequency.
  auto play = [&](std::uint8_t key) {
    std::vector<float> right;
    for (int b = 0; b < 40; ++b) {
      std::vector<MidiEvent> midi;
      if (b == 0) midi.push_back({0, {0x90, key, 100}});
      if (b == 39) midi.push_back({kFrames - 1, {0x80, key, 0}});
      p.Run(0.0f, midi);
      right.insert(right.end(), p.LastRight().begin(), p.LastRight().end());
      clock.AdvanceAndPump(CQuillonAppBase::kTimerIntervalMs);
    }
    for (int b = 0; b < 20; ++b) p.Run(0.0f);
    return MeasuredHz(right, 4096, right.size() - kFrames);
  };
  EXPECT_NEAR(play(60), 441.0, 0.5) << "\"Low\": program 0 of bank 0, from a path without a table";

  // The face, a window of 100 x 56: channel, bank and preset rows, each with its drop mark filled
  // in half the text colour.
  auto& window = static_cast<platform::HeadlessWindow&>(*face->Wnd());
  EXPECT_EQ(window.ClientRect(), (platform::RECT{0, 0, 100, 56}));
  window.InvalidateAll(false);
  auto pixel = [&](std::int32_t x, std::int32_t y) {
    window.Pump();
    return window.Pixels().Pixel(x, y) & 0xFFFFFF;
  };
  auto inked = [&](std::int32_t top) {
    std::vector<std::uint32_t> row;
    for (std::int32_t y = top; y < top + 12; ++y)
      for (std::int32_t x = 0; x < 88; ++x) row.push_back(pixel(x, y));
    return row;
  };
  const std::uint32_t paper = pixel(70, 50);
  for (const std::int32_t top : {0, 12, 24, 44})
    EXPECT_NE(inked(top), std::vector<std::uint32_t>(12 * 88, paper)) << "text at " << top;
  for (const std::int32_t y : {3, 15, 27}) {
    EXPECT_EQ(pixel(96, y), kTtyGreen) << "outline at " << y;
    EXPECT_EQ(pixel(96, y + 1), kTtyGreen >> 1 & 0x7F7F7F) << "fill at " << y;
    EXPECT_EQ(pixel(90, y + 1), paper) << "left of the mark at " << y;
  }
  EXPECT_EQ(
      platform::WritePng(window.Pixels(), QUILLON_SCREENSHOT_DIR "/soundfont_player_face.png"), "");
  const std::vector<std::uint32_t> lowRow = inked(24);

  // A release on the bank row lists the banks with samples; on the patch row, the presets.
  ContextMenuBuilder& builder = ContextMenuBuilder::Instance();
  auto release = [&](std::int32_t x, std::int32_t y) {
    builder.Reset();
    window.Handler().WmLButtonDown(1, x, y);
    window.Handler().WmLButtonUp(0, x, y);
    std::vector<std::pair<std::u16string, std::int32_t>> items;
    for (const ContextMenuItem& item : builder.Items()) items.emplace_back(item.text, item.id);
    return items;
  };
  using Items = std::vector<std::pair<std::u16string, std::int32_t>>;
  EXPECT_EQ(release(50, 50), Items{}) << "no row";
  EXPECT_EQ(release(96, 16), (Items{{u"Bank   0", 34927}}));
  EXPECT_EQ(release(96, 4).size(), 16u) << "the channels";
  EXPECT_EQ(release(96, 28), (Items{{u"  1 - Low", 34927}, {u"  2 - High", 34928}}));
  auto* host = dynamic_cast<platform::HeadlessWindow*>(face->GetHostWindow());
  ASSERT_NE(host, nullptr);
  ASSERT_NE(host->ShownMenu(), nullptr);
  EXPECT_EQ(host->MenuPoint(), face->MapToScreen(96, 27));

  // "High": the table, the face and the next note follow.
  host->Handler().WmCommand(34928);
  EXPECT_EQ(player->ChannelTable()[0].program, 1);
  EXPECT_NE(inked(24), lowRow) << "the preset row repainted";
  clock.AdvanceAndPump(CQuillonAppBase::kTimerIntervalMs);  // the selection goes to the DSP side
  p.Run(0.0f);
  EXPECT_NEAR(play(60), 882.0, 1.0);
}

// The process keeps the first skin it is lent: a process of its own.
TEST_F(SoundFontProjectTest, TheFaceShowsTheBankAndItsPatchMenuChangesWhatTheNextNotePlays) {
  InFreshProcess([this] { FaceAndMenuInProcess(folder_.Path()); });
}

}  // namespace
}  // namespace quillon::test::sf_projects
