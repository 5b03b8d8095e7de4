// The GUI hosts of newer-SDK modules: the test library's gain GUI (written on the module-side GUI
// base) drawn on a headless panel, its level set from the audio half under a real engine and
// answered back to it through the queues, its context-menu item, show and hide cycles; a part
// that lies (sizes, pin ids, value sizes, message sizes) and a library without a GUI part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "document/docob/IDocument.h"
#include "document/modules/CUG.h"
#include "engine/handles/HandleRegistry.h"
#include "engine/queue/QueMessages.h"
#include "engine/sdk3/ProtectedFile.h"
#include "engine/sdk3/ug_plugin3.h"
#include "hosting/sdk3gui/ui_plugin3.h"
#include "hosting/sdk3gui/ui_plugin3_hwnd.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "panel/pins/GuiPinFactory.h"
#include "panel/pins/GuiPinIn.h"
#include "panel/pins/GuiPinOut.h"
#include "panel/pins/IGuiPin.h"
#include "panel/views/CQuillonViewVST.h"
#include "platform/gui/HeadlessWindow.h"
#include "platform/os/DynamicLibrary.h"
#include "registry/ModuleFactory.h"
#include "registry/Module_Info3.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace sdk3_gui_host_test {

namespace fs = std::filesystem;

const fs::path kLibrary = QUILLON_TEST_SDK3_MODULES;
constexpr std::int32_t kGain = 1;
constexpr std::int32_t kLevelPin = 0;
constexpr std::int32_t kLevelMessage = 1, kLevelSeen = 2;
constexpr std::uint32_t kBackColour = 0x202020, kBarColour = 0x00C040;

std::string GainXml(const char* graphics, const char* id = "Test SDK3 Gain") {
  return std::string("<PluginList><Plugin id='") + id + "' name='Gain' graphicsApi='" + graphics +
         "' imbeddedFilename='" + kLibrary.filename().string() +
         "'><Audio>"
         "<Pin id='0' name='In' datatype='float' rate='audio'/>"
         "<Pin id='1' name='Gain' datatype='float' rate='audio'/>"
         "<Pin id='2' name='Out' direction='out' datatype='float' rate='audio'/>"
         "</Audio><GUI>"
         "<Pin id='0' name='Level' direction='out' datatype='float'/>"
         "<Pin id='1' name='Scale' datatype='float'/>"
         "</GUI></Plugin></PluginList>";
}

// The application as document objects reach it: an engine and its GUI-to-DSP queue when given.
class FakeDocument final : public IDocument {
 public:
  HandleRegistry& GetHandleRegistry() override { return handles; }
  void AddIdleClient(IdleClient*) override {}
  void RemoveIdleClient(IdleClient*) override {}
  IQnAudioMaster* GetEngine() override { return engine; }
  interThreadQue* GetGuiToDspQueue() override { return queue; }
  // The project's one embedded file, "table.bin".
  ProtectedFile* OpenProtectedFile(const std::u16string& name) override {
    return name == u"table.bin" ? new ProtectedFile(std::span<const std::uint8_t>(embedded))
                                : nullptr;
  }
  std::vector<std::uint8_t> embedded{1, 2, 3, 4, 5};

  HandleRegistry handles{3};
  IQnAudioMaster* engine = nullptr;
  interThreadQue* queue = nullptr;
};

// The structure above the module: it only leads to the document.
class Parent final : public CDocOb {
 public:
  explicit Parent(IDocument& document) : document_(document) {}
  IDocument* GetDocument() override { return &document_; }

 private:
  IDocument& document_;
};

// One message's payload as a queue hands it on.
class PayloadStream final : public my_input_stream {
 public:
  explicit PayloadStream(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  void Read(void* data, std::int32_t count) override {
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)),
                                         bytes_.size() - position_);
    std::memcpy(data, bytes_.data() + position_, n);
    std::memset(static_cast<char*>(data) + n, 0, static_cast<std::size_t>(count) - n);
    position_ += n;
  }
  std::int32_t Remaining() const override {
    return static_cast<std::int32_t>(bytes_.size() - position_);
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t position_ = 0;
};

