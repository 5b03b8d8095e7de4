/*
 * Records each message box request under a lock and answers with no button; readers get a copy of
 * the record.
 */
#include "platform/gui/HeadlessMessageBox.h"

namespace quillon::platform {

std::optional<int> HeadlessMessageBoxWindow::Show(const MessageBoxRequest& request) {
  std::lock_guard lock(mutex_);
  shown_.push_back(request);
  return std::nullopt;
}

std::vector<MessageBoxRequest> HeadlessMessageBoxWindow::Shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

}  // namespace quillon::platform
