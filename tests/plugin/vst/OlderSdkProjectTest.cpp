// Older-SDK modules of both generations in a whole project through quillon.so: the libraries
// travel embedded in the project, are written into the data folder and registered, and the
// modules play audio and MIDI in the host; a module type the host refuses leaves its module
// silent while the rest plays. The second generation's GUI part draws its face on the editor's
// panel as an owner-drawn control and hears paint and mouse calls, but no keys.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "document/modules/CPlugin.h"
#include "document/structure/CContainer.h"
#include "platform/gfx/PngDump.h"
#include "platform/gui/HeadlessWindow.h"
#include "platform/text/TextCodec.h"
#include "platform/vst2/Opcodes.h"
#include "plugin/editor/qn_vst_editor.h"
#include "registry/ModuleFactory.h"
#include "registry/Module_Info_Plugin.h"
#include "tests/plugin/support/LocalProject.h"
#include "tests/plugin/support/OlderSdkModules.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/plugin/support/UnloadingHost.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace older_sdk_project {

constexpr std::int32_t kFrames = 256;
constexpr std::int32_t kIn = 0, kGain = 1, kOut = 2, kMidiIn = 3, kMidiOut = 4;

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

// The gain's face: 40 x 20, blue inside a white frame (the library's GUI part paints it so), in
// the stored panel rectangle whose corner is (10, 10), below the module's title row when the
// panel's look gives titles a height.
constexpr std::int32_t kFaceWidth = 40, kFaceHeight = 20, kStoredLeft = 10, kStoredTop = 10;
constexpr std::uint32_t kFaceBlue = 0x2040C0, kFaceWhite = 0xFFFFFF;

// The face's top-left corner on the panel: the first white pixel with white to its right and
// below and blue inside; (-1, -1) when the face is not shown.
platform::POINT FaceCorner(const platform::Surface& pixels) {
  const auto at = [&](std::int32_t x, std::int32_t y) { return pixels.Pixel(x, y) & 0xFFFFFF; };
  for (std::int32_t y = 0; y + 1 < pixels.Height(); ++y)
    for (std::int32_t x = 0; x + 1 < pixels.Width(); ++x)
      if (at(x, y) == kFaceWhite && at(x + 1, y) == kFaceWhite && at(x, y + 1) == kFaceWhite &&
          at(x + 1, y + 1) == kFaceBlue)
        return {x, y};
  return {-1, -1};
}

// Pixels of the face that differ from what the module paints, at its corner.
int WrongFacePixels(const platform::Surface& pixels, platform::POINT corner) {
  if (corner.x < 0 || corner.x + kFaceWidth > pixels.Width() ||
      corner.y + kFaceHeight > pixels.Height())
    return kFaceWidth * kFaceHeight;
  int wrong = 0;
  for (std::int32_t y = 0; y < kFaceHeight; ++y)
    for (std::int32_t x = 0; x < kFaceWidth; ++x) {
      const bool edge = x == 0 || y == 0 || x == kFaceWidth - 1 || y == kFaceHeight - 1;
      wrong +=
          (pixels.Pixel(corner.x + x, corner.y + y) & 0xFFFFFF) != (edge ? kFaceWhite : kFaceBlue);
    }
  return wrong;
}

// The face stands at the stored rectangle's left edge, at or below its top.
void ExpectFaceInItsRectangle(platform::POINT corner) {
  EXPECT_EQ(corner.x, kStoredLeft);
  EXPECT_GE(corner.y, kStoredTop);
}

// The GUI calls the gain's library logged ("G<opcode> ..."), read from the copy the project
// loaded.
std::vector<std::string> GuiCalls(CContainer& structure) {
  std::vector<std::string> calls;
  for (CDocOb* child : structure.GetChildren()) {
    auto* document = dynamic_cast<CPlugin2*>(child);
    auto* type = document ? dynamic_cast<Module_Info_Plugin*>(document->GetModuleType()) : nullptr;
    if (!type) continue;
    const std::string path = platform::Utf16ToUtf8(type->LibraryPath());
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library) continue;
    auto log = reinterpret_cast<const char* (*)()>(dlsym(library, "quillonTestLog"));
    std::istringstream in(log ? log() : "");
    for (std::string line; std::getline(in, line);)
      if (line.size() > 1 && line[0] == 'G') calls.push_back(line.substr(0, line.find(' ')));
    dlclose(library);
  }
  return calls;
}

