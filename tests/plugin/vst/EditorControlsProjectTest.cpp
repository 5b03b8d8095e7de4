// The panel editors' documents in projects played through quillon.so: each loads by its class
// name with the module type it belongs to, and the module plays. The envelope editor's default
// envelope reaches its "Multistage Env" through the plug-in: attack to 10 V in 0.1 s, decay to
// the 8 V sustain by 0.4 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plugin/support/PlayThroughTest.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TextFiles.h"

namespace quillon::test {
namespace {
namespace editor_controls_project_test {

constexpr std::int32_t kIn = 0, kOut = 1, kEnum = 0, kMidi = 2, kBool = 4, kAudio = 5;
constexpr std::int32_t kFrames = 441;
constexpr double kRate = 44100.0;

const std::vector<PinLayout> kMultistagePins = {{u"Gate", kIn, kAudio, 1, u"1"},
                                                {u"Overall Level", kIn, kAudio, 1, u"10"},
                                                {u"Signal Out", kOut, kAudio},
                                                {u"Ignore Program Change", kIn, kBool, 0, u"0"}};
const std::vector<PinLayout> kAnalyserPins = {{u"Signal in", kIn, kAudio, 0, u"0"},
                                              {u"Freq Scale", kIn, kEnum, 1, u"1"}};
const std::vector<PinLayout> kKeyboardPins = {{u"Channel", kIn, kEnum, 0, u"-1"},
                                              {u"MIDI Out", kOut, kMidi}};

constexpr std::int32_t kText = 1;
constexpr std::uint32_t kShapeFlags = 0x8000 | 0x400 | 0x100;  // parameter, GUI, private
std::vector<PinLayout> ShaperPins(const std::u16string& shape) {
  return {{u"Signal In", kIn, kAudio, 1, u"0"},
          {u"Signal Out", kOut, kAudio},
          {u"Ignore Program Change", kIn, kBool, 0x40100, u"0"},
          {u"shape", kOut, kText, kShapeFlags, shape}};
}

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

// The envelope's text as the project stores it: the module's text parameter (persistence id 1,
// parameter id 0) in the top structure's patch memory, persistent, one text for each program.
ArchiveObject& EnvelopeShapeParameter(ArchiveModel& model, const ArchiveObject* envelope,
                                      const std::u16string& shape) {
  constexpr std::int32_t kTextParameter = 1, kHandle = 95, kPatches = 128;
  ArchiveObject& o = model.Make("CPatchManager");
  o.Int32(0).Int32(-1).Int32(0);  // program 0, every MIDI channel, no program names
  o.Int32(kTextParameter).Int32(kHandle).Null().Wstring(u"Envelope").Bool(false).Int32(-1);
  o.Wstring(u"").Bool(false).Byte(0).Int32(-1).Int32(-1).Bool(true).Wstring(u"").Int32(kHandle);
  o.Ref(envelope).Int32(0).Bool(false).Bool(false).Int32(1).Int32(kPatches);
  std::vector<std::uint8_t> bytes;
  for (const char16_t c : shape)
    bytes.insert(bytes.end(), {std::uint8_t(c & 0xFF), std::uint8_t(c >> 8)});
  for (std::int32_t patch = 0; patch < kPatches; ++patch)
    o.Int32(static_cast<std::int32_t>(bytes.size())).Bytes(bytes);
  o.Wstring(u"");  // the file extension
  o.Int32(-1);
  return o;
}

class StoredEnvelope : public EditorControlsProjectTest {
 protected:
  void BundleShape(const std::u16string& shape, const std::string& name) {
    Bundle(
        [shape](PlayThroughParts& p) {
          ModuleRecord& env = AddControl(p, u"Multistage Env", kMultistagePins, "Ctl_Env_Edit");
          p.Wire(*p.thru.plugs[1], *env.plugs[0]);
          p.Wire(*env.plugs[2], *p.after.plugs[0]);
          p.top.patchManager = &EnvelopeShapeParameter(p.r.Model(), env.record, shape);
        },
        name);
  }
};

// The project's own shape plays with the editor never opened: 2 V reached 10 ms after the gate
// rises, held there (not the default's 10 V at 0.1 s and 8 V sustain). The host's chunk carries
// it: a project storing another shape plays this one once the chunk is loaded.
TEST_F(StoredEnvelope, AProjectsShapePlaysWithTheEditorClosedAndTravelsInTheChunk) {
  BundleShape(u"(0.01,0.2)S(0.02,0.2)(1.0,0.0)", "Stored");
  std::vector<float> left, right;
  Render("Stored", 50, left, right);
  ASSERT_EQ(right.size(), 50u * kFrames);
  const auto peak = std::max_element(right.begin(), right.end());
  EXPECT_FLOAT_EQ(*peak, 0.2f);
  EXPECT_NEAR(static_cast<double>(peak - right.begin()), 0.01 * kRate, kFrames);
  EXPECT_FLOAT_EQ(right.back(), 0.2f);

  std::vector<std::uint8_t> chunk;
  {
    InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
    ASSERT_TRUE(host.load(folder_.Path() / "Stored.so")) << host.error();
    host.start();
    chunk = host.getChunk(ChunkKind::bank);
  }
  ASSERT_FALSE(chunk.empty());
  BundleShape(u"(0.2,0.5)S(0.3,0.5)(1.0,0.0)", "Other");
  InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
  ASSERT_TRUE(host.load(folder_.Path() / "Other.so")) << host.error();
  host.start();
  EXPECT_NE(host.setChunk(chunk, ChunkKind::bank), 0);
  std::vector<float> reloaded;
  for (std::int32_t b = 0; b < 20; ++b) {
    AudioBlock block = host.makeBlock(kFrames);
    std::fill(block.inputs[0].begin(), block.inputs[0].end(), 0.5f);
    host.run(block);
    reloaded.insert(reloaded.end(), block.outputs[1].begin(), block.outputs[1].end());
  }
  EXPECT_FLOAT_EQ(reloaded.back(), 0.2f);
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

TEST_F(EditorControlsProjectTest, BothWaveShapeEditorsLoadAndTheirShapersPlayTheirCurves) {
  // 5 V in: the straight line gives 5 V, then 5 sin(x / pi) gives 5 sin(5 / pi) V.
  Bundle(
      [](PlayThroughParts& p) {
        ModuleRecord& points = AddControl(
            p, u"WaveShaper",
            ShaperPins(u"(-5.0,-5.0)(-4.0,-4.0)(-3.0,-3.0)(-2.0,-2.0)(-1.0,-1.0)(0.0,0.0)(1.0,1.0)"
                       u"(2.0,2.0)(3.0,3.0)(4.0,4.0)(5.0,5.0)"),
            "Ctl_WaveShape");
        ModuleRecord& formula =
            AddControl(p, u"WaveShaper2", ShaperPins(u"5 * sin(x/PI)"), "Ctl_WaveShape2");
        p.Wire(*p.thru.plugs[1], *points.plugs[0]);
        p.Wire(*points.plugs[1], *formula.plugs[0]);
        p.Wire(*formula.plugs[1], *p.after.plugs[0]);
      },
      "Shapers");
  std::vector<float> left, right;
  Render("Shapers", 10, left, right);
  const std::string log = ReadText(folder_ / "Shapers" / "messages.log");
  EXPECT_EQ(log.find("not built"), std::string::npos) << log;
  EXPECT_EQ(log.find("damaged"), std::string::npos) << log;
  ASSERT_FALSE(left.empty());
  EXPECT_NEAR(right.back(), 0.5f * std::sin(5.0f / 3.14159265f), 1e-3f);
}

}  // namespace editor_controls_project_test
}  // namespace
}  // namespace quillon::test
