// The plug-in as a host sees it: a bundled test project loaded through the exported entry of a
// library linked as quillon.so is (every library whole), driven by the in-process host.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/text/FourCC.h"
#include "platform/vst2/Opcodes.h"
#include "platform/vst2/Records.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tools/projectwriter/DocumentRecords.h"
#include "tests/support/PatchManagerRecord.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {

using namespace quillon::projectwriter;

namespace {

using namespace vst2;

// Builds the header that most tests here start from. It is returned by value, so a test can change
// flags, version or program count on its own copy without touching the others. The program count
// of 3 matches the three names in SynthSpec, and the four characters of uniqueId are checked later
// as one packed integer.
ProjectHeader SynthHeader() {
  ProjectHeader h;
  h.uniqueId = u"QnTs";
  h.flags = 0x1 | 0x2 | 0x8;  // synth, stereo pin pairs, host time info
  h.programCount = 3;
  h.vendorText = u"Acme Audio";
  h.productText = u"Acme Synth Deluxe";
  return h;
}

// The default structure is shaped so that what the host sees differs from what is declared: names
// too long for the host's buffers, an unused output, a private parameter and an unsorted parameter
// list. Tests check against these exact entries, so a change here moves indices, counts and
// strings further down.
TestStructureSpec SynthSpec() {
  TestStructureSpec s;
  s.title = u"Test Synth With A Name Longer Than Thirty-One";
  // Spare is declared first and marked unused by its second field. The host's channel numbers
  // therefore differ from the plug numbers: Left is plug 1 but channel 0, and Right is plug 2 but
  // channel 1.
  s.outputs = {{u"Spare", false}, {u"Left"}, {u"Right"}};
  // The two flags after the name mean persistent and private. Published order is Attack 0, Cutoff
  // 1, Volume 2: the persistent pair sorted by name, then the rest, with Hidden left out. The
  // defaults are exact binary fractions, so they carry no rounding error into the comparisons.
  s.parameters = {{u"Volume", false, false, 0.5f},
                  {u"Cutoff", true, false, 0.25f},
                  {u"Hidden", true, true, 0.0f},
                  {u"Attack", true, false, 0.125f}};
  s.programNames = {u"Warm Pad", u"A Program Name Longer Than Twenty-Three", u"Bass"};
  return s;
}

class PluginEndToEndTest : public testing::Test {
 protected:
  // Serializes the project, bundles it with the test shell library and returns the path to give to
  // InProcessHost::load. The file goes into this test's folder, so two bundles in one test need
  // different names.
  std::filesystem::path Bundle(const ProjectHeader& h, const TestStructureSpec& s,
                               const std::string& name) {
    return BundleForTest(QUILLON_TEST_SHELL_PLUGIN, WriteTestProject(h, s), folder_.Path(), name);
  }
  // The folder outlives the hosts, because locals of a test body are destroyed before the members
  // of its fixture. A host is thus gone before the folder holding its library is.
  TempFolder folder_;
};

TEST_F(PluginEndToEndTest, HostSeesTheProjectsIdentityPinsProgramsAndParameters) {
  InProcessHost host;
  ASSERT_TRUE(host.load(Bundle(SynthHeader(), SynthSpec(), "Synth.so"))) << host.error();
  const AEffect& e = *host.effect();
  // The first character goes into the highest byte: 'Q' 0x51, 'n' 0x6E, 'T' 0x54 and 's' 0x73 give
  // 0x516E5473. Reversing the order would give hosts a different identity for the same project.
  EXPECT_EQ(e.uniqueID, static_cast<std::int32_t>(('Q' << 24) | ('n' << 16) | ('T' << 8) | 's'));
  EXPECT_EQ(e.numPrograms, 3);
  EXPECT_EQ(e.numParams, 3) << "the private parameter is not published";
  EXPECT_EQ(e.numInputs, 0);
  EXPECT_EQ(e.numOutputs, 2) << "the unused spare plug is not a host channel";
  EXPECT_NE(e.flags & effFlagsIsSynth, 0);
  EXPECT_NE(e.flags & effFlagsCanReplacing, 0);
  EXPECT_NE(e.flags & effFlagsProgramChunks, 0);
  EXPECT_EQ(e.flags & effFlagsCanMono, 0);
  EXPECT_EQ(host.effectName(), "Test Synth With A Name Longer T") << "cut to 31 characters";
  EXPECT_EQ(host.text(effGetVendorString).text, "Acme Audio");
  EXPECT_EQ(host.text(effGetProductString).text, "Acme Synth Deluxe");
  EXPECT_EQ(host.dispatch(effGetVendorVersion), 1);
  EXPECT_EQ(host.dispatch(effGetPlugCategory), kPlugCategSynth);

  // Persistent parameters first, then by name; the host index follows.
  EXPECT_EQ(host.parameterName(0), "Attack");
  EXPECT_EQ(host.parameterName(1), "Cutoff");
  EXPECT_EQ(host.parameterName(2), "Volume");
  // The text comes from the document's value, here Cutoff's default 0.25 written with three
  // decimals. getParameter gives a separate cached value, and later tests rely on the two being
  // able to differ.
  EXPECT_EQ(host.parameterDisplay(1), "0.250");
  EXPECT_FLOAT_EQ(host.getParameter(2), 0.5f);
  // Index 3 is the first one past the three published parameters and -1 lies just below the range,
  // so both ends of the bounds check are covered.
  EXPECT_EQ(host.parameterName(3), "") << "out of range";
  EXPECT_EQ(host.getParameter(-1), 0.0f);
  EXPECT_EQ(host.dispatch(effCanBeAutomated, 0), 1);
  EXPECT_EQ(host.dispatch(effCanBeAutomated, 3), 0);

  EXPECT_EQ(host.text(effGetProgramNameIndexed, 1).text, "A Program Name Longer T") << "cut to 23";
  EXPECT_EQ(host.text(effGetProgramNameIndexed, 3).text, "");
  EXPECT_EQ(host.dispatch(effGetProgramNameIndexed, 7, 0, nullptr), 0) << "null buffer";

  VstPinProperties pin;
  // The record is filled with a nonzero pattern so that a field the plug-in leaves unwritten shows
  // up. Without it, arrangementType could read 0 by luck, and a label without its terminating zero
  // could go unnoticed.
  std::memset(&pin, 0x55, sizeof pin);
  ASSERT_EQ(host.dispatch(effGetOutputProperties, 0, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Left") << "channel 0 is the first used plug";
  EXPECT_STREQ(pin.shortLabel, "Left");
  EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
  EXPECT_EQ(pin.arrangementType, 0);
  ASSERT_EQ(host.dispatch(effGetOutputProperties, 1, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Right");
  EXPECT_EQ(host.dispatch(effGetOutputProperties, 2, 0, &pin), 0) << "no third channel";
  EXPECT_EQ(host.dispatch(effGetInputProperties, 0, 0, &pin), 0);
  EXPECT_EQ(host.dispatch(effGetOutputProperties, 0, 0, nullptr), 0);

  EXPECT_EQ(host.canDo("receiveVstMidiEvent"), 1);
  // canDo has three answers: 1 for yes, -1 for a definite no and 0 for don't know. An unrecognized
  // string has to give 0, not -1.
  EXPECT_EQ(host.canDo("sendVstMidiEvent"), -1);
  EXPECT_EQ(host.canDo("sendVstTimeInfo"), 1);
  EXPECT_EQ(host.canDo("receivevstmidievent"), 0) << "case-sensitive";
  EXPECT_EQ(host.canDo("offline"), 0);
}

TEST_F(PluginEndToEndTest, ParametersProgramsAndChunksFromTheGuiThread) {
  InProcessHost host;
  ASSERT_TRUE(host.load(Bundle(SynthHeader(), SynthSpec(), "Synth.so"))) << host.error();
  host.start();
  // This call comes from the thread that loaded the plug-in, so the document takes the value at
  // once and the display reads 0.750 without an idle call. The same call from another thread has
  // to wait, as the next test shows.
  host.setParameter(1, 0.75f);
  EXPECT_FLOAT_EQ(host.getParameter(1), 0.75f);
  EXPECT_EQ(host.parameterDisplay(1), "0.750");
  EXPECT_TRUE(host.automations().empty()) << "the host's own change is not reported back";
  host.setParameter(7, 0.1f);  // out of range: nothing

  host.dispatch(effSetProgram, 0, 2);
  EXPECT_EQ(host.dispatch(effGetProgram), 2);
  EXPECT_EQ(host.programName(), "Bass");
  // With three programs the valid range is 0 to 2, so 3 is the first value too high. Both bad
  // calls must leave program 2 selected instead of clamping to the nearest end.
  host.dispatch(effSetProgram, 0, 3);  // numPrograms: ignored
  host.dispatch(effSetProgram, 0, -1);
  EXPECT_EQ(host.dispatch(effGetProgram), 2);

  // The bank is taken while Cutoff is 0.75. Moving the parameter to 0.125 before restoring it
  // tells the two copies apart: afterwards the document shows 0.750 from the chunk, while
  // getParameter still returns the cached 0.125.
  const std::vector<std::uint8_t> bank = host.getChunk(ChunkKind::bank);
  ASSERT_FALSE(bank.empty());
  host.setParameter(1, 0.125f);
  EXPECT_EQ(host.setChunk(bank, ChunkKind::bank), 1);
  EXPECT_FLOAT_EQ(host.getParameter(1), 0.125f) << "the host's view is the plug-in's cached value";
  EXPECT_EQ(host.parameterDisplay(1), "0.750") << "the document took the chunk's value";
  // Keeping the first half leaves a chunk that starts correctly and then runs out. The refusal
  // must come before the document is changed, or the display would no longer read 0.750.
  std::vector<std::uint8_t> damaged(bank.begin(),
                                    bank.begin() + static_cast<std::ptrdiff_t>(bank.size() / 2));
  EXPECT_EQ(host.setChunk(damaged, ChunkKind::bank), 0);
  EXPECT_EQ(host.parameterDisplay(1), "0.750") << "a refused chunk changes nothing";
  EXPECT_EQ(host.dispatch(effSetChunk, 0, 16, nullptr), 0) << "null data";

  // Audio is silence until the engine runs.
  AudioBlock block = host.makeBlock(64);
  // The buffer starts full of ones, so the zeros expected below must have been written by the
  // plug-in. A call that left the buffer alone would fail the comparison.
  block.outputs[0].assign(64, 1.0f);
  host.run(block);
  EXPECT_EQ(block.outputs[0], std::vector<float>(64, 0.0f));
  host.close();
}

TEST_F(PluginEndToEndTest, ChangesFromAnotherThreadReachTheDocumentAtTheNextIdleThreadTest) {
  InProcessHost host;
  ASSERT_TRUE(host.load(Bundle(SynthHeader(), SynthSpec(), "Synth.so"))) << host.error();
  // The thread is joined before anything is read, so the calls come from a foreign thread but do
  // not overlap the checks. Two values are sent in a row because the later one, 0.625, must be
  // what both the cache and, after idling, the document end up with.
  std::thread([&] {
    host.setParameter(1, 0.5f);
    host.setParameter(1, 0.625f);
  }).join();
  EXPECT_FLOAT_EQ(host.getParameter(1), 0.625f);
  EXPECT_EQ(host.parameterDisplay(1), "0.250") << "not applied on the host's thread";
  std::thread([&] { host.dispatch(effSetProgram, 0, 1); }).join();
  EXPECT_EQ(host.dispatch(effGetProgram), 1);
  // The GUI timer runs every 24 ms from the host's idle calls.
  for (int i = 0; i < 100 && host.parameterDisplay(1) != "0.625"; ++i) {
    // The loop sleeps first because the timer goes by elapsed time, so idle calls made back to
    // back would not bring it due sooner. A hundred turns of 5 ms give at least 500 ms, about
    // twenty timer periods, before the check fails.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    host.dispatch(effIdle);
  }
  EXPECT_EQ(host.parameterDisplay(1), "0.625");
  // The document switched program too: the preset chunk carries the current program's name.
  const std::vector<std::uint8_t> preset = host.getChunk(ChunkKind::program);
  const std::u16string name = u"A Program Name Longer Than Twenty-Three";
  // The name is searched for as raw UTF-16 bytes: 39 characters make a 78-byte pattern. The chunk
  // must hold the full name, not the 23 characters a host gets to see.
  const auto* units = reinterpret_cast<const std::uint8_t*>(name.data());
  EXPECT_NE(std::search(preset.begin(), preset.end(), units, units + 2 * name.size()),
            preset.end());
  EXPECT_GT(host.calls(audioMasterNeedIdle), 0) << "the plug-in asked for idle calls";
}

TEST_F(PluginEndToEndTest, ProgramCountFollowsThePatchAutomatorAndStaysWithin128) {
  TestStructureSpec design = SynthSpec();
  // The header still says three programs, so the expected count of 1 shows that a missing
  // automator overrides the header's number.
  design.automator = false;
  InProcessHost plain;
  ASSERT_TRUE(plain.load(Bundle(SynthHeader(), design, "Plain.so"))) << plain.error();
  EXPECT_EQ(plain.effect()->numPrograms, 1) << "no patch automator: one program";
  ProjectHeader lying = SynthHeader();
  // A count far beyond the limit must be cut to 128, since the number comes from the project file
  // and is not backed by the three names in the structure.
  lying.programCount = 1000000;
  InProcessHost many;
  ASSERT_TRUE(many.load(Bundle(lying, SynthSpec(), "Many.so"))) << many.error();
  EXPECT_EQ(many.effect()->numPrograms, 128);
}

TEST_F(PluginEndToEndTest, CategoryAndStereoPinsFollowTheChannelCounts) {
  // One row holds the channel counts and header flags of a project and the category and pin flags
  // expected for it. A pinFlags value of 1 is active alone, and 3 is active plus stereo.
  struct Case {
    int inputs, outputs;
    std::int32_t flags, category, pinFlags;
  };
  // The synth flag decides the category in the last row. Without it, two outputs make an effect,
  // and three or four make a surround effect. The stereo pin bit needs both the header's pair flag
  // and an even output count: 2x3 fails on the count, 2x4 on the flag.
  const Case cases[] = {
      {2, 2, 0x2, kPlugCategEffect, 3}, {2, 3, 0x2, kPlugSurroundFx, 1},  // odd count: not stereo
      {0, 4, 0x2, kPlugSurroundFx, 3},  {2, 4, 0x0, kPlugSurroundFx, 1},  // no stereo-pair flag
      {1, 1, 0x1, kPlugCategSynth, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    ProjectHeader h = SynthHeader();
    h.flags = c.flags;
    TestStructureSpec s = SynthSpec();
    // assign replaces the plugs from SynthSpec, including the unused Spare output, so the number
    // of channels the host sees equals the number in the row.
    s.inputs.assign(static_cast<std::size_t>(c.inputs), TestPlug{u"In"});
    s.outputs.assign(static_cast<std::size_t>(c.outputs), TestPlug{u"Out"});
    InProcessHost host;
    // The counter gives each row its own library, Case0.so to Case4.so, so a row does not
    // overwrite the file an earlier one loaded.
    ASSERT_TRUE(host.load(Bundle(h, s, "Case" + std::to_string(n++) + ".so"))) << host.error();
    EXPECT_EQ(host.dispatch(effGetPlugCategory), c.category) << c.inputs << "x" << c.outputs;
    VstPinProperties pin{};
    // The last output is queried because it is the one left without a partner when the count is
    // odd: with three outputs that is index 2.
    ASSERT_EQ(host.dispatch(effGetOutputProperties, c.outputs - 1, 0, &pin), 1);
    EXPECT_EQ(pin.flags, c.pinFlags) << c.inputs << "x" << c.outputs;
  }
}

TEST_F(PluginEndToEndTest, SpeakerArrangements) {
  InProcessHost host;
  TestStructureSpec s = SynthSpec();
  s.inputs = {{u"L"}, {u"R"}};
  ASSERT_TRUE(host.load(Bundle(SynthHeader(), s, "Fx.so"))) << host.error();
  // The plug-in fills in these two pointers: the address of the input pointer travels in the
  // integer argument and that of the output pointer in the data argument. The records they lead to
  // belong to the plug-in, so the test reads them and does not free them.
  VstSpeakerArrangement* in = nullptr;
  VstSpeakerArrangement* out = nullptr;
  ASSERT_EQ(host.dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&in), &out),
            1);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->numChannels, 2);
  EXPECT_EQ(in->type, kSpeakerArrStereo);

  VstSpeakerArrangement mono{};
  mono.numChannels = 1;
  mono.type = kSpeakerArrMono;
  VstSpeakerArrangement stereo{};
  stereo.numChannels = 2;
  stereo.type = kSpeakerArrStereo;
  EXPECT_EQ(
      host.dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&mono), &stereo),
      0)
      << "one input for two, without can-mono";
  // Asking again after the refusal shows that the rejected mono input was not stored: the
  // arrangement must still be stereo.
  ASSERT_EQ(host.dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&in), &out),
            1);
  EXPECT_EQ(in->numChannels, 2);
  EXPECT_EQ(in->type, kSpeakerArrStereo);
  EXPECT_EQ(
      host.dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&stereo), &stereo),
      1);
  EXPECT_EQ(host.dispatch(effSetSpeakerArrangement, 0, 0, &stereo), 0) << "null input";

  // With can-mono the host may offer fewer channels, never more.
  ProjectHeader h = SynthHeader();
  h.canMono = 1;
  InProcessHost lenient;
  ASSERT_TRUE(lenient.load(Bundle(h, s, "Mono.so"))) << lenient.error();
  EXPECT_NE(lenient.effect()->flags & effFlagsCanMono, 0);
  EXPECT_EQ(lenient.dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&mono),
                             &stereo),
            1);
  VstSpeakerArrangement wide{};
  // Eight channels exceed the structure's two inputs, so the call is refused even with can-mono
  // set. The type stays zeroed, as the channel count is what this case is about.
  wide.numChannels = 8;
  EXPECT_EQ(lenient.dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&wide),
                             &stereo),
            0);
}

