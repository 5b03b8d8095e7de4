// The envelope editor and the keyboard as documents on a panel, driven by input injected into
// their faces, with what they send crossing the real GUI-to-DSP queue into the real DSP modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "document/docob/IDocument.h"
#include "engine/events/TimedEvent.h"
#include "engine/handles/HandleRegistry.h"
#include "engine/module/ModuleDescription.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/interThreadQue.h"
#include "engine/queue/interThreadQueUser.h"
#include "modules/signal/ug_envelope_ms.h"
#include "panel/controls/envelope/Ctl_Env_Edit.h"
#include "panel/controls/keyboard/Ctl_Keyboard2.h"
#include "panel/controls/ownerdrawn/CMyOwnerDrawn.h"
#include "panel/visual/PanelState.h"
#include "platform/gfx/PngDump.h"
#include "platform/gui/InputState.h"
#include "registry/ModuleFactory.h"
#include "tests/panel/PanelFixtures.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace editor_documents_test {

class QueueDocument final : public IDocument {
 public:
  HandleRegistry& GetHandleRegistry() override { return registry; }
  void AddIdleClient(IdleClient* client) override { idle.push_back(client); }
  void RemoveIdleClient(IdleClient* client) override { std::erase(idle, client); }
  IQnAudioMaster* GetEngine() override { return engine; }
  interThreadQue* GetGuiToDspQueue() override { return &queue; }

  HandleRegistry registry{1};
  IQnAudioMaster* engine = nullptr;
  interThreadQue queue{4096};
  std::vector<IdleClient*> idle;
};

// The structure the module sits in: it answers for the document.
class Parent final : public CDocOb {
 public:
  explicit Parent(IDocument& document) : document_(document) {}
  IDocument* GetDocument() override { return &document_; }

 private:
  IDocument& document_;
};

// Hands every "noti" frame to the module as the audio thread's queue service does.
struct NotiToModule : interThreadQueUser {
  explicit NotiToModule(ModuleBench& bench) : bench(bench) {}
  bool OnQueMessage(std::int32_t, std::int32_t, my_input_stream& stream) override {
    std::int32_t code = 0, value = 0;
    stream >> code >> value;
    ug_base& m = bench.Module();
    m.AddEvent(m.Events().Make(bench.Clock(), UET_UI_NOTIFY, code, value));
    ++count;
    return true;
  }
  ModuleBench& bench;
  std::int32_t count = 0;
};

template <class Document>
struct WithDsp : Document {
  using CUG::SetDspObject;
};

std::unique_ptr<ug_base> Make(std::u16string_view id) {
  return std::unique_ptr<ug_base>(ModuleFactory::Instance().CreateDspObject(id));
}

// A shown face of `document` in its own window on a panel window, 0,0 at its top-left corner.
struct FacePanel {
  FacePanel(hasOwnerDrawn& document, platform::RECT rect) : window({0, 0, 200, 100}) {
    face = dynamic_cast<CMyOwnerDrawn*>(document.CreateOwnerDrawnView(&window));
    face->SetRect(rect);
    face->Show();
  }
  platform::WindowHandler& Input() { return face->Wnd()->Handler(); }
  // The face's pixels after a paint, written as a PNG beside the build.
  platform::Surface Paint(const char* png) {
    auto& headless = static_cast<platform::HeadlessWindow&>(*face->Wnd());
    headless.InvalidateAll(true);
    headless.Pump();
    platform::Surface pixels = headless.Pixels();
    std::string path = QUILLON_PANEL_PNG_DIR;
    path.append("/").append(png);
    platform::WritePng(pixels, path);
    return pixels;
  }
  TestWindow window;
  CMyOwnerDrawn* face = nullptr;
};

struct EditorDocuments : ::testing::Test {
  void SetUp() override {
    Panel() = PanelState{};
    platform::SetTickSource([] { return 0x7000000u; });
  }
  void TearDown() override {
    Panel() = PanelState{};
    platform::SetTickSource(nullptr);
    platform::SetModifierSource(nullptr);
  }
  QueueDocument document;
  Parent parent{document};
};