float LevelOf(HasGuiPins& pins) {
  void* data = nullptr;
  std::int32_t size = 0;
  pins.FindPin(kLevelPin)->GetRaw(&data, &size, 0);
  float level = -1.0f;
  if (size == 4) std::memcpy(&level, data, 4);
  std::free(data);
  return level;
}

// A count the test library keeps (its exports).
std::int32_t LibraryCount(const char* name) {
  static platform::DynamicLibrary library;
  if (!library.IsLoaded()) library.Load(kLibrary);
  auto count = library.SymbolAs<std::int32_t (*)()>(name);
  return count ? count() : -1;
}

std::int32_t GuiInitializations() { return LibraryCount("TestSdk3ModulesGuiInitializations"); }

class Sdk3GuiHostTest : public testing::Test {
 protected:
  void SetUp() override { registry_.SetLibraryFolder(kLibrary.parent_path()); }

  Module_Info3_base& Type(const std::string& xml, const char16_t* id = u"Test SDK3 Gain") {
    registry_.RegisterXml(xml);
    return dynamic_cast<Module_Info3_base&>(*registry_.FindInfo(id));
  }

  // The module's document under the fake document, with a handle of its own.
  std::unique_ptr<CUG2> Document(Module_Info3_base& type) {
    auto module = std::make_unique<CUG2>(&type);
    module->SetParent(&parent_);
    module->SetHandle(41);  // not in the document's registry, which would outlive it here
    return module;
  }

  ScopedMessageBoxRecorder boxes_;
  ModuleFactory registry_;
  FakeDocument document_;
  Parent parent_{document_};
};

// The host as the only panel of a headless editor window.
struct Panel {
  static constexpr std::int32_t kWidth = 60, kHeight = 40;
  explicit Panel(CVisualOb* gui) {
    view.SetRect({0, 0, kWidth, kHeight});
    view.SetHostWindow(&host);
    view.AddOwnedChild(gui);
    view.Show();
  }
  const platform::Surface& Pixels() {
    auto& window = static_cast<platform::HeadlessWindow&>(*view.Wnd());
    window.InvalidateAll(false);
    window.Pump();
    return window.Pixels();
  }
  platform::WindowHandler nobody;
  platform::HeadlessWindow host{nullptr, {0, 0, kWidth, kHeight}, nobody};
  CQuillonViewVST view;
};

TEST_F(Sdk3GuiHostTest, TheGuiDrawsTheLevelTheAudioHalfSetsAndItsAnswerReachesTheAudioHalf) {
  Module_Info3_base& type = Type(GainXml("composited"));
  std::unique_ptr<ug_base> dsp(type.CreateDspObject());
  ASSERT_TRUE(dsp);
  dsp->CreatePlugsFromModuleInfo();
  ModuleBench bench(std::move(dsp));
  std::unique_ptr<CUG2> module = Document(type);
  const std::int32_t handle = module->GetHandle();
  bench.Engine().RegisterHandle(&bench.Module(), handle);
  document_.engine = &bench.Engine();
  document_.queue = &bench.Shell().GuiToDspQueue();

  auto* gui = dynamic_cast<ui_plugin3*>(type.CreateGuiVisual());
  ASSERT_NE(gui, nullptr);
  ASSERT_TRUE(gui->HasGraphics());
  gui->SetModel(module.get());
  module->Attach(gui);
  Panel panel(gui);
  EXPECT_EQ(panel.Pixels().Pixel(30, 20) & 0xFFFFFF, kBackColour) << "level 0: no bar";

  // A new static gain: the audio half tells the GUI half, through the DSP-to-GUI queue.
  bench.SetStatic(kGain, 0.75f);
  bench.Run(96 * 2);
  for (const GuiMessage& m : bench.GuiMessages()) {
    if (m.handle != handle) continue;
    PayloadStream stream(m.payload);
    module->OnQueMessage(m.id, stream);
  }
  EXPECT_EQ(LevelOf(*gui), 0.75f);
  const platform::Surface& drawn = panel.Pixels();
  // 75 % of 40 rows from the bottom: rows 10 to 39.
  EXPECT_EQ(drawn.Pixel(30, 9) & 0xFFFFFF, kBackColour);
  EXPECT_EQ(drawn.Pixel(30, 10) & 0xFFFFFF, kBarColour);
  EXPECT_EQ(drawn.Pixel(59, 39) & 0xFFFFFF, kBarColour);

  // The GUI half's answer is in the GUI-to-DSP queue; the engine takes it at its next block and
  // the audio half answers it with the id plus one.
  bench.Shell().ServiceGuiToDspQueue();
  bench.Run(96);
  const std::vector<GuiMessage> answers = bench.GuiMessages();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].id, kMsgSdk);
  std::int32_t id = 0, size = 0;
  float level = 0.0f;
  ASSERT_EQ(answers[0].payload.size(), 12u);
  std::memcpy(&id, answers[0].payload.data(), 4);
  std::memcpy(&size, answers[0].payload.data() + 4, 4);
  std::memcpy(&level, answers[0].payload.data() + 8, 4);
  EXPECT_EQ(id, kLevelSeen + 1);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(level, 0.75f);
  EXPECT_EQ(boxes_->Count(), 0u);
}