// The editor of the bundled project, on the headless backend: the face is on the panel at its
// rectangle; shown, painted, pressed, dragged and released in that order; a key stays with the
// panel; closing hides it.
TEST_F(OlderSdkProjectTest, TheGuiPartDrawsItsFaceOnTheEditorsPanelAndHearsTheMouse) {
  // The libraries go to the process-wide registry, as the shell registers the ones a bundle
  // carries: a process of its own.
  InFreshProcess([this] {
    for (const char* path : {QUILLON_TEST_OLDER1, QUILLON_TEST_OLDER2}) {
      const std::string name = std::filesystem::path(path).filename().string();
      ModuleFactory::Instance().LoadModuleFile(u"", platform::Utf8ToUtf16(name),
                                               platform::Utf8ToUtf16(path));
    }
    LocalProject local(WritePlayThroughProject(GainsInSeries(false)), folder_.Path());
    ASSERT_TRUE(local.loaded);
    CContainer* structure = local.Top().PanelStructure();
    ASSERT_NE(structure, nullptr);
    const std::size_t before = GuiCalls(*structure).size();
    ASSERT_GT(before, 0u) << "the GUI part was opened at load";

    platform::WindowHandler nobody;
    platform::HeadlessWindow host(nullptr, {0, 0, 200, 120}, nobody);
    qn_vst_editor editor(nullptr, structure, 200, 120);
    ASSERT_TRUE(editor.OpenIn(host));
    auto& window = static_cast<platform::HeadlessWindow&>(*editor.View().Wnd());
    window.Pump();
    const platform::POINT face = FaceCorner(window.Pixels());
    ExpectFaceInItsRectangle(face);
    EXPECT_EQ(WrongFacePixels(window.Pixels(), face), 0);
    const std::uint32_t beside = window.Pixels().Pixel(face.x + kFaceWidth, face.y) & 0xFFFFFF;
    EXPECT_NE(beside, kFaceWhite) << "the panel shows beside the face, not the face";
    EXPECT_EQ(platform::WritePng(window.Pixels(), QUILLON_SCREENSHOT_DIR "/older_sdk_panel.png"),
              "");

    window.Handler().WmLButtonDown(0x1, face.x + 5, face.y + 2);
    window.Handler().WmMouseMove(0x1, face.x + 10, face.y + 4);
    window.Handler().WmLButtonUp(0, face.x + 10, face.y + 4);
    window.Handler().WmKeyDown(65, 1, 0);
    window.Handler().WmKeyUp(65, 1, 0);
    editor.close();
    std::vector<std::string> calls = GuiCalls(*structure);
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(calls, (std::vector<std::string>{"G8", "G2", "G3", "G5", "G4", "G9"}));
  });
}

// The same bundled project through quillon.so in a real X server: the host's window shows the
// face the module paints.
TEST_F(OlderSdkProjectTest, TheFaceShowsInTheHostsX11Window) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  InProcessHost host;
  ASSERT_TRUE(host.load(Bundle(false, "OnScreen"))) << host.error();
  host.start();
  X11TestHost parent(200, 120);
  const std::vector<unsigned long> before = parent.TopLevelWindows();
  ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent.WindowHandle()), 1);
  // The refused module's message comes up over the editor; the user reads it first.
  ASSERT_TRUE(AnswerNewBoxes(parent, before, [&] { host.dispatch(vst2::effEditIdle); }));
  for (int i = 0; i < 3; ++i) host.dispatch(vst2::effEditIdle);
  const platform::Surface screen = parent.Grab(200, 120);
  const platform::POINT face = FaceCorner(screen);
  ExpectFaceInItsRectangle(face);
  EXPECT_EQ(WrongFacePixels(screen, face), 0)
      << platform::WritePng(screen, QUILLON_SCREENSHOT_DIR "/older_sdk_screen.png");
  host.dispatch(vst2::effEditClose);
  EXPECT_EQ(parent.Errors(), 0u);
}

// A host that unloads the bundle after a click on the panel and an answered box on its main
// thread, then quits, ends cleanly; one that loads it again finds neither it nor the module
// libraries still mapped (UnloadHost.cpp).
TEST_F(OlderSdkProjectTest, AHostUnloadsItAfterInputThenQuitsOrLoadsItAfresh) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  const std::filesystem::path bundle = Bundle(true, "Unloaded");
  for (const char* then : {"quit", "again"})
    EXPECT_EQ(UnloadHostEnd(bundle, then), "exit status 0") << then;
}

