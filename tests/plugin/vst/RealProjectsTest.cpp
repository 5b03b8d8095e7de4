// Projects as users write them, through quillon.so in the in-process host: modules of built-in
// types whose DSP classes are not written yet, wired between built modules; a stored skin; and
// wires the engine cannot carry. A project loads and its built modules play, or it is refused
// with a reason in the plug-in's message log; nothing crashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/module/ug_base.h"
#include "registry/ModuleFactory.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

namespace quillon::test {
namespace {

constexpr std::int32_t kIn = 0, kOut = 1, kEnum = 0, kText = 1, kMidi = 2, kAudio = 5;
constexpr std::int32_t kFrames = 256;
constexpr const char* kNotBuiltText = "not built into this plug-in yet";

// A built-in type with the pins a project stores for it, and which of them the test wires: an
// audio input fed by "Thru", an audio output feeding "After", a MIDI input fed by the host.
struct UnbuiltType {
  const char16_t* id;
  std::vector<PinLayout> pins;
  int audioIn = -1, audioOut = -1, midiIn = -1;
};

const std::vector<UnbuiltType>& UnbuiltTypes() {
  static const std::vector<UnbuiltType> types = {
      {u"Slider", {{u"Signal Out", kOut, kAudio}}, -1, 0},
      {u"List Entry", {{u"Choice", kOut, kEnum}, {u"Item List", kIn, kText}}},
      {u"Text Entry", {{u"Text", kOut, kText}}},
      {u"Monitor", {{u"Signal In", kIn, kAudio, 0, u"0"}}, 0},
      {u"Pan",
       {{u"Input", kIn, kAudio, 0, u"0"},
        {u"Pan", kIn, kAudio, 0, u"0"},
        {u"Left", kOut, kAudio},
        {u"Right", kOut, kAudio}},
       0,
       3},
      {u"MIDI In", {{u"MIDI Out", kOut, kMidi}}},
      {u"Controllers", {{u"MIDI In", kIn, kMidi}, {u"Signal Out", kOut, kAudio}}, -1, 1, 0},
      {u"KeyBoard", {{u"MIDI Out", kOut, kMidi}}},
      {u"MIDI Monitor", {{u"MIDI In", kIn, kMidi}}, -1, -1, 0},
      {u"Volt Meter", {{u"Signal In", kIn, kAudio, 0, u"0"}}, 0},
      {u"X-Mix",
       {{u"Input A", kIn, kAudio, 0, u"0"},
        {u"Input B", kIn, kAudio, 0, u"0"},
        {u"Mix", kIn, kAudio, 0, u"5"},
        {u"Output", kOut, kAudio}},
       0,
       3},
      {u"Peak Meter", {{u"Signal In", kIn, kAudio, 0, u"0"}}, 0},
      {u"WaveShaper2", {{u"Signal In", kIn, kAudio, 0, u"0"}, {u"Signal Out", kOut, kAudio}}, 0, 1},
      {u"Wave Player", {{u"Left Out", kOut, kAudio}}, -1, 0},
      {u"Wave Recorder",
       {{u"Left In", kIn, kAudio, 0, u"0"}, {u"Right In", kIn, kAudio, 0, u"0"}},
       0},
      {u"Audio In", {{u"Left", kOut, kAudio}}, -1, 0},
      {u"Audio Out", {{u"Left", kIn, kAudio, 0, u"0"}}, 0},
      {u"Plugin", {{u"MIDI In", kIn, kMidi}, {u"Signal Out", kOut, kAudio}}, -1, 1, 0},
      {u"VST Plugin", {{u"MIDI In", kIn, kMidi}, {u"Left Out", kOut, kAudio}}, -1, 1, 0},
      // The wire type has no DSP class at all: a module of it stands for any that makes none.
      {u"Line", {{u"Signal In", kIn, kAudio, 0, u"0"}, {u"Signal Out", kOut, kAudio}}, 0, 1},
  };
  return types;
}

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// This build registers the type (a row of the built-in table) and makes no DSP object for it.
bool IsUnbuilt(const char16_t* id) {
  if (!ModuleFactory::Instance().FindInfo(id)) return false;
  const std::unique_ptr<ug_base> made(ModuleFactory::Instance().CreateDspObject(id));
  return made == nullptr;
}

std::function<void(PlayThroughParts&)> Using(const UnbuiltType& type) {
  return [&type](PlayThroughParts& p) {
    ModuleRecord& m = p.Add(type.id, type.pins, type.id);
    if (type.audioIn >= 0) p.Wire(*p.thru.plugs[1], *m.plugs[type.audioIn]);
    if (type.audioOut >= 0) p.Wire(*m.plugs[type.audioOut], *p.after.plugs[0]);
    if (type.midiIn >= 0) p.Wire(p.midiIn, *m.plugs[type.midiIn]);
    p.Add(type.id, type.pins, u"Second");  // the message still names the type once
  };
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class RealProjectsTest : public testing::Test {
 protected:
  std::filesystem::path Bundle(const PlayThroughOptions& options, const std::string& name) {
    return BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject(options), folder_.Path(),
                         name + ".so");
  }
  // What the plug-in bundled as `name` wrote into its message log.
  std::string Log(const std::string& name) { return ReadText(folder_ / name / "messages.log"); }
  // A block of a 0.5-amplitude ramp through the plug-in; `left` and `right` get the outputs.
  void Play(InProcessHost& host, std::vector<float>& left, std::vector<float>& right,
            std::vector<float>& input) {
    AudioBlock block = host.makeBlock(kFrames);
    for (std::int32_t j = 0; j < kFrames; ++j)
      block.inputs[0][j] = 0.5f * static_cast<float>(j) / kFrames;
    host.run(block);
    input = block.inputs[0];
    left = block.outputs[0];
    right = block.outputs[1];
  }
  TempFolder folder_;
};

// Each not-yet-written type, wired between built modules: the project loads, "Thru" plays the
// input to the left output, "After" is silent on the right where the module stands, and the log
// names the type once, also after a rebuild of the graph.
TEST_F(RealProjectsTest, ModulesOfTypesNotBuiltYetLoadAndTheBuiltModulesPlay) {
  int tried = 0;
  for (const UnbuiltType& type : UnbuiltTypes()) {
    const std::string name = Narrow(type.id);
    SCOPED_TRACE(name);
    if (!IsUnbuilt(type.id)) continue;  // its class is written now
    ++tried;
    const std::string file = "Uses " + name;
    InProcessHost host;
    ASSERT_TRUE(host.load(Bundle({Using(type)}, file))) << host.error() << "\n" << Log(file);
    ASSERT_EQ(host.effect()->numInputs, 1);
    ASSERT_EQ(host.effect()->numOutputs, 2);
    host.start();
    std::vector<float> left, right, input;
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
      if (rebuild) {
        host.suspend();
        host.setSampleRate(48000.0);  // the next resume builds the graph again
        host.resume();
      }
      Play(host, left, right, input);
      EXPECT_EQ(left, input);
      EXPECT_EQ(right, std::vector<float>(kFrames, 0.0f));
    }
    const std::string log = Log(file);
    EXPECT_EQ(Count(log, kNotBuiltText), 1) << log;
    EXPECT_EQ(Count(log, "\"" + name + "\""), 1) << log;
    EXPECT_EQ(log.find("damaged"), std::string::npos) << log;
  }
  EXPECT_GT(tried, 0) << "every type of the table is built now";
}

TEST_F(RealProjectsTest, AProjectWithAStoredSkinLoadsAndPlays) {
  InProcessHost host;
  ASSERT_TRUE(host.load(Bundle({{}, true, u"Skinned"}, "Skinned"))) << host.error() << "\n"
                                                                    << Log("Skinned");
  host.start();
  std::vector<float> left, right, input;
  Play(host, left, right, input);
  EXPECT_EQ(left, input);
}

// The faults that crashed the host before, as projects: a module that makes no DSP object
// feeding an input (the input had no samples), and wires the engine cannot carry, which the
// loader now refuses with its reason in the log (the host gets no plug-in).
TEST_F(RealProjectsTest, WiresTheEngineCannotCarryAreRefusedOrPlaySilence) {
  const auto silent =
      std::find_if(UnbuiltTypes().begin(), UnbuiltTypes().end(),
                   [](const UnbuiltType& t) { return t.audioOut >= 0 && IsUnbuilt(t.id); });
  ASSERT_NE(silent, UnbuiltTypes().end()) << "no type with an audio output is left unbuilt";
  struct Case {
    std::string name;
    std::function<void(PlayThroughParts&)> fault;
    std::string refusal;  // empty: loads, and "After" plays its input's default, 3 V
  };
  const Case cases[] = {
      {"no DSP part feeds an input",
       [&](PlayThroughParts& p) {
         p.r.Decorate(*p.after.plugs[0], "Plug_decorator_default").Wstring(u"3");
         p.Wire(*p.Add(silent->id, silent->pins, u"S").plugs[silent->audioOut], *p.after.plugs[0]);
       },
       ""},
      // The built class lists its output at pin 6: the module has no plug for it.
      {"a stored type lists fewer pins than the built class",
       [](PlayThroughParts& p) {
         p.r.Decorate(*p.after.plugs[0], "Plug_decorator_default").Wstring(u"3");
         p.Wire(*p.Add(u"Slider", {{u"Signal Out", kOut, kAudio}}, u"S").plugs[0],
                *p.after.plugs[0]);
       },
       ""},
      {"a wire stored in the wrong direction",
       [](PlayThroughParts& p) { p.Wire(*p.after.plugs[0], *p.thru.plugs[1]); },
       "the wire from \"After\" pin \"Signal in\" to \"Thru\" pin \"Signal Out\" is not driven by "
       "an output"},
      {"a MIDI boundary plug wired to audio",
       [](PlayThroughParts& p) { p.Wire(p.midiIn, *p.after.plugs[0]); }, "joins two datatypes"},
      {"an output wired to itself",
       [](PlayThroughParts& p) { p.Wire(*p.thru.plugs[1], *p.thru.plugs[1]); },
       "\"Thru\" pin \"Signal Out\" does not lead to an input"},
      {"an output wired to an output",
       [](PlayThroughParts& p) { p.Wire(*p.thru.plugs[1], *p.after.plugs[1]); },
       "to \"After\" pin \"Signal Out\" does not lead to an input"},
      {"boundary plugs that disagree on their datatype",
       [](PlayThroughParts& p) {
         ModuleRecord& inner = p.r.Structure(u"Inner", p.handle++);
         DocumentRecords::Pair(p.r.AddIoPlug(inner, 0, kAudio), p.r.AddIoPlug(p.top, 1, kMidi));
         p.r.AddChild(p.top, inner.record);
       },
       "disagree on direction or datatype"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = "Fault " + std::to_string(n++);
    InProcessHost host;
    const bool loaded = host.load(Bundle({c.fault}, file));
    if (!c.refusal.empty()) {
      EXPECT_FALSE(loaded);
      const std::string log = Log(file);
      EXPECT_NE(log.find("The project inside this plug-in could not be loaded: "),
                std::string::npos)
          << log;
      EXPECT_NE(log.find(c.refusal), std::string::npos) << log;
      EXPECT_EQ(log.find("damaged"), std::string::npos) << log;
      continue;
    }
    ASSERT_TRUE(loaded) << host.error() << "\n" << Log(file);
    host.start();
    std::vector<float> left, right, input;
    Play(host, left, right, input);
    EXPECT_EQ(left, input);
    EXPECT_EQ(right, std::vector<float>(kFrames, 0.3f));
  }
}

// A module of a built type whose stored plugs are not the pins its class reads by position (here
// a plug for a pin the type lacks stands first) makes no DSP object: the project loads and plays,
// the input the module should feed takes its default, and the log names the module and its
// first wrong plug.
TEST_F(RealProjectsTest, AModuleWhosePlugsAreNotItsTypesPinsStaysSilentAndTheLogSaysWhy) {
  const std::string file = "Plugs out of order";
  InProcessHost host;
  const auto damaged = [](PlayThroughParts& p) {
    p.r.Decorate(*p.after.plugs[0], "Plug_decorator_default").Wstring(u"3");
    ModuleRecord& bad = p.Add(u"Rectifier",
                              {{u"Signal in", kIn, kAudio, 0, u"0"},
                               {u"Signal Out", kOut, kAudio},
                               {u"Extra", kIn, kAudio, 0, u"0"}},
                              u"Bad");
    std::rotate(bad.plugs.begin(), bad.plugs.begin() + 2,
                bad.plugs.end());  // Extra, Signal in, Signal Out
    p.Wire(*p.thru.plugs[1], *bad.plugs[1]);
    p.Wire(*bad.plugs[2], *p.after.plugs[0]);
  };
  ASSERT_TRUE(host.load(Bundle({damaged}, file))) << host.error() << "\n" << Log(file);
  host.start();
  std::vector<float> left, right, input;
  Play(host, left, right, input);
  EXPECT_EQ(left, input);
  EXPECT_EQ(right, std::vector<float>(kFrames, 0.3f));
  const std::string log = Log(file);
  EXPECT_NE(log.find("damaged (their plugs are not their type's pins), so they stay silent: "
                     "\"/Main/Play Through/Bad\": "
                     "its plug \"Extra\" is not pin 0 of its type"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("not built into this plug-in yet"), std::string::npos) << log;
}

}  // namespace
}  // namespace quillon::test
