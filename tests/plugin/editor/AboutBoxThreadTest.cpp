// The about dialog: the panel view's "About..." command shows the project's about text in a
// dialog of its own thread; an empty text shows nothing; two requests show two dialogs, each with
// its own text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "panel/menus/ContextMenuBuilder.h"
#include "panel/views/CMyView.h"
#include "platform/gui/HeadlessWindow.h"
#include "plugin/editor/qn_vst_editor.h"
#include "plugin/editor/AboutBox.h"
#include "tests/plugin/support/EditorProject.h"
#include "tests/plugin/support/LocalProject.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace about_box_thread_test {

// Plays the user: reads the dialog and presses OK.
class OkPresser final : public platform::DialogPresenter {
 public:
  void Present(platform::ModalDialog& dialog) override {
    const std::u16string text = dialog.GetItemText(dlg_vst_about::kTextId);
    const std::u16string credit = dialog.GetItemText(dlg_vst_about::kCreditId);
    dialog.OnCommand(platform::IDOK);
    {
      const std::lock_guard lock(mutex_);
      texts.push_back(text);
      credits.push_back(credit);
      threads.insert(std::this_thread::get_id());
      ended = ended && dialog.HasEnded() && dialog.Result() == platform::IDOK;
    }
    shown_.notify_all();
  }
  // Waits (at most 5 s) until `count` dialogs were shown.
  bool WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    return shown_.wait_for(lock, std::chrono::seconds(5), [&] { return texts.size() >= count; });
  }

  std::vector<std::u16string> texts;
  std::vector<std::u16string> credits;
  std::set<std::thread::id> threads;
  bool ended = true;

 private:
  std::mutex mutex_;
  std::condition_variable shown_;
};

struct AboutBoxThreadTest : ::testing::Test {
  void SetUp() override { previous_ = platform::InstallDialogPresenter(presser); }
  void TearDown() override { platform::InstallDialogPresenter(previous_); }

  std::shared_ptr<OkPresser> presser = std::make_shared<OkPresser>();
  std::shared_ptr<platform::DialogPresenter> previous_;
};

// The panel's context menu in the plug-in's editor, on the headless backend: the "About..." items
// it offers, last, for a project with an about text.
std::vector<std::u16string> MenuTexts(qn_vst_editor& editor) {
  editor.View().WmContextMenu(editor.View().MapToScreen(20, 20));
  std::vector<std::u16string> texts;
  for (const platform::MenuItem& item : ContextMenuBuilder::Instance().Popup().items)
    texts.push_back(item.text);
  return texts;
}

TEST_F(AboutBoxThreadTest, ThePanelsAboutItemShowsTheProjectsAboutTextOnAThreadOfItsOwn) {
  const std::u16string about = u"Quillon test synth\r\nby nobody in particular";
  TempFolder folder;
  LocalProject local(WriteEditorProject({300, 200, about}), folder.Path());
  ASSERT_TRUE(local.loaded);
  platform::WindowHandler nobody;
  platform::HeadlessWindow host(nullptr, {0, 0, 300, 200}, nobody);
  qn_vst_editor editor(nullptr, local.Top().PanelStructure(), 300, 200);
  ASSERT_TRUE(editor.OpenIn(host));
  const std::vector<std::u16string> texts = MenuTexts(editor);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), u"About...");
  editor.View().WmCommand(CMyView::kAboutCommand);
  ASSERT_TRUE(presser->WaitFor(1));
  EXPECT_EQ(presser->texts, std::vector<std::u16string>{about});
  EXPECT_EQ(presser->credits[0], dlg_vst_about::kCredit);
  EXPECT_FALSE(presser->threads.contains(std::this_thread::get_id()));
  EXPECT_TRUE(presser->ended);
  editor.close();

  // Without an about text the menu offers no such item.
  LocalProject silent(WriteEditorProject({300, 200, u""}), folder.Path());
  ASSERT_TRUE(silent.loaded);
  qn_vst_editor other(nullptr, silent.Top().PanelStructure(), 300, 200);
  ASSERT_TRUE(other.OpenIn(host));
  for (const std::u16string& text : MenuTexts(other)) EXPECT_NE(text, u"About...");
}

TEST_F(AboutBoxThreadTest, AnEmptyTextShowsNothingAndTwoRequestsShowTwoDialogs) {
  AboutBoxes boxes;
  EXPECT_FALSE(boxes.Show(u""));
  EXPECT_TRUE(boxes.Show(u"first"));
  EXPECT_TRUE(boxes.Show(u"second"));
  boxes.Join();
  EXPECT_THAT(presser->texts, ::testing::UnorderedElementsAre(u"first", u"second"));
  EXPECT_EQ(presser->threads.size(), 2u);
}

}  // namespace about_box_thread_test
}  // namespace
}  // namespace quillon::test