// The first sample from `from` on where the envelope reaches `level`.
std::int64_t Reaches(const std::vector<float>& y, float level, std::int64_t from) {
  for (auto i = static_cast<std::size_t>(from); i < y.size(); ++i)
    if (y[i] >= level) return static_cast<std::int64_t>(i);
  return -1;
}

TEST_F(EditorDocuments, DraggingAPointPublishesNewSegmentsAndTheNextNoteTakesTheirTimes) {
  constexpr float kRate = 44100.0f;
  WithDsp<Ctl_Env_Edit> edit;
  edit.SetParent(&parent);
  edit.SetFromText(-1, u"(0.1,1)S(0.4,0.5)(0.5,0)");
  auto module = Make(u"Multistage Env");
  ModuleDescription description;
  edit.Describe(description);
  module->SetupFromDescription(description);
  ModuleBench bench(std::move(module), {.sampleRate = kRate});
  document.engine = &bench.Engine();
  edit.SetDspObject(&bench.Module());
  edit.SendSegmentsToDsp();  // as when the module's DSP object is made
  NotiToModule toModule(bench);

  FacePanel panel(edit, {0, 0, 100, 50});
  // 3 s across 100 pixels: the first point (0.1 s, level 1) lies at (3, 0); drag it to 0.3 s.
  panel.Input().WmLButtonDown(0, 3, 0);
  panel.Input().WmMouseMove(0, 7, 0);
  panel.Input().WmMouseMove(0, 10, 0);
  panel.Input().WmLButtonUp(0, 10, 0);
  EXPECT_EQ(edit.ValueToText(-1), u"(0.3,1)S(0.4,0.5)(0.5,0)");
  ug_env_seg_pointer* newest = edit.Shapes().Acquire();
  ASSERT_NE(newest, nullptr);
  EXPECT_FLOAT_EQ(newest->nodes[0].rate, 1.0f / 0.3f);
  EnvelopeShapeList::Release(newest);
  EXPECT_LE(edit.Shapes().RecordCount(), 3u);  // the two newest and the one the module holds
  panel.Paint("envelope_editor.png");

  bench.SetStatic(ug_envelope_ms::kGate, 0.0f);
  bench.Run(96);
  document.queue.ReadAndDispatch(toModule);
  EXPECT_EQ(toModule.count, 3);  // made, and each of the two drag steps
  constexpr std::int64_t kNote = 960;
  bench.SetStatic(ug_envelope_ms::kGate, 0.5f, kNote);
  bench.Run(kNote + 20000);
  // The attack now rises to level 1 in 0.3 s instead of 0.1 s.
  EXPECT_NEAR(static_cast<double>(Reaches(bench.Output(ug_envelope_ms::kOut), 1.0f, kNote)),
              kNote + 0.3 * kRate, 2.0);
}

TEST_F(EditorDocuments, AnEmptyOrDamagedValueLeavesThePointsAndPublishesNothing) {
  WithDsp<Ctl_Env_Edit> edit;
  edit.SetParent(&parent);
  EXPECT_EQ(edit.Editor().Segments().Count(), 3);  // the default envelope
  edit.SetFromText(-1, u"");
  EXPECT_EQ(edit.Editor().Segments().Count(), 3);
  edit.SetFromText(-1, u"(1)2,3)");
  EXPECT_EQ(edit.Editor().Segments().Count(), 0);
  edit.SendSegmentsToDsp();  // no DSP object: nothing is published
  EXPECT_EQ(edit.Shapes().RecordCount(), 0u);
}