// Module libraries the project carries are in the data folder before the tree is read; media
// files stay in memory; a second instance in the process writes nothing.
TEST_F(PluginEndToEndTest, EmbeddedLibrariesAreWrittenOncePerProcess) {
  // The header stores the addresses of the embedded files made in this model, so both must stay
  // alive until WriteProject has serialized them.
  ArchiveModel model;
  ProjectHeader header = SynthHeader();
  // The library's stored path has a folder in it, but the file is expected directly in the data
  // folder: libs\Filter.dll becomes Embed/Filter.dll. The data folder takes its name from the
  // plug-in file without the extension.
  header.embeddedFiles = {&MakeEmbeddedFile(model, u"libs\\Filter.dll", {1, 2, 3}),
                          &MakeEmbeddedFile(model, u"Kick.wav", {4})};
  ArchiveModel treeModel;
  const std::vector<std::uint8_t> project =
      WriteProject(header, &MakeTestStructure(treeModel, SynthSpec()));
  const auto library =
      BundleForTest(QUILLON_TEST_SHELL_PLUGIN, project, folder_.Path(), "Embed.so");
  const std::filesystem::path data = folder_ / "Embed";
  InProcessHost first;
  ASSERT_TRUE(first.load(library)) << first.error();
  EXPECT_EQ(std::filesystem::file_size(data / "Filter.dll"), 3u);
  EXPECT_FALSE(std::filesystem::exists(data / "Kick.wav"));
  // Removing the file makes a second write visible: if the second instance installed the project
  // again, Filter.dll would reappear. The first instance stays loaded meanwhile, so both share one
  // process-wide state.
  std::filesystem::remove(data / "Filter.dll");
  InProcessHost second;
  ASSERT_TRUE(second.load(library)) << second.error();
  EXPECT_FALSE(std::filesystem::exists(data / "Filter.dll"))
      << "the project is installed in this process already";
}

