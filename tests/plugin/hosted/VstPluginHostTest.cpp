// The host side of a hosted VST 2 plug-in: the refusals of libraries that are no plug-in, the
// answers the plug-in gets (inside its entry call too), the names it gives, program names by
// version and the editor rectangle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosting/vstplugin/VST_HostApp.h"
#include "hosting/vstplugin/VstPluginHost.h"
#include "platform/vst2/Opcodes.h"
#include "tests/plugin/hosted/HostedProbe.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace vst_plugin_host_test {

using namespace quillon::vst2;

// An owner that answers the block size it is given and counts idle requests.
class Owner final : public VST_HostApp {
 public:
  // Counted rather than acted on, so a test can tell that a plug-in's request travelled through
  // the host to its owner.
  void StartIdle() override { ++idleStarts; }
  void StopIdle() override { ++idleStops; }
  void OnPluginEvents(const VstEvents*) override {}
  std::intptr_t SetHostTime(VstTimeInfo*) override { return 0; }
  const VstTimeInfo* GetHostTimeInfo(std::int32_t) override { return nullptr; }
  std::int32_t GetHostSampleRate() override { return 48000; }
  // Read at each call, so a test may set the field at any time after the owner is built; the
  // default of 96 stands unless it does.
  std::int32_t GetHostBlockSize() override { return blockSize; }
  std::int32_t ChooseFile(std::int32_t, const std::u16string&, std::u16string&) override {
    return 0;
  }
  void OnAutomate(std::int32_t, float) override {}
  void OnUpdateDisplay() override {}
  void OnIoChanged() override {}

  std::int32_t blockSize = 96;
  int idleStarts = 0;
  int idleStops = 0;
};

