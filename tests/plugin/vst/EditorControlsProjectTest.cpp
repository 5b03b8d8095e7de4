// The panel editors' documents in projects played through quillon.so: each loads by its class
// name with the module type it belongs to, and the module plays. The envelope editor's default
// envelope reaches its "Multistage Env" through the plug-in: attack to 10 V in 0.1 s, decay to
// the 8 V sustain by 0.4 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plugin/support/PlayThroughTest.h"
#include "tests/support/InProcessHost.h"

namespace quillon::test {
namespace {
namespace editor_controls_project_test {

constexpr std::int32_t kIn = 0, kOut = 1, kEnum = 0, kMidi = 2, kBool = 4, kAudio = 5;
constexpr std::int32_t kFrames = 441;
constexpr double kRate = 44100.0;

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::vector<PinLayout> kMultistagePins = {{u"Gate", kIn, kAudio, 1, u"1"},
                                                {u"Overall Level", kIn, kAudio, 1, u"10"},
                                                {u"Signal Out", kOut, kAudio},
                                                {u"Ignore Program Change", kIn, kBool, 0, u"0"}};
const std::vector<PinLayout> kAnalyserPins = {{u"Signal in", kIn, kAudio, 0, u"0"},
                                              {u"Freq Scale", kIn, kEnum, 1, u"1"}};
const std::vector<PinLayout> kKeyboardPins = {{u"Channel", kIn, kEnum, 0, u"-1"},
                                              {u"MIDI Out", kOut, kMidi}};

// A module of `id` read as `className`, with its panel rectangle.
ModuleRecord& AddControl(PlayThroughParts& p, const std::u16string& id,
                         const std::vector<PinLayout>& pins, const std::string& className) {
  ModuleRecord& m = p.r.Module(p.r.Type(id, 0x1100, pins), id, p.handle++, className);
  p.r.AddChild(p.top, m.record);
  m.classFields = [](ArchiveObject& o) { o.Rect(10, 10, 110, 60); };
  return m;
}

class EditorControlsProjectTest : public PlayThroughTest {
 protected:
  // The host's outputs for `blocks` blocks of a steady 5 V input.
  void Render(const std::string& name, std::int32_t blocks, std::vector<float>& left,
              std::vector<float>& right) {
    InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
    ASSERT_TRUE(host.load(folder_.Path() / (name + ".so")))
        << host.error() << ReadText(folder_ / name / "messages.log");
    host.start();
    for (std::int32_t b = 0; b < blocks; ++b) {
      AudioBlock block = host.makeBlock(kFrames);
      std::fill(block.inputs[0].begin(), block.inputs[0].end(), 0.5f);
      host.run(block);
      left.insert(left.end(), block.outputs[0].begin(), block.outputs[0].end());
      right.insert(right.end(), block.outputs[1].begin(), block.outputs[1].end());
    }
    host.close();
  }
};

TEST_F(EditorControlsProjectTest, TheEnvelopeEditorsDefaultEnvelopePlaysOnItsModule) {
  Bundle(
      [](PlayThroughParts& p) {
        ModuleRecord& env = AddControl(p, u"Multistage Env", kMultistagePins, "Ctl_Env_Edit");
        p.Wire(*p.thru.plugs[1], *env.plugs[0]);
        p.Wire(*env.plugs[2], *p.after.plugs[0]);
      },
      "Envelope");
  std::vector<float> left, right;
  Render("Envelope", 50, left, right);  // 0.5 s
  ASSERT_EQ(right.size(), 50u * kFrames);
  const auto peak = std::max_element(right.begin(), right.end());
  EXPECT_FLOAT_EQ(*peak, 1.0f);
  EXPECT_NEAR(static_cast<double>(peak - right.begin()), 0.1 * kRate, kFrames);
  EXPECT_FLOAT_EQ(right.back(), 0.8f);
  const std::string log = ReadText(folder_ / "Envelope" / "messages.log");
  EXPECT_EQ(log.find("not built"), std::string::npos) << log;
}

TEST_F(EditorControlsProjectTest, TheAnalyserAndBothKeyboardsLoadByTheirClassesAndThePatchPlays) {
  Bundle(
      [](PlayThroughParts& p) {
        ModuleRecord& analyser = AddControl(p, u"Freq Analyser", kAnalyserPins, "Ctl_FreqAn");
        p.Wire(*p.thru.plugs[1], *analyser.plugs[0]);
        AddControl(p, u"KeyBoard", kKeyboardPins, "Ctl_Keyboard2");
        AddControl(p, u"KeyBoard", kKeyboardPins, "Ctl_Keyboard");
      },
      "Displays");
  std::vector<float> left, right;
  Render("Displays", 20, left, right);
  EXPECT_EQ(left, std::vector<float>(left.size(), 0.5f));
  const std::string log = ReadText(folder_ / "Displays" / "messages.log");
  EXPECT_EQ(log.find("not built"), std::string::npos) << log;
  EXPECT_EQ(log.find("damaged"), std::string::npos) << log;
}

}  // namespace editor_controls_project_test
}  // namespace
}  // namespace quillon::test