TEST_F(PluginEndToEndTest, HostAnsweringVersionZeroGetsNoPlugin) {
  HostOptions options;
  // The plug-in's entry asks the host for its version first, and an answer of 0 means the host
  // does not support the interface. The project itself is good, so the version is the sole reason
  // for the failed load.
  options.version = 0;
  InProcessHost host(options);
  EXPECT_FALSE(host.load(Bundle(SynthHeader(), SynthSpec(), "Synth.so")));
}

TEST_F(PluginEndToEndTest, BadProjectsFailWithTheirMessageAndALaterInstanceStillConstructs) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> project;  // empty: no resource at all
    std::string message;
  };
  ProjectHeader tooNew = SynthHeader();
  // The number shows up in the message with its first digit as the major version: 120961 is 1
  // times 100000 plus 20961, printed as V1.20961.
  tooNew.version = 120961;
  std::vector<std::uint8_t> truncated = WriteTestProject(SynthHeader(), SynthSpec());
  // Nine bytes are cut from the end, so the header is intact and the damage is met only when
  // reading runs out of data.
  truncated.resize(truncated.size() - 9);
  const Case cases[] = {
      {"Plain",
       {},
       "Plain: Can't find plugin resource data. This file carries no project: bundle a project"},
      {"TooNew", WriteTestProject(tooNew, SynthSpec()),
       "Load Cancelled.  File created by a newer version of Quillon (V1.20961)"},
      {"Truncated", truncated,
       "Truncated: The project inside this plug-in is damaged and could not be loaded"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path library = folder_ / (c.name + ".so");
    // A plain copy of the shell stands for a plug-in with no bundled project. Bundling an empty
    // byte list instead would be a different case, a resource that exists but holds nothing.
    if (c.project.empty()) {
      std::filesystem::copy_file(QUILLON_TEST_SHELL_PLUGIN, library);
    } else {
      BundleForTest(QUILLON_TEST_SHELL_PLUGIN, c.project, folder_.Path(), c.name + ".so");
    }
    InProcessHost host;
    // Capture has to start before the load, since the message is written while the plug-in is
    // being constructed. It is ended on each pass because the test library allows one active
    // capture at a time.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(host.load(library)) << c.name;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.message), std::string::npos) << c.name << " said: " << said;
  }
  // This load comes after three failed constructions in the same process. Had one of them kept the
  // lock, the call would hang here instead of returning.
  InProcessHost good;
  EXPECT_TRUE(good.load(Bundle(SynthHeader(), SynthSpec(), "Good.so")))
      << "the construction lock was released";
}

