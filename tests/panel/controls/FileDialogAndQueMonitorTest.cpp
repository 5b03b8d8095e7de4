// "QN FileDialog" and "QN Que Monitor": the dialog opens once per release of its trigger, in the
// mode "Save Mode" asks for, and writes only a file a person could have picked back through "File
// Name"; the monitor paints the queues' load against its scale and the spill flag for one tick.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/docob/CDocOb.h"
#include "document/docob/IDocument.h"
#include "engine/handles/HandleRegistry.h"
#include "panel/controls/system/ui_file_dialog.h"
#include "panel/controls/system/ui_que_monitor.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/Surface.h"
#include "platform/gui/FileDialog.h"
#include "platform/text/TextCodec.h"
#include "registry/ModuleFactory.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace file_dialog_que_monitor_test {

// Answers every dialog with the next scripted answer (nullopt: cancelled) and keeps the requests.
class ScriptedChooser final : public platform::FileChooser {
 public:
  std::optional<std::u16string> Choose(const platform::FileDialogRequest& request) override {
    requests.push_back(request);
    if (answers.empty()) return std::nullopt;
    std::optional<std::u16string> next = answers.front();
    answers.erase(answers.begin());
    return next;
  }
  std::vector<platform::FileDialogRequest> requests;
  std::vector<std::optional<std::u16string>> answers;
};

std::u16string U16(const std::filesystem::path& path) {
  return platform::Utf8ToUtf16(path.string());
}

// A dialog whose trigger a button's input pin writes and whose "File Name" follows a text value.
class FileDialogTest : public ::testing::Test {
 protected:
  FileDialogTest() : previous_(platform::InstallFileChooser(chooser_)) {
    button_.Attach(&dialog_.TriggerPin());
    dialog_.FileNamePin().Attach(&name_);
    std::ofstream(folder_ / "song.mid") << "x";
    std::filesystem::create_directory(folder_ / "sub");
  }
  ~FileDialogTest() override { platform::InstallFileChooser(previous_); }
  void Press(bool down) { button_.Feature()->SetValue(down, &button_); }
  void Click() {
    Press(true);
    Press(false);
  }

  TempFolder folder_;
  std::shared_ptr<ScriptedChooser> chooser_ = std::make_shared<ScriptedChooser>();
  std::shared_ptr<platform::FileChooser> previous_;
  ui_file_dialog dialog_;
  GuiPinIn<bool> button_;
  GuiPinOut<std::u16string> name_;
  ScopedMessageBoxRecorder boxes_;
};

TEST_F(FileDialogTest, ReleasingTheTriggerOpensOneDialogAndWritesTheChosenFile) {
  name_.SetValueQuiet(u"old.mid");
  dialog_.FileExtensionPin().SetFromText(u"mid");
  const std::u16string chosen = U16(folder_ / "song.mid");
  chooser_->answers = {chosen};

  Press(true);
  EXPECT_TRUE(chooser_->requests.empty()) << "a press opens nothing";
  Press(false);
  ASSERT_EQ(chooser_->requests.size(), 1u);
  EXPECT_TRUE(chooser_->requests[0].open);
  EXPECT_EQ(chooser_->requests[0].extension, u"mid");
  EXPECT_EQ(chooser_->requests[0].proposedName, u"old.mid");
  EXPECT_EQ(name_.GetValue(), chosen);

  Press(false);
  EXPECT_EQ(chooser_->requests.size(), 1u) << "a second release without a press opens nothing";

  // Save mode asks for a save dialog; a cancelled one leaves the name.
  dialog_.SaveModePin().SetFromText(u"1");
  Click();
  ASSERT_EQ(chooser_->requests.size(), 2u);
  EXPECT_FALSE(chooser_->requests[1].open);
  EXPECT_EQ(name_.GetValue(), chosen);
  const std::u16string fresh = U16(folder_ / "new take.mid");
  chooser_->answers = {fresh};
  Click();
  EXPECT_EQ(name_.GetValue(), fresh) << "a new file in an existing folder may be saved";
  EXPECT_EQ(boxes_->Count(), 0u);
}

TEST_F(FileDialogTest, AnswersThatAreNotAFileTheUserPickedAreRefused) {
  const std::u16string kept = U16(folder_ / "song.mid");
  struct Case {
    std::u16string answer;
    bool save;
  } const cases[] = {
      {u"", false},
      {u"song.mid", false},
      {U16(folder_ / ".." / folder_.Path().filename() / "song.mid"), false},
      {U16(folder_ / "." / "song.mid"), false},
      {U16(folder_ / "song.mid") + u"\n/etc/passwd", false},
      {U16(folder_ / "song.mid") + std::u16string(1, u'\0'), false},
      {U16(folder_ / "sub"), false},
      {U16(folder_ / "sub"), true},
      {U16(folder_ / "missing.mid"), false},
      {U16(folder_ / "no folder" / "take.mid"), true},
  };
  for (const Case& c : cases) {
    name_.SetValueQuiet(kept);
    dialog_.SaveModePin().SetFromText(c.save ? u"1" : u"0");
    boxes_->Clear();
    chooser_->answers = {c.answer};
    Click();
    EXPECT_EQ(name_.GetValue(), kept) << platform::Utf16ToUtf8(c.answer);
    EXPECT_EQ(boxes_->Count(), 1u) << "the user hears why: " << platform::Utf16ToUtf8(c.answer);
  }
}

