#include "platform/gui/x11/X11Pastes.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/gui/controls/MessageScope.h"

namespace quillon::platform {

namespace {
using Clock = std::chrono::steady_clock;

// The calls that paste within this time share one short wait: an idle call that pumps several
// windows of ours (the editor, a panel window, a dialog) never waits longer than one paste would.
constexpr auto kWaitShared = std::chrono::milliseconds(100);

std::chrono::milliseconds Until(Clock::time_point end) {
  return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()),
                  std::chrono::milliseconds(0));
}

// How long the call that pastes may wait now.
std::chrono::milliseconds CallWait() {
  thread_local Clock::time_point since{};
  const Clock::time_point now = Clock::now();
  if (now - since >= kWaitShared) since = now;
  return Until(since + X11Pastes::kPasteWait);
}

bool IsInput(const XEvent& event) {
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify:
    case FocusIn:
    case FocusOut:
      return true;
    default:
      return false;
  }
}
}  // namespace

struct X11Pastes::Pending {
  std::shared_ptr<X11Clipboard> clipboard;
  std::shared_ptr<X11Clipboard::Request> request;
  PasteThen then;
};

X11Pastes::X11Pastes() = default;
X11Pastes::~X11Pastes() = default;

std::shared_ptr<void> X11Pastes::Start(std::shared_ptr<X11Clipboard> clipboard, ClipboardKind kind,
                                       PasteThen then) {
  std::shared_ptr<X11Clipboard::Request> request = clipboard->Ask(kind);
  if (std::optional<std::u16string> text = clipboard->Text(request, CallWait())) {
    then(std::move(*text));
    return nullptr;
  }
  auto paste =
      std::make_shared<Pending>(Pending{std::move(clipboard), std::move(request), std::move(then)});
  pending_.push_back(paste);
  return paste;
}

bool X11Pastes::Hold(const XEvent& event) {
  if (!IsInput(event) || (held_.empty() && !Waiting())) return false;
  held_.push_back(event);
  return true;
}

void X11Pastes::TakeUp(const std::function<void(XEvent&)>& handle) {
  // Each pump waits a little too: an answer that a busy machine holds up lands before the next
  // input, as it would have within a longer wait.
  const Clock::time_point waitEnd = Clock::now() + kPasteWait;
  for (std::size_t i = 0; i < pending_.size();) {
    const std::shared_ptr<Pending> paste = pending_[i].lock();
    std::optional<std::u16string> text;
    if (paste) text = paste->clipboard->Text(paste->request, Until(waitEnd));
    if (paste && !text) {
      ++i;
      continue;
    }
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
    if (!paste) continue;
    // A box's change may end controls: they go when it is done, as after an event.
    const controls::MessageScope scope;
    std::exchange(paste->then, nullptr)(std::move(*text));
  }
  while (!held_.empty() && !Waiting()) {
    XEvent event = held_.front();
    held_.erase(held_.begin());
    handle(event);
  }
}

bool X11Pastes::Waiting() {
  std::erase_if(pending_, [](const std::weak_ptr<Pending>& paste) { return paste.expired(); });
  return !pending_.empty();
}

}  // namespace quillon::platform