TEST_F(PluginEndToEndTest, TwoInstancesConstructedAtOnceFromTwoThreadsThreadTest) {
  // The library is written once, before either thread starts, so the threads compete over loading
  // and construction and not over creating the file.
  const std::filesystem::path library = Bundle(SynthHeader(), SynthSpec(), "Synth.so");
  InProcessHost first, second;
  // Each thread writes its own element and the test reads them after both joins, so plain bools
  // are enough. The assertions stay on the main thread, where a fatal one can end the test.
  bool loaded[2] = {false, false};
  std::thread a([&] { loaded[0] = first.load(library); });
  std::thread b([&] { loaded[1] = second.load(library); });
  a.join();
  b.join();
  ASSERT_TRUE(loaded[0]) << first.error();
  ASSERT_TRUE(loaded[1]) << second.error();
  EXPECT_EQ(first.effect()->uniqueID, second.effect()->uniqueID);
  EXPECT_NE(first.effect(), second.effect());
  EXPECT_EQ(second.parameterName(0), "Attack");
}

TEST_F(PluginEndToEndTest, QuillonLibraryWithoutAProjectRefusesWithTheWarning) {
  const std::filesystem::path library = folder_ / "quillon.so";
  std::filesystem::copy_file(QUILLON_PLUGIN, library);
  InProcessHost host;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(host.load(library));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("quillon: Can't find plugin resource data. This file carries no project: "
                      "bundle a project into a copy of it (./run bundle PROJECT OUT.so)"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find(".dat"), std::string::npos) << "no file that nothing reads is named";
}