TEST(FileDialogModule, TheRegisteredTypeMakesTheDialogWithItsFourPins) {
  Module_Info* type = ModuleFactory::Instance().FindInfo(u"QN FileDialog");
  ASSERT_NE(type, nullptr);
  ASSERT_NE(type->GetGuiFactory(), nullptr);
  std::unique_ptr<CVisualOb> made(type->GetGuiFactory()(*type));
  auto* dialog = dynamic_cast<ui_file_dialog*>(made.get());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->PinCount(), 4);
  EXPECT_EQ(dialog->FindPin(file_dialog_pin::kTrigger)->GetDirection(), 1);
  EXPECT_EQ(type->GetModuleFlags().Bits() & 0x2180u, 0x2180u);
}

// A document whose queue statistics the test sets; each take resets them, as the application's.
class LoadDocument final : public IDocument {
 public:
  HandleRegistry& GetHandleRegistry() override { return registry; }
  void AddIdleClient(IdleClient* client) override { idle = client; }
  void RemoveIdleClient(IdleClient* client) override {
    if (idle == client) idle = nullptr;
  }
  QueueLoads TakeQueueLoads() override { return std::exchange(loads, QueueLoads{}); }

  HandleRegistry registry{1};
  IdleClient* idle = nullptr;
  QueueLoads loads;
};

class Model final : public CDocOb {
 public:
  explicit Model(IDocument& document) : document_(document) {}
  IDocument* GetDocument() override { return &document_; }

 private:
  IDocument& document_;
};

// The monitor's 20 x 80 picture after a tick.
platform::Surface Tick(ui_que_monitor& monitor, LoadDocument& document) {
  EXPECT_EQ(document.idle, &monitor);
  if (document.idle) document.idle->OnIdle();
  platform::Surface surface(20, 80);
  surface.Fill(0x123456);
  platform::DC dc(surface);
  monitor.PaintSelf(dc);
  return surface;
}

// Rows from the top of the column at x that have `colour`.
std::int32_t Rows(const platform::Surface& s, std::int32_t x, std::uint32_t colour) {
  std::int32_t n = 0;
  for (std::int32_t y = 0; y < s.Height(); ++y) n += (s.Pixel(x, y) & 0xFFFFFF) == colour;
  return n;
}

TEST(QueMonitor, BarsFollowThePeaksAndTheSpillShowsForOneTick) {
  constexpr std::uint32_t kBlack = 0x000000, kRed = 0xFF0000, kCyan = 0x00FFFF;
  LoadDocument document;
  Model model(document);
  ui_que_monitor monitor;
  monitor.SetModel(&model);
  monitor.SetRect({0, 0, 20, 80});
  EXPECT_EQ(monitor.CalcSize(500, 500), (VisualSize{20, 80}));
  monitor.Show();

  platform::Surface idle = Tick(monitor, document);
  EXPECT_EQ(Rows(idle, 0, kBlack), 80) << "no load: all black";
  EXPECT_EQ(Rows(idle, 19, kBlack), 80);

  // Bars of (80 - 20) x peak / (ring - 1) pixels: a ring of 101 bytes makes 0.6 pixel a byte.
  struct Case {
    std::int32_t peak;
    std::int32_t pixels;
  } const cases[] = {{1, 1}, {2, 1}, {50, 30}, {100, 60}, {0, 0}};
  for (const Case& c : cases) {
    document.loads = {{c.peak, 101, false}, {c.peak, 10000, false}};
    const platform::Surface s = Tick(monitor, document);
    EXPECT_EQ(Rows(s, 3, kCyan), c.pixels) << c.peak;
    EXPECT_EQ(Rows(s, 3, kBlack), 80 - c.pixels) << c.peak;
    if (c.pixels) {
      EXPECT_EQ(s.Pixel(3, 79) & 0xFFFFFF, kCyan) << "from the bottom";
    }
    EXPECT_EQ(Rows(s, 15, kCyan), c.peak ? 1 : 0) << "a byte or a few of 10000: one pixel";
  }

  // A spill of the DSP-to-GUI queue: the right top quarter red at the next tick only.
  document.loads = {{0, 32768, false}, {10000, 10000, true}};
  platform::Surface spilled = Tick(monitor, document);
  EXPECT_EQ(spilled.Pixel(15, 0) & 0xFFFFFF, kRed);
  EXPECT_EQ(spilled.Pixel(15, 18) & 0xFFFFFF, kRed);
  EXPECT_NE(spilled.Pixel(15, 20) & 0xFFFFFF, kRed);
  EXPECT_EQ(Rows(spilled, 15, kCyan), 60);
  EXPECT_EQ(Rows(spilled, 4, kBlack), 80) << "the other queue stays black";
  EXPECT_EQ(Rows(Tick(monitor, document), 15, kBlack), 80) << "shown once, then cleared";

  // A spill larger than the ring: the bar stops at its scale and the red quarter stays seen.
  document.loads = {{40000, 32768, true}, {0, 10000, false}};
  platform::Surface over = Tick(monitor, document);
  EXPECT_EQ(Rows(over, 4, kRed), 19);
  EXPECT_EQ(Rows(over, 4, kCyan), 60);

  monitor.Hide();
  EXPECT_EQ(document.idle, nullptr) << "hidden, it leaves the idle list";
}

}  // namespace file_dialog_que_monitor_test
}  // namespace
}  // namespace quillon::test
