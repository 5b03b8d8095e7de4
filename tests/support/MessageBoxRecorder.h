#pragma once
// Test sink for message boxes: records every box and answers from a script. Installed for the
// lifetime of a ScopedMessageBoxRecorder; safe to use from several threads at once.

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/MessageBox.h"

namespace quillon::test {

class MessageBoxRecorder final : public platform::MessageBoxSink {
 public:
  // Answers for the next boxes, in order; once they are used up, boxes answer their default
  // button.
  void Script(std::initializer_list<int> answers);
  std::vector<platform::MessageBoxRequest> Boxes() const;
  // The texts of the boxes, in order.
  std::vector<std::u16string> Texts() const;
  std::size_t Count() const;
  void Clear();

  std::optional<int> Show(const platform::MessageBoxRequest& request) override;

 private:
  mutable std::mutex mutex_;
  std::vector<platform::MessageBoxRequest> boxes_;
  std::deque<int> answers_;
};

// Shows a box through platform::MessageBox and answers its answer when it came at once (from a
// sink, or the default route's default), else -1.
int AnswerNow(std::u16string_view text, std::uint32_t type = platform::MB_OK,
              std::u16string_view caption = {});

class ScopedMessageBoxRecorder {
 public:
  ScopedMessageBoxRecorder();
  ~ScopedMessageBoxRecorder();
  ScopedMessageBoxRecorder(const ScopedMessageBoxRecorder&) = delete;
  ScopedMessageBoxRecorder& operator=(const ScopedMessageBoxRecorder&) = delete;

  MessageBoxRecorder* operator->() const { return recorder_.get(); }
  MessageBoxRecorder& operator*() const { return *recorder_; }

 private:
  std::shared_ptr<MessageBoxRecorder> recorder_;
  std::shared_ptr<platform::MessageBoxSink> previous_;
};

}  // namespace quillon::test