TEST_F(Sdk3GuiHostTest, MenuItemsSizesShowCyclesAndHostAnswers) {
  Module_Info3_base& type = Type(GainXml("composited"));
  std::unique_ptr<CUG2> module = Document(type);
  std::unique_ptr<ui_plugin3> gui(dynamic_cast<ui_plugin3*>(type.CreateGuiVisual()));
  ASSERT_NE(gui, nullptr);
  gui->SetModel(module.get());
  Sdk3GuiHostCore& host = gui->Host();

  // The module-side base clamps what it is offered to 15..100.
  EXPECT_EQ(gui->CalcSize(10, 500), (VisualSize{15, 100}));

  // Item 3 of the part comes back as onContextMenu(3): it silences the level.
  const float half = 0.5f;
  ASSERT_EQ(host.pinTransmit(kLevelPin, 4, &half, 0), 0);
  ContextMenuBuilder& builder = ContextMenuBuilder::Instance();
  builder.Reset();
  gui->BuildContextMenu(builder, 0, 0);
  const auto& items = builder.Items();
  const auto item = std::find_if(items.begin(), items.end(),
                                 [](const ContextMenuItem& i) { return i.text == u"Silence"; });
  ASSERT_NE(item, items.end());
  EXPECT_EQ(item->group, 100);
  EXPECT_EQ(item->id, 3);
  builder.RunItem(static_cast<std::int32_t>(item - items.begin()), 0, 0);
  EXPECT_EQ(LevelOf(*gui), 0.0f);
  builder.Reset();
  EXPECT_EQ(host.addContextMenuItem(u"Late", 1, 0), -1) << "no menu is being built";

  // Every show initializes the part again.
  const std::int32_t before = GuiInitializations();
  for (int cycle = 0; cycle < 2; ++cycle) {
    gui->Show();
    gui->Hide();
  }
  EXPECT_EQ(GuiInitializations() - before, 2);

  std::int32_t answer = 0;
  EXPECT_EQ(host.getHostVersion(&answer), 0);
  EXPECT_EQ(answer, 121310);
  EXPECT_EQ(host.getHandle(&answer), 0);
  EXPECT_EQ(answer, module->GetHandle());
  EXPECT_EQ(host.getPinCount(&answer), 0);
  EXPECT_EQ(answer, 2);
  char16_t text[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(host.getHostId(4, text), 0);
  EXPECT_EQ(std::u16string(text), u"Qui") << "cut to the buffer, terminated";
  EXPECT_EQ(host.getHostId(0, text), -1);

  // The project's files through its document: one that is there, one that is not.
  qnsdk::IProtectedFile* file = nullptr;
  ASSERT_EQ(host.openProtectedFile(u"table.bin", &file), 0);
  char bytes[5] = {};
  EXPECT_EQ(file->read(bytes, 5), 0);
  EXPECT_EQ(bytes[4], 5);
  file->close();
  EXPECT_EQ(host.openProtectedFile(u"other.bin", &file), -1);
  EXPECT_EQ(file, nullptr);
}

TEST_F(Sdk3GuiHostTest, ValuesMessagesAndSizesThePartGetsWrongAreRefused) {
  Module_Info3_base& type = Type(GainXml("composited"));
  std::unique_ptr<CUG2> module = Document(type);
  std::unique_ptr<ui_plugin3> gui(dynamic_cast<ui_plugin3*>(type.CreateGuiVisual()));
  ASSERT_NE(gui, nullptr);
  gui->SetModel(module.get());
  Sdk3GuiHostCore& host = gui->Host();
  const float value = 0.25f;
  ASSERT_EQ(host.pinTransmit(kLevelPin, 4, &value, 0), 0);

  struct Case {
    std::int32_t pin, size;
    const void* data;
    std::int32_t answer;
  };
  const std::vector<Case> cases = {
      {99, 4, &value, -1},          // no such pin
      {kLevelPin, -4, &value, -1},  // negative size
      {kLevelPin, 4, nullptr, -1},  // no bytes
      {kLevelPin, 2, &value, 0},    // too short for a float: the pin refuses it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host.pinTransmit(c.pin, c.size, c.data, 0), c.answer) << c.pin << ' ' << c.size;
    EXPECT_EQ(LevelOf(*gui), 0.25f) << "nothing changed";
  }

  // Without an engine a message is dropped and the call still succeeds; one larger than the
  // audio half takes is refused with a message.
  EXPECT_EQ(host.sendMessageToAudio(5, 4, &value), 0);
  std::vector<char> huge(static_cast<std::size_t>(ug_plugin3::kMaxGuiMessage) + 1);
  EXPECT_EQ(host.sendMessageToAudio(5, static_cast<std::int32_t>(huge.size()), huge.data()), -1);
  ASSERT_EQ(boxes_->Count(), 1u);
  EXPECT_NE(boxes_->Boxes()[0].text.find(u"too large"), std::u16string::npos);
  EXPECT_EQ(host.sendMessageToAudio(5, -1, &value), -1);
}

// A GUI part written in the test: with panel drawing that claims sizes no panel can take, with a
// window of its own, or with no drawing at all. It records what the host did to it.
enum class Drawing { none, lyingPanel, window, noUserInterface };

class TestPart final : public qnsdk::IMpUserInterface,
                       public qnsdk::IQnGraphicsComposited,
                       public qnsdk::IMpGraphicsWinGdi {
 public:
  static inline Drawing drawing = Drawing::none;
  static inline TestPart* last = nullptr;

  TestPart() { last = this; }
  ~TestPart() { last = nullptr; }
  std::int32_t queryInterface(const qnsdk::MpGuid& iid, void** object) override {
    *object = nullptr;
    if (iid == qnsdk::kIidQnGraphicsComposited && drawing == Drawing::lyingPanel)
      *object = static_cast<qnsdk::IQnGraphicsComposited*>(this);
    else if (iid == qnsdk::kIidMpGraphicsWinGdi && drawing == Drawing::window)
      *object = static_cast<qnsdk::IMpGraphicsWinGdi*>(this);
    else if (iid == qnsdk::kIidMpUnknown ||
             (iid == qnsdk::kIidMpUserInterface && drawing != Drawing::noUserInterface))
      *object = static_cast<qnsdk::IMpUserInterface*>(this);
    if (!*object) return qnsdk::kMpNoSupport;
    addRef();
    return qnsdk::kMpOk;
  }
  std::int32_t addRef() override { return ++references; }
  std::int32_t release() override {
    if (--references > 0) return references;
    delete this;
    return 0;
  }
  std::int32_t initialize() override {
    ++initializations;
    throw 1;  // a throw stays inside the call
  }
  std::int32_t setPin(std::int32_t pinId, std::int32_t, std::int32_t size, const void*) override {
    pinsSet.push_back({pinId, size});
    return 0;
  }
  std::int32_t notifyPin(std::int32_t, std::int32_t) override { return 0; }
  std::int32_t receiveMessageFromAudio(std::int32_t id, std::int32_t, const void*) override {
    messages.push_back(id);
    return 0;
  }
  std::int32_t onCreateContextMenu() override { return 0; }
  std::int32_t onContextMenu(std::int32_t) override { return 0; }
  std::int32_t paint(void*) override { return 0; }
  std::int32_t measure(std::int32_t, std::int32_t, std::int32_t* width,
                       std::int32_t* height) override {
    *width = drawing == Drawing::window ? 80 : -5;
    *height = drawing == Drawing::window ? 50 : 1 << 30;
    return 0;
  }
  std::int32_t arrange(const qnsdk::MpRect* rect) override {
    arranged = *rect;
    return 0;
  }
  std::int32_t open() override { return 0; }
  std::int32_t close() override { return 0; }
  std::int32_t onLButtonDown(std::uint32_t, std::int32_t, std::int32_t) override { return 0; }
  std::int32_t onMouseMove(std::uint32_t, std::int32_t, std::int32_t) override { return 0; }
  std::int32_t onLButtonUp(std::uint32_t, std::int32_t, std::int32_t) override { return 0; }
  std::int32_t openWindow(std::uintptr_t parentWindow, std::uintptr_t* window) override {
    parent = parentWindow;
    *window = 0x77;
    return 0;
  }
  std::int32_t closeWindow() override {
    ++closes;
    parentAliveAtClose = host && host->Wnd() && host->Wnd()->NativeHandle() == parent;
    return 0;
  }

  std::int32_t references = 0;
  std::int32_t initializations = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> pinsSet;  // pin, size
  std::vector<std::int32_t> messages;
  qnsdk::MpRect arranged{};
  std::uintptr_t parent = 0;
  std::int32_t closes = 0;
  bool parentAliveAtClose = false;
  CWndOb* host = nullptr;
};

class TestPartTypes : public Sdk3GuiHostTest {
 protected:
  // A type compiled in, whose GUI part is a TestPart, with one float input GUI pin 0.
  Module_Info3_internal& Type(Drawing drawing, const char* graphics) {
    TestPart::drawing = drawing;
    registry_.RegisterXml(std::string("<PluginList><Plugin id='Test Part' graphicsApi='") +
                          graphics +
                          "'><GUI><Pin id='0' name='Value' datatype='float'/></GUI>"
                          "</Plugin></PluginList>");
    auto& type = dynamic_cast<Module_Info3_internal&>(*registry_.FindInfo(u"Test Part"));
    type.SetGuiFactory([](qnsdk::IMpUnknown*) -> qnsdk::IMpUnknown* {
      return static_cast<qnsdk::IMpUserInterface*>(new TestPart);
    });
    return type;
  }
};

TEST_F(TestPartTypes, APartClaimingImpossibleSizesIsHeldToThePanelsBounds) {
  std::unique_ptr<ui_plugin3> gui(
      dynamic_cast<ui_plugin3*>(Type(Drawing::lyingPanel, "composited").CreateGuiVisual()));
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(gui->CalcSize(100, 100), (VisualSize{0, Sdk3GuiHostCore::kLargestSide}));
  gui->Show();  // its initialize throws; the panel goes on
  gui->Hide();
  EXPECT_EQ(TestPart::last->initializations, 1);
}

TEST_F(TestPartTypes, AGuiWithoutDrawingStillGetsPinsAndMessagesAtSizeZero) {
  Module_Info3_base& type = Type(Drawing::none, "none");
  std::unique_ptr<CUG2> module = Document(type);
  std::unique_ptr<ui_plugin3> gui(dynamic_cast<ui_plugin3*>(type.CreateGuiVisual()));
  ASSERT_NE(gui, nullptr);
  EXPECT_FALSE(gui->HasGraphics());
  gui->SetModel(module.get());
  module->Attach(gui.get());
  EXPECT_EQ(gui->CalcSize(300, 300), (VisualSize{0, 0}));

  // A value from the panel: a float output joined to the host's input pin 0.
  std::unique_ptr<IGuiPin> source = GuiPinFactoryTable(6)->CreatePin(kGuiPinOut, false);
  auto* out = dynamic_cast<GuiPinOut<float>*>(source.get());
  ASSERT_NE(out, nullptr);
  dynamic_cast<GuiPinIn<float>&>(*gui->FindPin(0)).Attach(out);
  out->SetValue(0.5f, nullptr);
  ASSERT_FALSE(TestPart::last->pinsSet.empty());
  EXPECT_EQ(TestPart::last->pinsSet.back(), (std::pair<std::int32_t, std::int32_t>{0, 4}));

  std::vector<std::uint8_t> payload(12);
  const std::int32_t id = 9, size = 4;
  std::memcpy(payload.data(), &id, 4);
  std::memcpy(payload.data() + 4, &size, 4);
  PayloadStream stream(payload);
  module->OnQueMessage(kMsgSdk, stream);
  EXPECT_EQ(TestPart::last->messages, std::vector<std::int32_t>{9});
}

TEST_F(TestPartTypes, AnOwnWindowPartOpensInTheHostsWindowAndClosesBeforeItGoes) {
  Module_Info3_base& type = Type(Drawing::window, "HWND");
  auto* gui = dynamic_cast<ui_plugin3_hwnd*>(type.CreateGuiVisual());
  ASSERT_NE(gui, nullptr);
  TestPart& part = *TestPart::last;
  part.host = gui;
  EXPECT_EQ(gui->CalcSize(300, 300), (VisualSize{80, 50}));
  {
    Panel panel(gui);
    ASSERT_NE(gui->Wnd(), nullptr);
    EXPECT_EQ(part.parent, gui->Wnd()->NativeHandle());
    EXPECT_EQ(gui->PartWindow(), 0x77u);
    const qnsdk::MpRect r = part.arranged;
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, Panel::kWidth);
    EXPECT_EQ(r.bottom, Panel::kHeight);
    gui->Hide();
    EXPECT_EQ(part.closes, 1);
    EXPECT_TRUE(part.parentAliveAtClose);
    gui->Show();
  }
  EXPECT_EQ(TestPart::last, nullptr) << "the panel's end released the part, closing it first";
}

