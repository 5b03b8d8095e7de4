// Newer-SDK module libraries carried by whole projects through quillon.so: a gain and a gate module
// written on the module-side base classes play sample-accurately, sleep while their inputs rest,
// are cloned per voice and release every object when the project closes; libraries that answer
// badly leave the project playing with their module silent and say why in the message log.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/module/PinList.h"
#include "engine/module/ug_base.h"
#include "platform/files/ModulePath.h"
#include "platform/gfx/PngDump.h"
#include "platform/gui/HeadlessWindow.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/vst2/Opcodes.h"
#include "plugin/editor/qn_vst_editor.h"
#include "plugin/project/ContainerProject.h"
#include "plugin/project/HostStructure.h"
#include "plugin/services/Services.h"
#include "plugin/vst/QnVst.h"
#include "registry/ModuleFactory.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/plugin/support/UnloadingHost.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"
#include "tools/offline/OfflineRender.h"
#include "tests/support/TextFiles.h"

namespace quillon::test {
namespace {
namespace sdk3_modules_project {

namespace fs = std::filesystem;

constexpr std::int32_t kFrames = 256;
constexpr std::int32_t kIn = 0, kOut = 1, kMidi = 2, kAudio = 5;
constexpr char16_t kModulesFile[] = u"Modules\\SdkModules.qnm";
constexpr char16_t kRawFile[] = u"Modules\\RawModules.qnm";

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::vector<PinLayout> kGatePins = {{u"MIDI In", kIn, kMidi}, {u"Gate", kOut, kAudio}};
const std::vector<PinLayout> kGainPins = {
    {u"In", kIn, kAudio}, {u"Gain", kIn, kAudio}, {u"Out", kOut, kAudio}};

// A module of a library type the project carries in `file`.
ModuleRecord& AddLibraryModule(PlayThroughParts& p, const std::u16string& id,
                               std::vector<PinLayout> pins, const std::u16string& file) {
  TypeRecord& type = p.r.Type(id, 0x100, std::move(pins), {}, "Module_Info3");
  type.kindFields = [file](ArchiveObject& o) {
    o.Int32(0).Int32(0).Wstring(file).Bool(false).Bool(true);
  };
  ModuleRecord& module = p.r.Module(type, id, p.handle++);
  p.r.AddChild(p.top, module.record);
  return module;
}

// The pin of a built-in type by name, with the pins a project stores for it.
struct BuiltIn {
  std::vector<PinLayout> pins;
  std::int32_t Index(const std::u16string& name) const {
    for (std::size_t i = 0; i < pins.size(); ++i)
      if (pins[i].name == name) return static_cast<std::int32_t>(i);
    ADD_FAILURE() << "no pin " << fs::path(name);
    return 0;
  }
};

BuiltIn StoredPins(const char16_t* id) {
  const std::unique_ptr<ug_base> made(ModuleFactory::Instance().CreateDspObject(id));
  BuiltIn b;
  if (!made) return b;
  PinList listed;
  made->ListInterface(listed);
  for (const PinDescription& d : listed.Pins())
    b.pins.push_back({d.NameRef(), d.GetDirection(), d.GetDatatype(), 0, d.DefaultRef()});
  return b;
}

// The project carries both test libraries.
void EmbedLibraries(ArchiveModel& files, ProjectHeader& header) {
  static const std::vector<std::uint8_t> modules = ReadBytes(QUILLON_TEST_SDK3_MODULES);
  static const std::vector<std::uint8_t> raw = ReadBytes(QUILLON_TEST_SDK3);
  header.embeddedFiles = {&MakeEmbeddedFile(files, kModulesFile, modules),
                          &MakeEmbeddedFile(files, kRawFile, raw)};
}

constexpr std::int32_t kGuiFloat = 6;
constexpr std::uint32_t kGuiPin = 0x400;
constexpr std::int32_t kGraphicsHwnd = 1, kGraphicsComposited = 2;
constexpr std::uint32_t kBackColour = 0x202020, kBarColour = 0x00C040;

// A gain of the test library with its GUI half (drawn as `graphics` says), shown on the panel; its
// gain stored at 7.5 V, so its GUI half hears a level of 0.75 once the engine runs.
ModuleRecord& AddGainWithGui(PlayThroughParts& p, const std::u16string& id, std::int32_t graphics) {
  TypeRecord& type = p.r.Type(
      id, 0x180, kGainPins,
      {{u"Level", kOut, kGuiFloat, kGuiPin}, {u"Scale", kIn, kGuiFloat, kGuiPin}}, "Module_Info3");
  type.kindFields = [graphics](ArchiveObject& o) {
    o.Int32(0).Int32(graphics).Wstring(kModulesFile).Bool(true).Bool(true);
  };
  ModuleRecord& module = p.r.Module(type, id, p.handle++, "CUG2");
  p.r.AddChild(p.top, module.record);
  p.Store(*module.plugs[3], u"7.5");  // after the two GUI plugs: In, Gain, Out
  return module;
}

// Gains whose GUI halves draw on the panel (`graphics`), and two whose GUI halves the panel hosts
// cannot take (the graphics-host kind's, and a factory answering success with nothing).
PlayThroughOptions GuiProject(std::int32_t graphics) {
  PlayThroughOptions options;
  options.addition = [graphics](PlayThroughParts& p) {
    AddGainWithGui(p, graphics == kGraphicsHwnd ? u"Test SDK3 Gain Window" : u"Test SDK3 Gain",
                   graphics);
    AddGainWithGui(p, u"Test SDK3 Gain VstGui", kGraphicsComposited);
    AddGainWithGui(p, u"Test SDK3 Gain NullGui", kGraphicsComposited);
  };
  options.header = EmbedLibraries;
  return options;
}

// The share of the gain's pixels that show its bar, and how many pixels it has.
struct Drawn {
  std::int64_t bar = 0, back = 0;
  double Level() const { return bar + back > 0 ? double(bar) / double(bar + back) : -1.0; }
};
Drawn CountDrawn(const platform::Surface& pixels) {
  Drawn d;
  for (std::int32_t y = 0; y < pixels.Height(); ++y)
    for (std::int32_t x = 0; x < pixels.Width(); ++x) {
      const std::uint32_t c = pixels.Pixel(x, y) & 0xFFFFFF;
      d.bar += c == kBarColour;
      d.back += c == kBackColour;
    }
  return d;
}

// The host's MIDI into the gate, the gate to the right output.
PlayThroughOptions GateProject() {
  PlayThroughOptions options;
  options.addition = [](PlayThroughParts& p) {
    ModuleRecord& gate = AddLibraryModule(p, u"Test SDK3 Gate", kGatePins, kModulesFile);
    p.Wire(p.midiIn, *gate.plugs[0]);
    p.Wire(*gate.plugs[1], *p.after.plugs[0]);
  };
  options.header = EmbedLibraries;
  return options;
}

// "Midi to CV" gives each voice its gate (10 V, 1.0); per voice the gain squares it, so every held
// note adds 1.0 to the right output.
PlayThroughOptions VoicesProject() {
  PlayThroughOptions options;
  options.addition = [](PlayThroughParts& p) {
    const BuiltIn midiToCv = StoredPins(u"Midi to CV");
    ModuleRecord& voices = p.Add(u"Midi to CV", midiToCv.pins, u"Voices");
    ModuleRecord& gain = AddLibraryModule(p, u"Test SDK3 Gain", kGainPins, kModulesFile);
    p.Wire(p.midiIn, *voices.plugs[static_cast<std::size_t>(midiToCv.Index(u"MIDI In"))]);
    PlugRecord& gate = *voices.plugs[static_cast<std::size_t>(midiToCv.Index(u"Gate"))];
    p.Wire(gate, *gain.plugs[0]);
    p.Wire(gate, *gain.plugs[1]);
    p.Wire(*gain.plugs[2], *p.after.plugs[0]);
  };
  options.header = EmbedLibraries;
  return options;
}

class Sdk3ModulesProjectTest : public testing::Test {
 protected:
  fs::path Bundle(const PlayThroughOptions& options, const std::string& name) {
    name_ = name;
    return BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject(options), folder_.Path(),
                         name + ".so");
  }
  bool Start(InProcessHost& host, const PlayThroughOptions& options, const std::string& name) {
    if (!host.load(Bundle(options, name))) {
      ADD_FAILURE() << host.error();
      return false;
    }
    host.start();
    return true;
  }
  fs::path DataFolder() const { return folder_ / name_; }
  // The copy of a library that quillon.so wrote and loaded (the same loaded image).
  platform::DynamicLibrary Loaded(const char* file) {
    platform::DynamicLibrary library;
    EXPECT_TRUE(library.Load(DataFolder() / file)) << library.ErrorText();
    return library;
  }
  std::vector<float> Right(InProcessHost& host, const std::vector<MidiEvent>& events = {}) {
    AudioBlock block = host.makeBlock(kFrames);
    host.run(block, events);
    return block.outputs[1];
  }
  std::string Log() const { return ReadText(DataFolder() / "messages.log"); }
  // The host's idle calls until `done` holds; false after 10 s.
  template <class Done>
  static bool IdleUntil(InProcessHost& host, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      host.dispatch(vst2::effIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // The host's idle calls for a while: the GUI timer (every 24 ms) reads the DSP's messages.
  static void PumpIdle(InProcessHost& host) {
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      host.dispatch(vst2::effIdle);
    }
  }

  TempFolder folder_;
  std::string name_;
};

std::int64_t ProcessCalls(platform::DynamicLibrary& library) {
  return library.SymbolAs<std::int64_t (*)()>("TestSdk3ModulesProcessCalls")();
}

std::int32_t LiveObjects(platform::DynamicLibrary& library) {
  return library.SymbolAs<std::int32_t (*)()>("TestSdk3ModulesLiveObjects")();
}

std::int32_t AnswersHeard(platform::DynamicLibrary& library) {
  return library.SymbolAs<std::int32_t (*)()>("TestSdk3ModulesAnswersHeard")();
}

bool WindowClassRegistered(platform::DynamicLibrary& library) {
  return library.SymbolAs<bool (*)()>("TestSdk3ModulesWindowClassRegistered")();
}

TEST_F(Sdk3ModulesProjectTest, TheGateFollowsNotesToTheSampleAndSleepsBetweenThem) {
  InProcessHost host;
  ASSERT_TRUE(Start(host, GateProject(), "Gate"));
  platform::DynamicLibrary modules = Loaded("SdkModules.qnm");
  for (int b = 0; b < 4; ++b) Right(host);
  const std::int64_t resting = ProcessCalls(modules);
  for (int b = 0; b < 4; ++b) Right(host);
  EXPECT_EQ(ProcessCalls(modules), resting) << "asleep without notes";

  const std::vector<float> played = Right(
      host,
      {{10, {0x90, 60, 100}}, {40, {0x90, 64, 100}}, {70, {0x80, 60, 0}}, {200, {0x90, 64, 0}}});
  EXPECT_GT(ProcessCalls(modules), resting) << "woken by the notes";
  for (std::int32_t j = 0; j < kFrames; ++j)
    ASSERT_EQ(played[j], j >= 10 && j < 200 ? 0.5f : 0.0f) << j;
  for (int b = 0; b < 4; ++b) Right(host);
  const std::int64_t after = ProcessCalls(modules);
  for (int b = 0; b < 4; ++b) ASSERT_EQ(Right(host), std::vector<float>(kFrames, 0.0f));
  EXPECT_EQ(ProcessCalls(modules), after) << "asleep again";
}

TEST_F(Sdk3ModulesProjectTest, TheGainIsClonedPerVoiceAndEveryObjectGoesWhenTheProjectCloses) {
  InProcessHost host;
  ASSERT_TRUE(Start(host, VoicesProject(), "Voices"));
  platform::DynamicLibrary modules = Loaded("SdkModules.qnm");
  const std::int32_t clones = LiveObjects(modules);
  EXPECT_GT(clones, 1) << "one part per voice";
  Right(host);
  const std::vector<float> chord =
      Right(host, {{0, {0x90, 60, 100}}, {0, {0x90, 64, 100}}, {0, {0x90, 67, 100}}});
  EXPECT_EQ(chord.back(), 3.0f) << "three voices";
  Right(host, {{0, {0x80, 60, 0}}, {0, {0x80, 64, 0}}, {0, {0x80, 67, 0}}});
  for (int b = 0; b < 40; ++b) Right(host);
  const std::int64_t resting = ProcessCalls(modules);
  for (int b = 0; b < 4; ++b) ASSERT_EQ(Right(host), std::vector<float>(kFrames, 0.0f));
  EXPECT_EQ(ProcessCalls(modules), resting) << "every voice's gain asleep";
  host.close();
  EXPECT_EQ(LiveObjects(modules), 0) << "every reference released";
}

TEST_F(Sdk3ModulesProjectTest, TheOfflineHostRendersTheVoicesOfALibraryModule) {
  tools::RenderOptions options;
  options.plugin = Bundle(VoicesProject(), "Rendered");
  options.seconds = 0.5;
  // Two notes from 0.1 s, one of them until 0.3 s.
  options.midi = tools::NotesToMessages(
      {{.start = 0.1, .length = 0.2, .note = 60}, {.start = 0.1, .length = 0.1, .note = 67}},
      options.sampleRate);
  std::string error;
  const std::optional<tools::WavData> wav = tools::Render(options, error);
  ASSERT_TRUE(wav) << error;
  const auto at = [&](double seconds) {
    return wav->samples[static_cast<std::size_t>(seconds * options.sampleRate) * 2 + 1];
  };
  EXPECT_EQ(at(0.05), 0.0f);
  EXPECT_EQ(at(0.15), 2.0f);
  EXPECT_EQ(at(0.25), 1.0f);
  EXPECT_EQ(at(0.4), 0.0f);
}

// Libraries that answer badly: the project loads and plays, the module is silent, the log says so.
TEST_F(Sdk3ModulesProjectTest, BadLibraryAnswersLeaveTheModuleSilentAndTheProjectPlaying) {
  struct Case {
    std::u16string id;
    std::u16string file;
    std::vector<PinLayout> pins;
    std::string logged;
  };
  const std::vector<PinLayout> misdescribed = {
      {u"In", kIn, kAudio}, {u"Gain", kIn, 6}, {u"Out", kOut, kAudio}};  // Gain as a float
  const Case cases[] = {
      {u"Test SDK3 Null", kRawFile, kGainPins, "Fail to instansiate module audio class"},
      {u"Test SDK3 Throws", kRawFile, kGainPins, "Fail to instansiate module audio class"},
      {u"Test SDK3 Unknown", kRawFile, kGainPins, "Fail to instansiate module audio class"},
      {u"Test SDK3 Gain", kModulesFile, misdescribed, "refused to open"},
  };
  int n = 0;
  for (const Case& c : cases) {
    PlayThroughOptions options;
    options.addition = [&c](PlayThroughParts& p) {
      ModuleRecord& m = AddLibraryModule(p, c.id, c.pins, c.file);
      p.Wire(*m.plugs[2], *p.after.plugs[0]);
    };
    options.header = EmbedLibraries;
    InProcessHost host;
    ASSERT_TRUE(Start(host, options, "Bad" + std::to_string(n++))) << fs::path(c.id);
    for (int b = 0; b < 3; ++b)
      ASSERT_EQ(Right(host, {{0, {0x90, 60, 100}}}), std::vector<float>(kFrames, 0.0f))
          << fs::path(c.id);
    EXPECT_NE(Log().find(c.logged), std::string::npos) << fs::path(c.id) << "\n" << Log();
  }
}

TEST_F(Sdk3ModulesProjectTest, UnknownInterfacesAndMessagesOfAnySizeAreRefused) {
  PlayThroughOptions options;
  options.addition = [](PlayThroughParts& p) {
    AddLibraryModule(p, u"Test SDK3 Curious", {{u"Out", kOut, kAudio}}, kRawFile);
  };
  options.header = EmbedLibraries;
  InProcessHost host;
  ASSERT_TRUE(Start(host, options, "Curious"));
  for (int b = 0; b < 3; ++b) Right(host);
  platform::DynamicLibrary raw = Loaded("RawModules.qnm");
  const std::int32_t* answers = raw.SymbolAs<const std::int32_t* (*)()>("TestSdk3CuriousAnswers")();
  EXPECT_EQ(answers[0], 0) << "an unknown id: -2 and null";
  EXPECT_EQ(answers[1], 0) << "its host";
  EXPECT_EQ(answers[2], -1) << "a negative size";
  EXPECT_EQ(answers[3], 0) << "an empty message";
  EXPECT_EQ(answers[4], 0);
  EXPECT_EQ(answers[5], -1) << "more than the queue can ever hold";
  PumpIdle(host);
  EXPECT_NE(Log().find("is too large to send"), std::string::npos) << Log();
}

// Through quillon.so in a real X server: the gain's own-window GUI half opens its window inside
// the editor, hears the level its audio half sends ("sdk" to the GUI), draws it and answers; the
// audio half's reply reaches it ("sdk" both ways). The GUI halves the panel hosts cannot take are
// refused with their module id while the project plays. Closing the editor closes the window and
// its class; closing the project releases every object the library made.
TEST_F(Sdk3ModulesProjectTest, AnOwnWindowGuiHalfTalksWithItsAudioHalfAndDrawsInTheEditor) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  InProcessHost host;
  ASSERT_TRUE(Start(host, GuiProject(kGraphicsHwnd), "Window"));
  platform::DynamicLibrary modules = Loaded("SdkModules.qnm");
  constexpr std::int32_t kWidth = 320, kHeight = 240;
  X11TestHost parent(kWidth, kHeight);
  const std::vector<unsigned long> before = parent.TopLevelWindows();
  ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent.WindowHandle()), 1);
  EXPECT_TRUE(WindowClassRegistered(modules));
  // The refused GUI halves' messages come up over the editor; the user reads them first.
  ASSERT_TRUE(AnswerNewBoxes(parent, before, [&] { host.dispatch(vst2::effEditIdle); }));

