#pragma once
// The on-screen seam of message boxes for the headless window layer (SetMessageBoxWindow): a
// headless screen has nobody to press a button, so every box answers its default button (the
// default route also writes it to standard error); the boxes that reached the screen are kept for
// tests. Any thread.

#include <mutex>
#include <vector>

#include "platform/gui/MessageBox.h"

namespace quillon::platform {

class HeadlessMessageBoxWindow final : public MessageBoxSink {
 public:
  std::optional<int> Show(const MessageBoxRequest& request) override;
  std::vector<MessageBoxRequest> Shown() const;

 private:
  mutable std::mutex mutex_;
  std::vector<MessageBoxRequest> shown_;
};

}  // namespace quillon::platform
