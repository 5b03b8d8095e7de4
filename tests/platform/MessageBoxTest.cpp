#include "platform/gui/MessageBox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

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

// Notices an instance said while no window of its was there wait for its next window, each once;
// a box whose caller waits for the answer got its default and is not shown later; the instance
// takes what was kept with it. What nobody says with no window there is on record only.
TEST(MessageBox, NoticesWithoutAWindowAreShownByTheNextOneOnce) {
  testing::internal::CaptureStderr();
  auto first = std::make_shared<RecordingWindow>();
  auto second = std::make_shared<RecordingWindow>();
  auto third = std::make_shared<RecordingWindow>();
  {
    auto instance = std::make_shared<MessageBoxSpeaker>(u"Instance");
    const SpeakingFor speaking(instance);
    MessageBox(u"A FEEDBACK path");
    MessageBox(u"A FEEDBACK path");
    EXPECT_EQ(AnswerNow(u"Overwrite?", MB_YESNO | MB_DEFBUTTON2), IDNO);
    MessageBox(u"Can't open: a.wav", MB_ICONWARNING);
    instance->SetWindow(first, 1);
    EXPECT_EQ(first->shown,
              (std::vector<std::u16string>{u"A FEEDBACK path", u"Can't open: a.wav"}));
    MessageBox(u"While it is there");
    instance->SetWindow(nullptr, 0);
    instance->SetWindow(second, 1);
    instance->SetWindow(nullptr, 0);
    EXPECT_TRUE(second->shown.empty());
    for (int i = 0; i < 40; ++i) MessageBox(u"Notice " + std::u16string(1, char16_t(u'A' + i)));
    instance->SetWindow(second, 1);
    instance->SetWindow(nullptr, 0);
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

// Remembers every box it shows, from any thread.
class SeenWindow final : public MessageBoxSink {
 public:
  std::optional<int> Show(const MessageBoxRequest& request) override {
    const std::lock_guard lock(mutex_);
    seen_.push_back(request);
    return IDOK;
  }
  std::vector<MessageBoxRequest> Seen() const {
    const std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<MessageBoxRequest> seen_;
};

// What an instance says shows in its own window only, titled with its name when the box has no
// caption and placed over its owner window. Said while it has no window, a notice waits for its
// window (once) and a question gets its default; what no window of its showed goes with it. What
// nobody says keeps the route of the whole process.
TEST(MessageBox, ABoxSaidForAnInstanceShowsInItsOwnWindowOnly) {
  testing::internal::CaptureStderr();
  auto first = std::make_shared<MessageBoxSpeaker>(u"First Synth");
  auto second = std::make_shared<MessageBoxSpeaker>(u"Second");
  const auto firstWindow = std::make_shared<SeenWindow>();
  const auto secondWindow = std::make_shared<SeenWindow>();
  const auto anyWindow = std::make_shared<SeenWindow>();
  {
    const SpeakingFor speaking(first);
    MessageBox(u"A FEEDBACK path");
    MessageBox(u"A FEEDBACK path");
    EXPECT_EQ(AnswerNow(u"Overwrite?", MB_YESNO | MB_DEFBUTTON2), IDNO);
    {
      const SpeakingFor nobody(nullptr);
      EXPECT_EQ(CurrentSpeaker(), nullptr);
      MessageBox(u"Said for nobody, with no keeper");
    }
    EXPECT_EQ(CurrentSpeaker(), first);
  }
  EXPECT_EQ(CurrentSpeaker(), nullptr);
  SetMessageBoxWindow(anyWindow);
  second->SetWindow(secondWindow, 0x222);
  EXPECT_TRUE(secondWindow->Seen().empty()) << "another instance's window";
  first->SetName(u"First Synth \u00e9");
  first->SetWindow(firstWindow, 0x111);
  EXPECT_EQ(first->Owner(), 0x111u);
  {
    const SpeakingFor speaking(second);
    MessageBox(u"Can't open a.wav", MB_ICONWARNING, u"Wave Player");
  }
  first->SetWindow(nullptr, 0x111);
  EXPECT_EQ(first->Owner(), 0u);
  {
    const SpeakingFor speaking(first);
    MessageBox(u"Kept, then gone with its instance");
  }
  first.reset();
  second->SetWindow(nullptr, 0);
  second->SetWindow(secondWindow, 0x222);
  SetMessageBoxWindow(nullptr);
  testing::internal::GetCapturedStderr();

  const std::vector<MessageBoxRequest> firstSeen = firstWindow->Seen();
  ASSERT_EQ(firstSeen.size(), 1u);
  EXPECT_EQ(firstSeen[0].text, u"A FEEDBACK path");
  EXPECT_EQ(firstSeen[0].caption, u"First Synth \u00e9") << "its name when it shows";
  EXPECT_EQ(firstSeen[0].owner, 0x111u);
  const std::vector<MessageBoxRequest> secondSeen = secondWindow->Seen();
  ASSERT_EQ(secondSeen.size(), 1u);
  EXPECT_EQ(secondSeen[0].caption, u"Wave Player") << "a caption of its own stays";
  EXPECT_EQ(secondSeen[0].owner, 0x222u);
  EXPECT_TRUE(anyWindow->Seen().empty());
}

// Instances saying notices on threads of their own while their windows come and go: each window
// shows each of its own instance's notices once, and none of another's.
TEST(MessageBoxThreadTest, EachInstancesNoticesReachItsOwnWindowOnceWhileWindowsChange) {
  testing::internal::CaptureStderr();
  constexpr int kInstances = 3, kNotices = 16;
  std::vector<std::shared_ptr<MessageBoxSpeaker>> speakers;
  std::vector<std::shared_ptr<SeenWindow>> windows;
  for (int i = 0; i < kInstances; ++i) {
    speakers.push_back(
        std::make_shared<MessageBoxSpeaker>(u"Instance " + std::u16string(1, char16_t(u'A' + i))));
    windows.push_back(std::make_shared<SeenWindow>());
  }
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kInstances; ++i)
    threads.emplace_back([&, i] {
      const SpeakingFor speaking(speakers[i]);
      for (int n = 0; n < kNotices; ++n)
        MessageBox(u"Notice " + std::u16string(1, char16_t(u'a' + n)));
      ++done;
    });
  for (int round = 0; done.load() < kInstances; ++round) {
    const int i = round % kInstances;
    speakers[i]->SetWindow(round % 2 ? windows[i] : nullptr, 1);
    std::this_thread::yield();
  }
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kInstances; ++i) speakers[i]->SetWindow(windows[i], 1);
  testing::internal::GetCapturedStderr();

  for (int i = 0; i < kInstances; ++i) {
    std::vector<std::u16string> texts;
    for (const MessageBoxRequest& box : windows[i]->Seen()) {
      EXPECT_EQ(box.caption, speakers[i]->Name());
      texts.push_back(box.text);
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts.size(), std::size_t{kNotices});
    EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end()) << "none twice";
  }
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