  const std::int32_t heard = AnswersHeard(modules);
  for (int round = 0; round < 2; ++round) {  // level to the GUI half; its answer; the reply
    for (int b = 0; b < 4; ++b) Right(host);
    PumpIdle(host);
  }
  EXPECT_GT(AnswersHeard(modules), heard) << "the audio half's reply";
  const platform::Surface screen = parent.Grab(kWidth, kHeight);
  const Drawn drawn = CountDrawn(screen);
  EXPECT_NEAR(drawn.Level(), 0.75, 0.05)
      << drawn.bar << " bar, " << drawn.back << " background pixels "
      << platform::WritePng(screen, QUILLON_SCREENSHOT_DIR "/sdk3_window_gui.png");

  host.dispatch(vst2::effEditClose);
  EXPECT_FALSE(WindowClassRegistered(modules)) << "gone with the last window";
  for (const char* id : {"Test SDK3 Gain VstGui", "Test SDK3 Gain NullGui"})
    EXPECT_NE(Log().find(std::string("Fail to instansiate module GUI class. check RegisterPlugin() "
                                     "matches XML file module id: ") +
                         id),
              std::string::npos)
        << Log();
  host.close();
  EXPECT_EQ(LiveObjects(modules), 0) << "every reference released";
  EXPECT_EQ(parent.Errors(), 0u);
}

