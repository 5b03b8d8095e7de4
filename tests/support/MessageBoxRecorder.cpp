/*
 * Records message boxes and answers them from a queue, both guarded by one mutex. The scoped
 * object installs a recorder as sink and puts the previous one back, so nested scopes must end in
 * reverse order.
 */
#include "tests/support/MessageBoxRecorder.h"

namespace quillon::test {

void MessageBoxRecorder::Script(std::initializer_list<int> answers) {
  std::lock_guard lock(mutex_);
  // Appended, so a second script follows answers not yet used.
  answers_.insert(answers_.end(), answers);
}

std::vector<platform::MessageBoxRequest> MessageBoxRecorder::Boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

std::vector<std::u16string> MessageBoxRecorder::Texts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::u16string> texts;
  for (const auto& box : boxes_) texts.push_back(box.text);
  return texts;
}

std::size_t MessageBoxRecorder::Count() const {
  std::lock_guard lock(mutex_);
  return boxes_.size();
}

void MessageBoxRecorder::Clear() {
  std::lock_guard lock(mutex_);
  boxes_.clear();
  // Unused answers go too, so they cannot reach later boxes.
  answers_.clear();
}

std::optional<int> MessageBoxRecorder::Show(const platform::MessageBoxRequest& request) {
  std::lock_guard lock(mutex_);
  boxes_.push_back(request);
  // The box is already recorded by now, scripted or not.
  if (answers_.empty()) return std::nullopt;
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

ScopedMessageBoxRecorder::ScopedMessageBoxRecorder()
    : recorder_(std::make_shared<MessageBoxRecorder>()),
      previous_(platform::InstallMessageBoxSink(recorder_)) {}

ScopedMessageBoxRecorder::~ScopedMessageBoxRecorder() {
  platform::InstallMessageBoxSink(previous_);
}

int AnswerNow(std::u16string_view text, std::uint32_t type, std::u16string_view caption) {
  // Stays -1 if the callback has not run by the time MessageBox returns.
  int answer = -1;
  platform::MessageBox(text, type, caption, [&answer](int a) { answer = a; });
  return answer;
}

}  // namespace quillon::test
