// Older-SDK modules of both generations in a whole project through quillon.so: the libraries
// travel embedded in the project, are written into the data folder and registered, and the
// modules play audio and MIDI in the host; a module type the host refuses leaves its module
// silent while the rest plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace older_sdk_project {

constexpr std::int32_t kFrames = 256;
constexpr std::int32_t kIn = 0, kGain = 1, kOut = 2, kMidiIn = 3, kMidiOut = 4;

std::vector<std::uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pins both gain modules list (the libraries' sources say so).
std::vector<PinLayout> GainPins() {
  return {{u"Signal In", 0, 5, 0, u"0"}, {u"Gain", 0, 6, 0, u"1"},
          {u"Signal Out", 1, 5},         {u"MIDI In", 0, 2},
          {u"MIDI Out", 1, 2},           {u"Label", 0, 1, 0, u"hello"}};
}

// A module of an older-SDK type as a project stores it: the type's record with the library's
// fields, the document class of its generation.
ModuleRecord& AddOlder(PlayThroughParts& p, const std::u16string& id, std::int32_t index,
                       const std::u16string& file, std::vector<PinLayout> pins, bool second) {
  TypeRecord& type = p.r.Type(id, 0x1100, std::move(pins), {}, "Module_Info_Plugin");
  type.kindFields = [index, file, second](ArchiveObject& o) {
    o.Int32(index).Int32(second ? 2 : 1).Int32(0).Wstring(u"C:\\Modules\\" + file);
  };
  ModuleRecord& module = p.r.Module(type, id, p.handle++, second ? "CPlugin2" : "CPlugin");
  if (second) module.classFields = [](ArchiveObject& o) { o.Rect(10, 10, 50, 30); };
  p.r.AddChild(p.top, module.record);
  return module;
}

PlayThroughOptions GainsInSeries(bool withRefusedType) {
  PlayThroughOptions options;
  options.midiOut = true;
  options.header = [](ArchiveModel& m, ProjectHeader& h) {
    h.embeddedFiles = {
        &MakeEmbeddedFile(m, u"quillon_test_older1.qnp", ReadFile(QUILLON_TEST_OLDER1)),
        &MakeEmbeddedFile(m, u"quillon_test_older2.qnp", ReadFile(QUILLON_TEST_OLDER2))};
  };
  options.addition = [withRefusedType](PlayThroughParts& p) {
    ModuleRecord& second =
        AddOlder(p, u"QN Older2 Gain", 0, u"quillon_test_older2.qnp", GainPins(), true);
    ModuleRecord& first =
        AddOlder(p, u"QN Older1 Gain", 0, u"quillon_test_older1.qnp", GainPins(), false);
    p.Store(*second.plugs[kGain], u"2");
    p.Store(*first.plugs[kGain], u"1.5");
    p.Wire(*p.thru.plugs[1], *second.plugs[kIn]);
    p.Wire(*second.plugs[kOut], *first.plugs[kIn]);
    p.Wire(p.midiIn, *second.plugs[kMidiIn]);
    p.Wire(*second.plugs[kMidiOut], *first.plugs[kMidiIn]);
    p.Wire(*first.plugs[kMidiOut], *p.midiOut);
    if (!withRefusedType) {
      p.Wire(*first.plugs[kOut], *p.after.plugs[0]);
      return;
    }
    // Its pin has no datatype the host knows: the module loads and stays silent.
    ModuleRecord& odd = AddOlder(p, u"QN Older2 BadType", 4, u"quillon_test_older2.qnp",
                                 {{u"Odd", 0, 5, 0, u"0"}}, true);
    p.Wire(*first.plugs[kOut], *odd.plugs[0]);
  };
  return options;
}

class OlderSdkProjectTest : public testing::Test {
 protected:
  std::filesystem::path Bundle(bool withRefusedType, const std::string& name) {
    return BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject(GainsInSeries(withRefusedType)),
                         folder_.Path(), name + ".so");
  }
  // A block of a ramp with a note at frame 20; the right output.
  std::vector<float> Play(InProcessHost& host, std::vector<float>* input = nullptr) {
    AudioBlock block = host.makeBlock(kFrames);
    for (std::int32_t j = 0; j < kFrames; ++j)
      block.inputs[0][j] = 0.25f * static_cast<float>(j) / kFrames;
    const std::vector<MidiEvent> note = {{20, {0x90, 60, 100}}};
    host.run(block, note);
    EXPECT_EQ(block.outputs[0], block.inputs[0]) << "the left output plays the input";
    if (input) *input = block.inputs[0];
    return block.outputs[1];
  }
  TempFolder folder_;
};

TEST_F(OlderSdkProjectTest, BothGenerationsPlayAudioAndMidiInTheHost) {
  InProcessHost host;
  ASSERT_TRUE(host.load(Bundle(false, "Gains"))) << host.error();
  host.start();
  for (int block = 0; block < 3; ++block) {
    host.clearRecords();
    std::vector<float> input;
    const std::vector<float> right = Play(host, &input);
    for (std::int32_t j = 0; j < kFrames; ++j) ASSERT_FLOAT_EQ(right[j], 3.0f * input[j]) << j;
    EXPECT_EQ(host.midiFromPlugin(), (std::vector<MidiEvent>{{20, {0x90, 60, 100}}})) << block;
  }
  // The host's state of the project, saved and loaded into another instance, plays the same.
  const std::vector<std::uint8_t> chunk = host.getChunk(ChunkKind::bank);
  InProcessHost restored;
  ASSERT_TRUE(restored.load(Bundle(false, "Gains"))) << restored.error();
  restored.setChunk(chunk, ChunkKind::bank);
  restored.start();
  std::vector<float> input;
  const std::vector<float> right = Play(restored, &input);
  EXPECT_FLOAT_EQ(right[100], 3.0f * input[100]);
}

TEST_F(OlderSdkProjectTest, ARefusedModuleTypeLeavesItsModuleSilent) {
  InProcessHost host;
  ASSERT_TRUE(host.load(Bundle(true, "Refused"))) << host.error();
  host.start();
  const std::vector<float> right = Play(host);
  EXPECT_EQ(right, std::vector<float>(kFrames, 0.0f));
  EXPECT_EQ(host.midiFromPlugin(), (std::vector<MidiEvent>{{20, {0x90, 60, 100}}}));
  std::ifstream log(folder_ / "Refused" / "messages.log");
  const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("its pin 0 has the unknown datatype 77"), std::string::npos) << text;
}

}  // namespace older_sdk_project
}  // namespace
}  // namespace quillon::test