// A host that unloads the bundle after a click on the panel and an answered box on its main
// thread, then quits, ends cleanly; one that loads it again finds neither it nor the module
// library still mapped (UnloadHost.cpp).
TEST_F(Sdk3ModulesProjectTest, AHostUnloadsItAfterInputThenQuitsOrLoadsItAfresh) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  const fs::path bundle = Bundle(GuiProject(kGraphicsHwnd), "Unloaded");
  for (const char* then : {"quit", "again"})
    EXPECT_EQ(UnloadHostEnd(bundle, then), "exit status 0") << then;
}

// The own window's timer and close messages come only through the library's window pump, which
// the editor calls on its GUI timer ticks: with no audio running and nothing repainting, the
// host's idle calls alone fire the timer again and again and deliver the window manager's close
// request, after which the part's window and its class are gone and the editor closes cleanly.
TEST_F(Sdk3ModulesProjectTest, IdleCallsAloneBringAnOwnWindowItsTimerAndCloseMessages) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  InProcessHost host;
  ASSERT_TRUE(Start(host, GuiProject(kGraphicsHwnd), "Pumped"));
  platform::DynamicLibrary modules = Loaded("SdkModules.qnm");
  const auto count = [&](const char* name) { return modules.SymbolAs<std::int32_t (*)()>(name)(); };
  X11TestHost parent(320, 240);
  ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent.WindowHandle()), 1);
  const auto window = modules.SymbolAs<std::uintptr_t (*)()>("TestSdk3ModulesOwnWindow")();
  ASSERT_NE(window, 0u);

  EXPECT_TRUE(IdleUntil(host, [&] { return count("TestSdk3ModulesWindowTicks") >= 5; }))
      << count("TestSdk3ModulesWindowTicks") << " ticks";
  parent.SendClose(window);
  EXPECT_TRUE(IdleUntil(host, [&] { return count("TestSdk3ModulesWindowCloses") == 1; }));
  EXPECT_FALSE(WindowClassRegistered(modules)) << "the part closed its only window";

  host.dispatch(vst2::effEditClose);
  EXPECT_EQ(count("TestSdk3ModulesWindowCloses"), 1);
  host.close();
  EXPECT_EQ(LiveObjects(modules), 0) << "every reference released";
  EXPECT_EQ(parent.Errors(), 0u);
}