TEST_F(TestPartTypes, APartWithoutAUserInterfaceGetsNoHostAndIsReleased) {
  Module_Info3_base& type = Type(Drawing::noUserInterface, "composited");
  EXPECT_EQ(type.CreateGuiVisual(), nullptr);
  EXPECT_EQ(TestPart::last, nullptr);
  ASSERT_EQ(boxes_->Count(), 1u);
  EXPECT_NE(boxes_->Boxes()[0].text.find(u"offers no user interface"), std::u16string::npos);
}

// GUI halves of the library that the panel hosts cannot take: one that asks for the graphics-host
// kind's host (its factory answers -2) and one whose factory answers success with nothing.
TEST_F(Sdk3GuiHostTest, GuiHalvesTheHostsCannotTakeAreRefusedWithTheirIdAndLeaveNothing) {
  const std::int32_t alive = LibraryCount("TestSdk3ModulesLiveObjects");
  for (const std::u16string id : {u"Test SDK3 Gain VstGui", u"Test SDK3 Gain NullGui"}) {
    boxes_->Clear();
    const std::string narrow(id.begin(), id.end());
    Module_Info3_base& type = Type(GainXml("composited", narrow.c_str()), id.c_str());
    EXPECT_EQ(type.CreateGuiVisual(), nullptr) << narrow;
    ASSERT_EQ(boxes_->Count(), 1u) << narrow;
    EXPECT_EQ(boxes_->Boxes()[0].text,
              u"Fail to instansiate module GUI class. check RegisterPlugin() matches XML file "
              u"module id: " +
                  id);
  }
  EXPECT_EQ(LibraryCount("TestSdk3ModulesLiveObjects"), alive) << "every object released";
}

TEST_F(Sdk3GuiHostTest, ALibraryWithoutTheGuiPartIsRefusedWithItsModuleId) {
  Module_Info3_base& type = Type(GainXml("composited", "Test SDK3 Gate"), u"Test SDK3 Gate");
  EXPECT_EQ(type.CreateGuiVisual(), nullptr);
  ASSERT_EQ(boxes_->Count(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text,
            u"Fail to instansiate module GUI class. check RegisterPlugin() matches XML file "
            u"module id: Test SDK3 Gate");
}

}  // namespace sdk3_gui_host_test
}  // namespace
}  // namespace quillon::test
