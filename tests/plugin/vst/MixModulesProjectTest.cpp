// "Pan", "X-Mix", "WaveShaper", "WaveShaper2", "8 Stage Env" and "Multistage Env" in whole
// projects through quillon.so in the in-process host: each loads between built modules and plays
// what its pins' defaults give; a module storing fewer pins than its type has stays silent.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

// Named apart: the plug-in's tests compile several sources to one unit.
namespace quillon::test::mix_modules_project {
namespace {

// These fill PinLayout's direction and datatype fields, so equal values mean different things by
// position: 0 is kIn as a direction and kEnum as a datatype, 1 is kOut or kText.
constexpr std::int32_t kIn = 0, kOut = 1, kEnum = 0, kBool = 4, kText = 1, kAudio = 5;
constexpr std::int32_t kFrames = 256;
// Eleven points with y equal to x from -5 to 5. The test's ramp peaks just under 0.5, which is 5 V
// at 10 V per unit sample, so the input stays inside the listed points and the shaper should
// return it unchanged.
constexpr const char16_t* kIdentity =
    u"(-5.0,-5.0)(-4.0,-4.0)(-3.0,-3.0)(-2.0,-2.0)(-1.0,-1.0)(0.0,0.0)(1.0,1.0)(2.0,2.0)(3.0,3.0)"
    u"(4.0,4.0)(5.0,5.0)";

// One table row: a module's stored pins and what it should play. `audioIn` and `audioOut` index
// `pins`, so inserting or reordering pins means updating them; an `audioIn` of -1 leaves the
// module without a wired input.
struct Use {
  const char* name;
  const char16_t* id;
  std::vector<PinLayout> pins;
  int audioIn, audioOut;
  // The right output for input sample x at frame j, and the tolerance; null: the module makes no
  // DSP object and the log says why (`refusal`).
  std::function<double(double x, int j)> expected;
  // Absolute, in sample units, where 1.0 stands for 10 V; 0 demands an exact match.
  double tolerance;
  const char* refusal = "";
};

// The order is the layout the table relies on: "Gate" is pin 0, "Rate n" is 1 + 2n, "Level n" is 2
// + 2n, "Overall Level" is 17 and "Signal Out" is 18, the `audioOut` of the "8 Stage Env" row.
std::vector<PinLayout> EightStagePins() {
  std::vector<PinLayout> pins = {{u"Gate", kIn, kAudio, 0x1, u"1"}};
  const char16_t* rates[] = {u"2", u"5", u"6", u"3", u"6", u"6", u"6", u"6"};
  const char16_t* levels[] = {u"10", u"6", u"8", u"2", u"0", u"0", u"0", u"0"};
  for (int i = 0; i < 8; ++i) {
    // Builds a one-character digit, which works only while i stays below 10.
    const std::u16string n(1, static_cast<char16_t>(u'0' + i));
    pins.push_back({u"Rate " + n, kIn, kAudio, 0x1, rates[i]});
    pins.push_back({u"Level " + n, kIn, kAudio, 0x1, levels[i]});
  }
  pins.push_back({u"Overall Level", kIn, kAudio, 0x1, u"10"});
  pins.push_back({u"Signal Out", kOut, kAudio, 0, u"0"});
  pins.push_back({u"Sus Seg", kIn, kEnum, 0, u"2"});
  pins.push_back({u"End Seg", kIn, kEnum, 0, u"4"});
  return pins;
}

// The table is built once and outlives each call, so its lambdas copy `centre`, a local, instead
// of referring to it. "WaveShaper2" shows the scaling: sample x is 10x volts, the formula gives 5
// * sin(10x/PI) volts, and dividing by 10 leaves 0.5 * sin(10x/PI). In the "8 Stage Env" row the
// rise takes 2^(2 - 6.667) s, about 0.0394 s or 1736 frames, so a 256-frame block ends near 0.147,
// still inside the first segment.
const std::vector<Use>& Uses() {
  const double centre = std::sin(std::numbers::pi / 4);
  static const std::vector<Use> uses = {
      {"Pan",
       u"Pan",
       {{u"Input", kIn, kAudio, 0x200, u"0"},
        {u"Pan", kIn, kAudio, 0x1, u"0"},
        {u"Left Out", kOut, kAudio, 0, u"5"},
        {u"Right Out", kOut, kAudio, 0, u"5"},
        {u"Volume", kIn, kAudio, 0x1, u"8"},
        {u"Fade Law", kIn, kEnum, 0x40000, u"1"}},
       0,
       2,
       // Centre, equal power, 8 V on the decibel curve.
       [centre](double x, int) { return x * centre * std::pow(10.0, -0.2 * 3.8888888 / 2); },
       2e-6},
      {"Pan storing four pins",
       u"Pan",
       {{u"Input", kIn, kAudio, 0x200, u"0"},
        {u"Pan", kIn, kAudio, 0x1, u"0"},
        {u"Left", kOut, kAudio},
        {u"Right", kOut, kAudio}},
       0,
       3,
       nullptr,
       0,
       "\"/Main/Play Through/Pan\": it lacks pin 4 of its type"},
      {"X-Mix",
       u"X-Mix",
       {{u"Input A", kIn, kAudio, 0x200, u"0"},
        {u"Input B", kIn, kAudio, 0x200, u"0"},
        {u"Mix", kIn, kAudio, 0x1, u"0"},
        {u"Signal Out", kOut, kAudio, 0, u"5"},
        {u"Fade Law", kIn, kEnum, 0x40000, u"1"}},
       0,
       3,
       [centre](double x, int) { return x * centre; },
       2e-6},
      {"WaveShaper",
       u"WaveShaper",
       {{u"Signal In", kIn, kAudio, 0x1, u"0"},
        {u"Signal Out", kOut, kAudio, 0, u""},
        {u"Ignore Program Change", kIn, kBool, 0x40100, u"0"},
        {u"shape", kOut, kText, 0x8500, kIdentity}},
       0,
       1,
       [](double x, int) { return x; },
       0.002},
      {"WaveShaper2",
       u"WaveShaper2",
       {{u"Signal In", kIn, kAudio, 0x1, u"0"},
        {u"Signal Out", kOut, kAudio, 0, u""},
        {u"Ignore Program Change", kIn, kBool, 0x40100, u"0"},
        {u"shape", kOut, kText, 0x8500, u"5 * sin(x/PI)"}},
       0,
       1,
       [](double x, int) { return 0.5 * std::sin(10 * x / std::numbers::pi); },
       1e-5},
      {"8 Stage Env", u"8 Stage Env", EightStagePins(), -1, 18,
       // Its gate high at the default: the first segment rises to 10 V at "Rate 0", 2 V.
       [](double, int j) { return (j + 1) / (std::exp2(2.0 - 8000.0 / 1200.0) * 44100.0); }, 1e-5},
      {"Multistage Env",
       u"Multistage Env",
       {{u"Gate", kIn, kAudio, 0x1, u"1"},
        {u"Overall Level", kIn, kAudio, 0x1, u"10"},
        {u"Signal Out", kOut, kAudio, 0, u"0"},
        {u"Ignore Program Change", kIn, kBool, 0x40000, u"0"}},
       -1,
       2,
       // No envelope editor has published a list: it holds 0.
       [](double, int) { return 0.0; },
       0},
  };
  return uses;
}

TEST(MixModulesProject, EachTypeLoadsInAProjectAndPlays) {
  TempFolder folder;
  for (const Use& use : Uses()) {
    SCOPED_TRACE(use.name);
    // The row's name, not its id, names the bundle: two rows share the id "Pan", and each needs
    // its own folder and messages.log.
    const std::string file = std::string("Uses ") + use.name;
    PlayThroughOptions options;
    options.addition = [&use](PlayThroughParts& p) {
      // The id serves as the module's title too, which is why the expected refusal's path ends in
      // "Pan".
      ModuleRecord& m = p.Add(use.id, use.pins, use.id);
      if (use.audioIn >= 0) p.Wire(*p.thru.plugs[1], *m.plugs[use.audioIn]);
      // `after` leads to the right output, so the left one keeps carrying the plain input for
      // comparison.
      p.Wire(*m.plugs[use.audioOut], *p.after.plugs[0]);
    };
    const auto plugin = BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject(options),
                                      folder.Path(), file + ".so");
    InProcessHost host;
    ASSERT_TRUE(host.load(plugin)) << host.error() << "\n"
                                   << ReadText(folder.Path() / file / "messages.log");
    host.start();
    // A silent module is checked in all three blocks, a playing one only in the first.
    for (int block = 0; block < 3; ++block) {
      AudioBlock audio = host.makeBlock(kFrames);
      for (std::int32_t j = 0; j < kFrames; ++j)
        audio.inputs[0][j] = 0.5f * static_cast<float>(j) / kFrames;
      host.run(audio);
      // Holds for the refused module as well: its failure must not disturb the rest of the
      // project.
      EXPECT_EQ(audio.outputs[0], audio.inputs[0]);
      // Must come before the comparison below, since calling an empty std::function throws.
      if (!use.expected) {
        EXPECT_EQ(audio.outputs[1], std::vector<float>(kFrames, 0.0f));
        continue;
      }
      // `expected` counts frames from the start of playback, and j restarts at 0 in each block, so
      // the envelope's formula fits only block 0.
      if (block > 0) continue;
      for (std::int32_t j = 0; j < kFrames; ++j)
        ASSERT_NEAR(audio.outputs[1][j], use.expected(audio.inputs[0][j], j), use.tolerance)
            << "frame " << j;
    }
    const std::string messages = ReadText(folder.Path() / file / "messages.log");
    // Applies to the refused row too: its log should carry the specific refusal and not this
    // phrase.
    EXPECT_EQ(messages.find("not built"), std::string::npos) << messages;
    EXPECT_NE(messages.find(use.refusal), std::string::npos) << messages;
  }
}

}  // namespace
}  // namespace quillon::test::mix_modules_project