// quillon.so itself, with a project of the document classes: the first enabled structure inside
// the root is the plug-in.
TEST_F(PluginEndToEndTest, QuillonLoadsADocumentProjectAndSkipsADisabledStructure) {
  DocumentRecords r(kCurrentFileVersion);
  auto& root = r.Structure(u"Main", 1);
  auto& disabled = r.Structure(u"Switched Off", 2);
  // The disabled structure is added to the root first, so taking the first child without looking
  // at this flag would give the name Switched Off instead of Real Synth.
  disabled.disabled = 1;
  auto& synth = r.Structure(u"Real Synth", 3);
  r.AddChild(root, disabled.record);
  r.AddChild(root, synth.record);
  ProjectHeader header;
  header.uniqueId = u"QnRl";
  header.vendorText = u"";
  header.productText = u"Real Product";
  const auto library =
      BundleForTest(QUILLON_PLUGIN, r.Write(root, header), folder_.Path(), "Real.so");
  InProcessHost host;
  ASSERT_TRUE(host.load(library)) << host.error();
  EXPECT_EQ(host.effectName(), "Real Synth");
  EXPECT_EQ(host.effect()->uniqueID,
            static_cast<std::int32_t>(('Q' << 24) | ('n' << 16) | ('R' << 8) | 'l'));
  EXPECT_EQ(host.effect()->numPrograms, 1) << "no patch automator";
  EXPECT_EQ(host.effect()->numOutputs, 0);
  EXPECT_EQ(host.text(effGetVendorString).text, "Quillon") << "no vendor text";
  EXPECT_EQ(host.text(effGetProductString).text, "Real Product");
  EXPECT_EQ(host.dispatch(effGetPlugCategory), kPlugCategEffect);
  EXPECT_EQ(host.canDo("receiveVstMidiEvent"), -1);
  // The structure's patch manager names the programs and carries the chunk.
  EXPECT_EQ(host.programName(), "Patch   1") << "program 0: n + 1 right-aligned in three places";
  const std::vector<std::uint8_t> bank = host.getChunk(ChunkKind::bank);
  ASSERT_GE(bank.size(), 4u);
  std::int32_t version = 0;
  // The bytes are copied out because a byte vector gives no promise of alignment for an integer.
  // The size check above keeps the four-byte read inside the chunk.
  std::memcpy(&version, bank.data(), 4);
  EXPECT_EQ(version, 852174);
  EXPECT_EQ(host.setChunk(bank, ChunkKind::bank), 1);
  // Six bytes keep the four-byte version whole and cut the data after it, so the chunk passes for
  // the right kind and must be refused for being incomplete.
  const std::vector<std::uint8_t> cut(bank.begin(), bank.begin() + 6);
  EXPECT_EQ(host.setChunk(cut, ChunkKind::bank), 0) << "a damaged chunk is refused";
  EXPECT_EQ(host.programName(), "Patch   1") << "program 0: n + 1 right-aligned in three places";
  host.start();
  host.close();
}

