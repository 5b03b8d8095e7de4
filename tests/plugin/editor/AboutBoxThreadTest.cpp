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

#include "panel/views/CMyView.h"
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

TEST_F(AboutBoxThreadTest, ThePanelsAboutCommandShowsTheProjectsAboutTextOnAThreadOfItsOwn) {
  const std::u16string about = u"Quillon test synth\r\nby nobody in particular";
  TempFolder folder;
  LocalProject local(WriteEditorProject({300, 200, about}), folder.Path());
  ASSERT_TRUE(local.loaded);
  ASSERT_EQ(local.Document().GetAboutText(), about);
  CMyView view(local.Top().PanelStructure());
  view.OnContextCommand(CMyView::kAboutCommand, 0, 0);
  ASSERT_TRUE(presser->WaitFor(1));
  EXPECT_EQ(presser->texts, std::vector<std::u16string>{about});
  EXPECT_EQ(presser->credits[0], dlg_vst_about::kCredit);
  EXPECT_FALSE(presser->threads.contains(std::this_thread::get_id()));
  EXPECT_TRUE(presser->ended);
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