// Load reports failure as true, so EXPECT_TRUE here expects a refusal and ASSERT_FALSE in the
// other tests expects success. Each case must leave the host empty and raise exactly one message
// box, which opens with the reason and closes with the library's path.
TEST(VstPluginHost, LibrariesThatAreNoPluginAreRefusedWithTheirMessage) {
  TempFolder folder;
  const auto notALibrary = folder / "text.dll";
  // Seven bytes of plain text: the file exists but cannot be opened as a library, so it has to
  // give the same message as the missing file in the next case.
  WriteFileBytes(notALibrary, {'n', 'o', 't', ' ', 'E', 'L', 'F'});
  struct Case {
    std::string path;
    std::u16string start;
  };
  // Only the start of each message is listed; its end is built from the path in the loop, and
  // anything in between is left unchecked.
  const std::vector<Case> cases = {
      {notALibrary.string(), u"Can't load VST Plugin("},
      {(folder / "missing.dll").string(), u"Can't load VST Plugin("},
      {ProbePath(2), u"Can't open VST Plugin. (Plugin Entrypoint call failed). ("},
      {ProbePath(3), u"Can't open VST Plugin. (not a vst plugin). ("},
      {ProbePath(4), u"Can't open VST Plugin. (not a vst plugin). ("},
      {ProbePath(5), u"Can't open VST Plugin. (more than 64 inputs or outputs). ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A fresh recorder for each case keeps the count at one per refusal. Declared before the host,
    // it also outlives it.
    ScopedMessageBoxRecorder boxes;
    VstPluginHost host;
    EXPECT_TRUE(host.Load(Wide(c.path)));
    EXPECT_FALSE(host.IsLoaded());
    EXPECT_TRUE(host.Path().empty());
    EXPECT_EQ(host.GetProgramCount(), 1) << "harmless when nothing is loaded";
    // An assertion that stops the test, because the next line reads the first text.
    ASSERT_EQ(boxes->Count(), 1u);
    const std::u16string text = boxes->Texts()[0];
    EXPECT_EQ(text.substr(0, c.start.size()), c.start) << std::string(text.begin(), text.end());
    const std::u16string end = Wide(c.path) + u").";
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
  }
}

// The offline host shares the module's loading rules: the same libraries are refused (more than
// 64 channels too), and a plug-in's exception stops at the host.
TEST(VstPluginHost, TheOfflineHostRefusesTheSameLibrariesAndStopsThePluginsExceptions) {
  // Here load returns true on success, the reverse of VstPluginHost::Load, so false is the
  // refusal.
  for (const int variant : {2, 3, 4, 5}) {
    InProcessHost host;
    EXPECT_FALSE(host.load(ProbePath(variant))) << ProbePath(variant);
    EXPECT_EQ(host.effect(), nullptr);
  }
  InProcessHost host;
  EXPECT_FALSE(host.load(ProbePath(5)));
  EXPECT_THAT(host.error(), ::testing::HasSubstr("more than 64 inputs or outputs"));
  vst2::AEffect throwing{};
  // One callback throws a std::exception type and the other a bare int, so a guard that caught
  // only std::exception would fail the second check. Both wrappers must turn the throw into a zero
  // result.
  throwing.dispatcher = [](vst2::AEffect*, std::int32_t, std::int32_t, std::intptr_t, void*,
                           float) -> std::intptr_t { throw std::runtime_error("plug-in fault"); };
  throwing.getParameter = [](vst2::AEffect*, std::int32_t) -> float { throw 1; };
  EXPECT_EQ(hosting::Vst2Library::Dispatch(&throwing, vst2::effOpen, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(hosting::Vst2Library::GetParameter(&throwing, 0), 0.0f);
}

// Variant 3 is refused as no plug-in, yet its entry function has already run by then and put its
// questions to the host. The answers it noted are therefore readable after the failed Load, whose
// result is ignored while the recorder takes the message box.
TEST(VstPluginHost, ThePluginHearsThisHostFromInsideItsEntryCall) {
  ScopedMessageBoxRecorder boxes;
  hostedprobe::ProbeRecord& probe = ProbeRecordOf(ProbePath(3));
  VstPluginHost host;
  host.Load(Wide(ProbePath(3)));
  EXPECT_EQ(probe.versionInEntry, 2200);
  EXPECT_STREQ(probe.vendorInEntry.data(), "Brightmoor");
}

TEST(VstPluginHost, AnswersThePluginsRequests) {
  Owner owner;
  // Different from the owner's default of 96, so the answer of 333 below can only come from the
  // owner.
  owner.blockSize = 333;
  VstPluginHost host(&owner);
  ASSERT_FALSE(host.Load(Wide(ProbePath(0))));
  AEffect* effect = host.Effect();
  // Calls the host's callback the way a plug-in does, with its own effect pointer as the only clue
  // to which host is meant; index, value and float argument stay zero.
  const auto call = [effect](std::int32_t opcode, void* ptr = nullptr) {
    return VstPluginHost::AudioMasterEntry(effect, opcode, 0, 0, ptr, 0.0f);
  };
  EXPECT_EQ(call(audioMasterVersion), 2200);
  // The tempo is given in ten-thousandths of a beat per minute: 120 x 10000.
  EXPECT_EQ(call(audioMasterTempoAt), 1200000);
  EXPECT_EQ(call(audioMasterGetBlockSize), 333);
  EXPECT_EQ(call(audioMasterGetSampleRate), 48000);
  EXPECT_EQ(call(audioMasterGetLanguage), 1);
  EXPECT_EQ(call(audioMasterWantMidi), 1);
  char text[64];
  // Filled with a non-zero byte so that the comparison succeeds only if the host writes the
  // terminator itself.
  std::memset(text, 'x', sizeof text);
  call(audioMasterGetProductString, text);
  EXPECT_STREQ(text, "Quillon");
  // The answer is a pointer to a narrow string carried in the integer result: the folder of the
  // loaded library, with no trailing separator.
  const auto* directory = reinterpret_cast<const char*>(call(audioMasterGetDirectory));
  EXPECT_EQ(std::string(directory), std::filesystem::path(ProbePath(0)).parent_path().string());
  // The result of 0 equals that of an unanswered request, so the proof lies in the side effects:
  // the host remembers the need and the owner is asked to start idling once.
  EXPECT_EQ(call(audioMasterNeedIdle), 0);
  EXPECT_TRUE(host.NeedsIdle());
  EXPECT_EQ(owner.idleStarts, 1);
  EXPECT_EQ(call(audioMasterCanDo), 0) << "every other request answers 0";
  // Without a host to reach, the version is still answered.
  EXPECT_EQ(VstPluginHost::AudioMasterEntry(nullptr, audioMasterVersion, 0, 0, nullptr, 0), 2200);
}

TEST(VstPluginHost, ParameterNamesAreCutAtTwentyBytesAndAtTheFirstNonAsciiByte) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Nineteen Characters", "Nineteen Characters"},
      {"A Name Of Thirty Characters Xy", "A Name Of Thirty Cha"},
      {"Accnt\xC3\xA9 Name", "Accnt"},
      {"", ""},
  };
  // Nineteen bytes pass whole, thirty are cut to the first twenty, and the two-byte accented
  // letter ends the name at "Accnt", dropping the plain " Name" behind it too.
  for (const auto& [raw, cut] : cases) EXPECT_EQ(CutParameterName(raw), cut) << raw;
  VstPluginHost host;
  ASSERT_FALSE(host.Load(Wide(ProbePath(0))));
  EXPECT_EQ(host.GetParameterName(2), u"A Name Of Thirty Cha");
  // The probe writes a 61-byte display into what the interface calls an 8-byte buffer.
  EXPECT_EQ(host.GetParameterDisplay(1), Wide(std::string(60, 'd') + "1"));
  EXPECT_EQ(host.GetPluginName(), u"Hosted Probe");
}

TEST(VstPluginHost, ProgramNamesComeIndexedFromVersion2AndBySwitchingFromVersion1) {
  for (const int variant : {0, 1}) {
    SCOPED_TRACE(variant);
    hostedprobe::ProbeRecord& probe = ProbeRecordOf(ProbePath(variant));
    // The probe's record can already hold calls from earlier loads, so only the difference from
    // this count is judged.
    const std::int32_t switchesBefore = probe.setProgramCalls;
    VstPluginHost host;
    ASSERT_FALSE(host.Load(Wide(ProbePath(variant))));
    std::vector<std::u16string> expected;
    for (int i = 0; i < hostedprobe::kPrograms; ++i)
      expected.push_back(u"Program " + Wide(std::to_string(i)));
    EXPECT_EQ(host.CachedProgramNames(), expected);
    // Opening restores the current program once; version 1 switches through every program.
    const std::int32_t switches = probe.setProgramCalls - switchesBefore;
    EXPECT_EQ(switches, variant == 0 ? 1 : hostedprobe::kPrograms + 1);
    // Reading the names must not leave another program selected, even for version 1, which had to
    // step through them all.
    EXPECT_EQ(host.GetProgram(), 0);
    host.SetProgram(4);
    // Renames the current program, the 4 selected just above.
    host.RenameProgram(u"Renamed Program Number Four, With A Name Far Longer Than Anyone Types");
    EXPECT_EQ(host.GetProgramName(), u"Renamed Program Number Four, With A Name Far Long")
        << "at most 49 characters reach the plug-in";
    // The host's cached copy keeps all 69 characters although the plug-in received 49, so the two
    // names differ from here on.
    EXPECT_EQ(host.GetCachedProgramName(4).size(), 69u);
    // An index past the last program gives an empty name.
    EXPECT_EQ(host.GetCachedProgramName(99), u"");
  }
}

TEST(VstPluginHost, AnEditorWithoutARectangleIsTwentyByTwenty) {
  VstPluginHost host;
  ASSERT_FALSE(host.Load(Wide(ProbePath(0))));
  const EditorRect rect = host.GetEditorRect();
  EXPECT_EQ(rect.right - rect.left, 20);
  EXPECT_EQ(rect.bottom - rect.top, 20);
  // Unloading by hand lets the same host be queried while empty; the fallback rectangle must be
  // the same as for a loaded plug-in without one.
  host.Unload();
  EXPECT_FALSE(host.IsLoaded());
  EXPECT_EQ(host.GetEditorRect().right, 20) << "harmless when nothing is loaded";
}

}  // namespace vst_plugin_host_test
}  // namespace
}  // namespace quillon::test