// A newer-SDK module library the project carries is written into the data folder, and the project
// whose type list holds the library's archived type loads. (The DSP part is made when the engine
// builds its graph: Sdk3LibraryTypeTest covers that through the registry.)
TEST_F(PluginEndToEndTest, QuillonLoadsAProjectWithANewerSdkLibraryType) {
  const std::filesystem::path sdk3 = QUILLON_TEST_SDK3;
  std::ifstream in(sdk3, std::ios::binary);
  std::vector<std::uint8_t> libraryBytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
  DocumentRecords r(kCurrentFileVersion);
  auto& root = r.Structure(u"Main", 1);
  auto& synth = r.Structure(u"Sdk Synth", 2);
  TypeRecord& gain = r.Type(u"Test SDK3 Gain", 0x100, {{u"In", 0, 5}}, {}, "Module_Info3");
  // These are the extra fields of this kind of type record, written in sequence with no names, so
  // their order and types must match what the reader expects. The stored path and the embedded
  // file's path differ in their folders but share the file name Gain.qnm, under which the library
  // lands in the data folder.
  gain.kindFields = [](ArchiveObject& o) {
    o.Int32(0).Int32(0).Wstring(u"C:\\Modules\\Gain.qnm").Bool(false).Bool(true);
  };
  r.AddChild(root, synth.record);
  r.AddChild(synth, r.Module(gain, u"Gain", 3).record);
  ProjectHeader header;
  header.uniqueId = u"QnS3";
  ArchiveModel files;
  header.embeddedFiles = {&MakeEmbeddedFile(files, u"Modules\\Gain.qnm", libraryBytes)};
  const auto library =
      BundleForTest(QUILLON_PLUGIN, r.Write(root, header), folder_.Path(), "Sdk.so");
  InProcessHost host;
  ASSERT_TRUE(host.load(library)) << host.error();
  EXPECT_EQ(host.effectName(), "Sdk Synth");
  // Comparing the size with the bytes read from the original library shows that the embedded copy
  // was written out whole.
  EXPECT_EQ(std::filesystem::file_size(folder_ / "Sdk" / "Gain.qnm"), libraryBytes.size());
  host.start();
  host.close();
}