TEST_F(EditorDocuments, AMousePressAndAComputerKeyPlayTheirNotesThroughTheKeyboardModule) {
  WithDsp<Ctl_Keyboard2> keys;
  keys.SetParent(&parent);
  ModuleBench bench(Make(u"KeyBoard"));
  document.engine = &bench.Engine();
  keys.SetDspObject(&bench.Module());
  NotiToModule toModule(bench);
  FacePanel panel(keys, {0, 0, 120, 19});
  EXPECT_EQ(Panel().keyGrab, panel.face);

  panel.Input().WmLButtonDown(0, 13, 15);  // the third white key: E, note 40
  panel.Input().WmMouseMove(0, 19, 15);    // slide to F: pressed before E ends
  panel.Input().WmLButtonUp(0, 19, 15);
  panel.Input().WmKeyDown('Q', 1, 0);       // note 60
  panel.Input().WmKeyDown('Q', 1, 0x4000);  // the key's auto-repeat plays nothing
  EXPECT_TRUE(keys.IsDown(60));
  panel.Paint("keyboard.png");
  panel.Input().WmKeyUp('Q', 1, 0);
  platform::SetModifierSource([] { return platform::kModShift; });
  panel.Input().WmKeyDown('W', 1, 0);  // Shift held: nothing
  document.queue.ReadAndDispatch(toModule);
  bench.Run(96);
  std::vector<std::vector<std::uint8_t>> sent;
  for (const auto& m : bench.Midi(1)) sent.push_back(m.bytes);
  EXPECT_EQ(sent, (std::vector<std::vector<std::uint8_t>>{{0x90, 40, 90},
                                                          {0x90, 41, 90},
                                                          {0x80, 40, 64},
                                                          {0x80, 41, 64},
                                                          {0x90, 60, 90},
                                                          {0x80, 60, 64}}));
}

TEST_F(EditorDocuments, ABurstOfEveryComputerKeyReachesTheModuleInOrderWithinOneBlock) {
  WithDsp<Ctl_Keyboard2> keys;
  keys.SetParent(&parent);
  ModuleBench bench(Make(u"KeyBoard"));
  document.engine = &bench.Engine();
  keys.SetDspObject(&bench.Module());
  FacePanel panel(keys, {0, 0, 120, 19});
  const std::string row = "ZSXDCVGBHNJMQ2W3ER5T6Y7UI9O0P";
  std::vector<std::vector<std::uint8_t>> expected;
  for (char c : row) panel.Input().WmKeyDown(static_cast<std::uint32_t>(c), 1, 0);
  for (char c : row) panel.Input().WmKeyUp(static_cast<std::uint32_t>(c), 1, 0);
  for (std::uint8_t n = 48; n <= 76; ++n) expected.push_back({0x90, n, 90});
  for (std::uint8_t n = 48; n <= 76; ++n) expected.push_back({0x80, n, 64});
  NotiToModule toModule(bench);
  document.queue.ReadAndDispatch(toModule);
  bench.Run(96);
  std::vector<std::vector<std::uint8_t>> sent;
  for (const auto& m : bench.Midi(1)) sent.push_back(m.bytes);
  EXPECT_EQ(sent, expected);
}

TEST_F(EditorDocuments, LatchingHoldsKeysAndSwitchingItOffReleasesEachOnce) {
  WithDsp<Ctl_Keyboard2> keys;
  keys.SetParent(&parent);
  ModuleBench bench(Make(u"KeyBoard"));
  document.engine = &bench.Engine();
  keys.SetDspObject(&bench.Module());
  FacePanel panel(keys, {0, 0, 120, 19});
  panel.Input().WmLButtonDown(0, 5, 5);  // the corner switch
  ASSERT_TRUE(keys.Latching());
  for (std::int32_t x : {13, 25}) {  // E and G
    panel.Input().WmLButtonDown(0, x, 15);
    panel.Input().WmLButtonUp(0, x, 15);
  }
  EXPECT_TRUE(keys.IsDown(40));
  EXPECT_TRUE(keys.IsDown(43));
  panel.Input().WmLButtonDown(0, 13, 15);  // a held key pressed again ends
  panel.Input().WmLButtonUp(0, 13, 15);
  EXPECT_FALSE(keys.IsDown(40));
  panel.Input().WmLButtonDown(0, 5, 5);
  EXPECT_FALSE(keys.IsDown(43));
  NotiToModule toModule(bench);
  document.queue.ReadAndDispatch(toModule);
  bench.Run(96);
  std::vector<std::vector<std::uint8_t>> sent;
  for (const auto& m : bench.Midi(1)) sent.push_back(m.bytes);
  EXPECT_EQ(sent, (std::vector<std::vector<std::uint8_t>>{
                      {0x90, 40, 90}, {0x90, 43, 90}, {0x80, 40, 64}, {0x80, 43, 64}}));
  // The DSP side forgets its notes with its object: no message, the flags clear.
  keys.Press(50);
  keys.ForgetDspObject();
  EXPECT_FALSE(keys.IsDown(50));
}

}  // namespace editor_documents_test
}  // namespace
}  // namespace quillon::test