std::intptr_t QuietHost(vst2::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*,
                        float) {
  if (opcode == vst2::audioMasterVersion) return 2400;
  if (opcode == vst2::audioMasterGetSampleRate) return 44100;
  if (opcode == vst2::audioMasterGetBlockSize) return kFrames;
  return 0;
}

// The bundled project read by the plug-in object in this process (it registers the project's
// libraries process-wide), its editor on the headless backend: the composited GUI half draws the
// level its audio half sent on the panel, and the panel is written as a PNG.
void DrawOnTheHeadlessPanelInProcess(const fs::path& folder) {
  ScopedMessageBoxRecorder boxes;
  WireServices();
  const ProjectTreeReader previousReader = GetProjectTreeReader();
  SetProjectTreeReader(ReadContainerProject);
  const fs::path bundle = BundleForTest(
      QUILLON_PLUGIN, WritePlayThroughProject(GuiProject(kGraphicsComposited)), folder, "Panel.so");
  // The libraries the plug-in writes beside the bundle are the ones its types load.
  ModuleFactory::Instance().SetLibraryFolder(platform::DataFolderFor(bundle));
  bool failed = false;
  auto* plugin = new QnVst(&QuietHost, &failed, bundle);
  ASSERT_FALSE(failed);
  vst2::AEffect* effect = plugin->getAeffect();
  const auto dispatch = [effect](std::int32_t opcode, std::intptr_t value = 0, float option = 0) {
    return effect->dispatcher(effect, opcode, 0, value, nullptr, option);
  };
  dispatch(vst2::effOpen);
  dispatch(vst2::effSetSampleRate, 0, 44100.0f);
  dispatch(vst2::effSetBlockSize, kFrames);
  dispatch(vst2::effMainsChanged, 1);
  platform::WindowHandler nobody;
  platform::HeadlessWindow hostWindow(nullptr, {0, 0, 320, 240}, nobody);
  auto* editor = dynamic_cast<qn_vst_editor*>(plugin->getEditor());
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->OpenIn(hostWindow));

  std::vector<float> out(kFrames);
  float* channels[2] = {out.data(), out.data()};
  for (int round = 0; round < 2; ++round) {
    for (int b = 0; b < 4; ++b) plugin->processReplacing(nullptr, channels, kFrames);
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      dispatch(vst2::effIdle);
    }
  }
  {
    // Painted here as a host call would, holding the document: no tick of the plug-in's own timer
    // comes in between.
    const std::lock_guard lock(plugin->App().DocumentMutex());
    auto& window = static_cast<platform::HeadlessWindow&>(*editor->View().Wnd());
    window.InvalidateAll(false);
    window.Pump();
    const Drawn drawn = CountDrawn(window.Pixels());
    EXPECT_NEAR(drawn.Level(), 0.75, 0.05) << drawn.bar << " bar, " << drawn.back << " background";
    EXPECT_EQ(platform::WritePng(window.Pixels(), QUILLON_SCREENSHOT_DIR "/sdk3_panel_gui.png"),
              "");
    editor->close();
  }
  dispatch(vst2::effMainsChanged, 0);
  dispatch(vst2::effClose);  // the plug-in object deletes itself
  SetProjectTreeReader(previousReader);
}

TEST_F(Sdk3ModulesProjectTest, TheCompositedGuiHalfDrawsTheLevelOnTheHeadlessPanel) {
  const fs::path folder = folder_.Path();
  InFreshProcess([&folder] { DrawOnTheHeadlessPanelInProcess(folder); });
}

}  // namespace sdk3_modules_project
}  // namespace
}  // namespace quillon::test