TEST_F(PluginEndToEndTest, QuillonRefusesAProjectWithoutAnEnabledStructure) {
  DocumentRecords r(kCurrentFileVersion);
  auto& root = r.Structure(u"Main", 1);
  auto& disabled = r.Structure(u"Switched Off", 2);
  disabled.disabled = 1;
  r.AddChild(root, disabled.record);
  const auto library = BundleForTest(QUILLON_PLUGIN, r.Write(root), folder_.Path(), "Empty.so");
  InProcessHost host;
  EXPECT_FALSE(host.load(library));
  InProcessHost later;
  // The first refusal happens during construction, so a second attempt in the same process shows
  // that it left no lock held. The expected result is another refusal, not a hang.
  EXPECT_FALSE(later.load(library)) << "refused again, not stuck";
}

// The host sees the top structure's patch parameters and changes them through the real patch
// manager of quillon.so.
TEST_F(PluginEndToEndTest, QuillonPublishesThePatchParametersOfTheTopStructure) {
  DocumentRecords r(kCurrentFileVersion);
  auto& root = r.Structure(u"Main", 1);
  auto& synth = r.Structure(u"Synth", 2);
  // The record is created in the writer's own model and linked before r.Write serializes the tree.
  // This patch manager is what gives the host its single parameter, Cutoff.
  synth.patchManager = &PatchManagerRecord(r.Model(), synth.record);
  r.AddChild(root, synth.record);
  ProjectHeader header;
  const auto library =
      BundleForTest(QUILLON_PLUGIN, r.Write(root, header), folder_.Path(), "Params.so");
  InProcessHost host;
  ASSERT_TRUE(host.load(library)) << host.error();
  ASSERT_EQ(host.effect()->numParams, 1);
  EXPECT_EQ(host.parameterName(0), "Cutoff");
  // Program 0 holds 0 of 0..100.
  EXPECT_FLOAT_EQ(host.getParameter(0), 0.0f);
  host.setParameter(0, 0.5f);
  EXPECT_FLOAT_EQ(host.getParameter(0), 0.5f);
  // The normalized 0.5 maps to 50 in the range 0 to 100. The test looks for the digits inside the
  // text, so it does not depend on how the rest of the display is formatted.
  EXPECT_NE(host.parameterDisplay(0).find("50"), std::string::npos) << host.parameterDisplay(0);
  EXPECT_TRUE(host.automations().empty()) << "the host's own change is not reported back";

  // The preset is taken at 50 and the parameter then moved to 25, so the restore has something to
  // undo. Here getParameter follows the chunk back to 0.5, whereas in the shell library's bank
  // test the cached value stays as the host last set it.
  const std::vector<std::uint8_t> preset = host.getChunk(ChunkKind::program);
  host.setParameter(0, 0.25f);
  EXPECT_NE(host.parameterDisplay(0).find("25"), std::string::npos) << host.parameterDisplay(0);
  ASSERT_EQ(host.setChunk(preset, ChunkKind::program), 1);
  EXPECT_NE(host.parameterDisplay(0).find("50"), std::string::npos)
      << "the preset chunk brought 50 back";
  EXPECT_FLOAT_EQ(host.getParameter(0), 0.5f) << "and the host was told the value it now has";
}

}  // namespace
}  // namespace quillon::test
