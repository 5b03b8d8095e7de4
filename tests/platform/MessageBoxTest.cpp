#include "platform/gui/MessageBox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "tests/support/MessageBoxRecorder.h"

namespace quillon::platform {
namespace {

using test::AnswerNow;
using test::ScopedMessageBoxRecorder;

TEST(MessageBox, DefaultAnswerIsTheDefaultButtonOfTheSet) {
  struct Case {
    std::uint32_t type;
    int answer;
  };
  const Case cases[] = {
      {MB_OK | MB_ICONERROR, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_YESNOCANCEL, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONQUESTION, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first is the default
      {MB_OK | MB_DEFBUTTON4, IDOK},
      {0xF, IDOK},  // unknown button set shows OK
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultAnswer(c.type), c.answer) << std::hex << c.type;
}

TEST(MessageBox, RecorderSeesEveryBoxAndAnswersFromItsScript) {
  ScopedMessageBoxRecorder boxes;
  boxes->Script({IDNO});
  EXPECT_EQ(AnswerNow(u"Save changes?", MB_YESNO | MB_ICONQUESTION, u"Quillon"), IDNO);
  // Script used up: the default button answers.
  EXPECT_EQ(AnswerNow(u"Timeout during suspend()", MB_ICONERROR), IDOK);
  EXPECT_EQ(AnswerNow(u"Overwrite?", MB_YESNO | MB_DEFBUTTON2), IDNO);

  const auto seen = boxes->Boxes();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].text, u"Save changes?");
  EXPECT_EQ(seen[0].caption, u"Quillon");
  EXPECT_EQ(seen[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(seen[1].text, u"Timeout during suspend()");
  EXPECT_EQ(seen[1].caption, u"");
  EXPECT_EQ(seen[1].type, MB_ICONERROR);
}

TEST(MessageBox, RecordersNestAndTheOuterOneComesBack) {
  ScopedMessageBoxRecorder outer;
  {
    ScopedMessageBoxRecorder inner;
    MessageBox(u"inner");
    EXPECT_EQ(inner->Count(), 1u);
  }
  MessageBox(u"outer");
  ASSERT_EQ(outer->Count(), 1u);
  EXPECT_EQ(outer->Boxes()[0].text, u"outer");
}

class FixedWindow final : public MessageBoxSink {
 public:
  explicit FixedWindow(std::optional<int> answer) : answer_(answer) {}
  std::optional<int> Show(const MessageBoxRequest&) override { return answer_; }

 private:
  std::optional<int> answer_;
};

TEST(MessageBox, DefaultRouteWritesToStandardErrorThenAsksTheWindow) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(AnswerNow(u"Can't load Module: \u00e9t\u00e9.",
                      MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONERROR, u"Quillon"),
            IDCANCEL);  // no window: the default button
  SetMessageBoxWindow(std::make_shared<FixedWindow>(IDOK));
  EXPECT_EQ(AnswerNow(u"Shown", MB_OKCANCEL | MB_DEFBUTTON2), IDOK);
  SetMessageBoxWindow(std::make_shared<FixedWindow>(std::nullopt));  // e.g. no display
  EXPECT_EQ(AnswerNow(u"Not shown", MB_YESNO | MB_DEFBUTTON2), IDNO);
  SetMessageBoxWindow(nullptr);
  const std::string written = testing::internal::GetCapturedStderr();

  EXPECT_THAT(written, testing::HasSubstr("Quillon: Can't load Module: \xC3\xA9t\xC3\xA9.\n"));
  EXPECT_THAT(written, testing::HasSubstr("error"));
  EXPECT_THAT(written, testing::HasSubstr("Shown\n"));
  EXPECT_THAT(written, testing::HasSubstr("Not shown\n"));
}

class RecordingWindow final : public MessageBoxSink {
 public:
  std::optional<int> Show(const MessageBoxRequest& request) override {
    shown.push_back(request.text);
    return IDOK;
  }
  std::vector<std::u16string> shown;
};

// Notices said while no window was there wait for the next window, each once, while a keeper (a
// plug-in instance) lives; a box whose caller waits for the answer got its default and is not
// shown later; the last keeper takes what was kept with it.
TEST(MessageBox, NoticesWithoutAWindowAreShownByTheNextOneOnce) {
  testing::internal::CaptureStderr();
  auto first = std::make_shared<RecordingWindow>();
  auto second = std::make_shared<RecordingWindow>();
  auto third = std::make_shared<RecordingWindow>();
  {
    UnseenMessageBoxKeeper keeper;
    MessageBox(u"A FEEDBACK path");
    MessageBox(u"A FEEDBACK path");
    EXPECT_EQ(AnswerNow(u"Overwrite?", MB_YESNO | MB_DEFBUTTON2), IDNO);
    MessageBox(u"Can't open: a.wav", MB_ICONWARNING);
    SetMessageBoxWindow(first);
    EXPECT_EQ(first->shown,
              (std::vector<std::u16string>{u"A FEEDBACK path", u"Can't open: a.wav"}));
    MessageBox(u"While it is there");
    SetMessageBoxWindow(nullptr);
    SetMessageBoxWindow(second);
    SetMessageBoxWindow(nullptr);
    EXPECT_TRUE(second->shown.empty());
    for (int i = 0; i < 40; ++i) MessageBox(u"Notice " + std::u16string(1, char16_t(u'A' + i)));
    SetMessageBoxWindow(second);
    SetMessageBoxWindow(nullptr);
    EXPECT_EQ(second->shown.size(), 16u) << "a bounded number waits";
    MessageBox(u"Gone with the keeper");
  }
  MessageBox(u"No keeper");
  SetMessageBoxWindow(third);
  SetMessageBoxWindow(nullptr);
  EXPECT_TRUE(third->shown.empty());
  EXPECT_EQ(first->shown.back(), u"While it is there");
  testing::internal::GetCapturedStderr();
}

TEST(MessageBoxThreadTest, BoxesFromManyThreadsReachOneSinkWhileSinksChange) {
  ScopedMessageBoxRecorder boxes;
  constexpr int kThreads = 4, kBoxes = 200;
  boxes->Script({IDYES, IDYES, IDYES, IDYES, IDYES});  // then the default IDNO
  std::atomic<int> yes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kBoxes; ++i)
        if (AnswerNow(u"?", MB_YESNO | MB_DEFBUTTON2) == IDYES) ++yes;
    });
  std::vector<std::shared_ptr<test::MessageBoxRecorder>> meanwhile;
  for (int i = 0; i < 20; ++i) {  // other sinks swapped in and out while the threads run
    meanwhile.push_back(std::make_shared<test::MessageBoxRecorder>());
    auto previous = InstallMessageBoxSink(meanwhile.back());
    std::this_thread::yield();
    InstallMessageBoxSink(previous);
  }
  for (auto& thread : threads) thread.join();

  std::size_t total = boxes->Count();
  for (const auto& other : meanwhile) total += other->Count();
  EXPECT_EQ(total, std::size_t{kThreads * kBoxes});  // none lost, none shown twice
  EXPECT_EQ(std::size_t(yes.load()), std::min<std::size_t>(5, boxes->Count()));  // each answer once
}

}  // namespace
}  // namespace quillon::platform