// The knob's "Level" is a patch parameter of its GUI part's plug that its DSP part reads: the
// plug follows the parameter both ways, across programs, and the DSP part plays what it holds.
// A patch automator gives the project its four programs.
PlayThroughOptions KnobProject() {
  PlayThroughOptions options;
  options.header = [](ArchiveModel& m, ProjectHeader& h) {
    h.embeddedFiles = {
        &MakeEmbeddedFile(m, u"quillon_test_older2.qnp", ReadFile(QUILLON_TEST_OLDER2))};
    h.programCount = 4;
  };
  options.addition = [](PlayThroughParts& p) {
    ModuleRecord& automator =
        p.r.Module(p.r.PatchAutomatorType(), u"Automator", p.handle++, "CUG2");
    p.r.AddChild(p.top, automator.record);
    ModuleRecord& knob = AddOlder(p, u"QN Older2 Knob", 7, u"quillon_test_older2.qnp",
                                  {{u"Level", 1, 6, 0x400 | 0x8000 | 0x100000, u"0.5"},
                                   {u"Signal In", 0, 5, 0, u"0"},
                                   {u"Signal Out", 1, 5}},
                                  true);
    p.r.Decorate(*knob.plugs[0], "Plug_decorator_sdk2").Int32(-1);
    p.Wire(*p.thru.plugs[1], *knob.plugs[1]);
    p.Wire(*knob.plugs[2], *p.after.plugs[0]);
  };
  return options;
}

// The lines of the knob library's log that start with `prefix`, read from the copy the bundle
// loaded; the log is emptied.
std::vector<std::string> KnobLog(const std::filesystem::path& library, const std::string& prefix) {
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return {"not loaded"};
  auto log = reinterpret_cast<const char* (*)()>(dlsym(handle, "quillonTestLog"));
  auto reset = reinterpret_cast<void (*)()>(dlsym(handle, "quillonTestResetLog"));
  std::vector<std::string> lines;
  std::istringstream in(log());
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  reset();
  dlclose(handle);
  return lines;
}

void KnobWrite(const std::filesystem::path& library, float value) {
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  reinterpret_cast<void (*)(float)>(dlsym(handle, "quillonTestKnobWrite"))(value);
  dlclose(handle);
}

TEST_F(OlderSdkProjectTest, AGuiPlugFollowsItsPatchParameterBothWaysAcrossPrograms) {
  InProcessHost host;
  const std::filesystem::path bundle = BundleForTest(
      QUILLON_PLUGIN, WritePlayThroughProject(KnobProject()), folder_.Path(), "Knob.so");
  ASSERT_TRUE(host.load(bundle)) << host.error();
  const std::filesystem::path library = folder_ / "Knob" / "quillon_test_older2.qnp";
  host.start();
  host.dispatch(vst2::effIdle);  // the host's GUI thread: program changes are made there
  std::int32_t level = -1;
  for (std::int32_t i = 0; i < host.effect()->numParams; ++i)
    if (host.parameterName(i) == "Level") level = i;
  ASSERT_GE(level, 0);
  EXPECT_FLOAT_EQ(host.getParameter(level), 0.05f) << "0.5 of 0..10";
  // The GUI-to-DSP queue is serviced about every 10 ms of sound: a few blocks later a change
  // plays.
  auto gainHeard = [&] {
    for (int i = 0; i < 6; ++i) Play(host);
    std::vector<float> input;
    const std::vector<float> right = Play(host, &input);
    return right[100] / input[100];
  };
  EXPECT_FLOAT_EQ(gainHeard(), 0.5f);
  KnobLog(library, "knob");

  // The GUI part's write reaches the host's parameter and the DSP part.
  KnobWrite(library, 0.25f);
  EXPECT_FLOAT_EQ(host.getParameter(level), 0.025f);
  EXPECT_FLOAT_EQ(gainHeard(), 0.25f);
  EXPECT_EQ(KnobLog(library, "knob level"), (std::vector<std::string>{"knob level 0.250000"}));

  // A program change moves the GUI part's value (program 1 still holds the default), and back.
  host.dispatch(vst2::effSetProgram, 0, 1);
  EXPECT_EQ(KnobLog(library, "knob gui"), (std::vector<std::string>{"knob gui 0.500000"}));
  EXPECT_FLOAT_EQ(gainHeard(), 0.5f);
  host.dispatch(vst2::effSetProgram, 0, 0);
  EXPECT_EQ(KnobLog(library, "knob gui"), (std::vector<std::string>{"knob gui 0.250000"}));
  EXPECT_FLOAT_EQ(gainHeard(), 0.25f);

  // Host automation reaches the DSP part and, through the next GUI tick, the GUI part.
  host.setParameter(level, 0.08f);
  EXPECT_FLOAT_EQ(gainHeard(), 0.8f);
  std::vector<std::string> told = KnobLog(library, "knob gui");
  for (int i = 0; i < 50 && told.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    host.dispatch(vst2::effIdle);
    told = KnobLog(library, "knob gui");
  }
  EXPECT_EQ(told, (std::vector<std::string>{"knob gui 0.800000"}));
  EXPECT_FLOAT_EQ(host.getParameter(level), 0.08f);
}

}  // namespace older_sdk_project
}  // namespace
}  // namespace quillon::test
