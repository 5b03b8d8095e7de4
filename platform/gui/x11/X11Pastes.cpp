#include "platform/gui/x11/X11Pastes.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gui/controls/MessageScope.h"
#include "platform/gui/x11/X11InputEvents.h"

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

// The pumps of this thread's connections so far: a connection counts for the others while it was
// pumped lately by the clock or by this count, so that a slow machine, whose pumps take long,
// never uncounts a connection its host still idles.
thread_local std::uint64_t tPastePumps = 0;
constexpr std::uint64_t kUnpumpedPumps = 8;

// How long the call that pastes may wait now.
std::chrono::milliseconds CallWait() {
  thread_local Clock::time_point since{};
  const Clock::time_point now = Clock::now();
  if (now - since >= kWaitShared) since = now;
  return Until(since + X11Pastes::kPasteWait);
}

}  // namespace

struct X11Pastes::Pending {
  std::shared_ptr<X11Clipboard> clipboard;
  std::shared_ptr<X11Clipboard::Request> request;
  PasteThen then;
};

// What the thread's other connections see of this one's.
struct X11Pastes::State {
  struct Held {
    XEvent event;
    Time time;  // a focus event's: the input's before it
  };
  std::vector<std::weak_ptr<Pending>> pending;
  std::deque<Held> held;
  Time lastTime = 0;
  Clock::time_point pumped = Clock::now();
  std::uint64_t pumpedAt = tPastePumps;

  // Its editor is still idled: pumped within kUnpumped or within the thread's last few pumps.
  bool Idled(Clock::time_point now) const {
    return now - pumped < kUnpumped || tPastePumps - pumpedAt < kUnpumpedPumps;
  }

  bool Waiting() {
    std::erase_if(pending, [](const std::weak_ptr<Pending>& paste) { return paste.expired(); });
    return !pending.empty();
  }
};

X11Pastes::X11Pastes() : state_(std::make_shared<State>()) {}
X11Pastes::~X11Pastes() = default;

void X11Pastes::ForEachCounted(const std::function<void(State&)>& each) {
  // The connections that pasted or held input, each with a thread whose pump found it. Kept for
  // the process, not in a thread_local: one with a destructor, made on a host's thread, would keep
  // the library loaded after the host unloads it.
  struct Counted {
    std::thread::id thread;
    std::weak_ptr<State> state;
  };
  static std::mutex lock;
  static std::vector<Counted> counted;
  const std::thread::id thread = std::this_thread::get_id();
  std::vector<std::shared_ptr<State>> states;
  {
    const std::lock_guard<std::mutex> held(lock);
    std::erase_if(counted, [](const Counted& c) { return c.state.expired(); });
    for (const Counted& c : counted)
      if (c.thread == thread)
        if (std::shared_ptr<State> state = c.state.lock()) states.push_back(std::move(state));
    if (std::find(states.begin(), states.end(), state_) == states.end()) {
      counted.push_back({thread, state_});
      states.push_back(state_);
    }
  }
  const Clock::time_point now = Clock::now();
  for (const std::shared_ptr<State>& state : states)
    if (state == state_ || state->Idled(now)) each(*state);
}

std::shared_ptr<void> X11Pastes::Start(std::shared_ptr<X11Clipboard> clipboard, ClipboardKind kind,
                                       PasteThen then) {
  std::shared_ptr<X11Clipboard::Request> request = clipboard->Ask(kind);
  if (std::optional<std::u16string> text = clipboard->Text(request, CallWait())) {
    then(std::move(*text));
    return nullptr;
  }
  auto paste =
      std::make_shared<Pending>(Pending{std::move(clipboard), std::move(request), std::move(then)});
  state_->pending.push_back(paste);
  ForEachCounted([](State&) {});
  return paste;
}

bool X11Pastes::Holding() {
  bool hold = false;
  ForEachCounted([&](State& state) { hold = hold || !state.held.empty() || state.Waiting(); });
  return hold;
}

bool X11Pastes::Hold(const XEvent& event, bool ordered) {
  if ((!IsInput(event) && !ordered) || !Holding()) return false;
  if (const std::optional<Time> time = InputTime(event)) state_->lastTime = *time;
  state_->held.push_back({event, state_->lastTime});
  return true;
}

void X11Pastes::TakeUp(const std::function<void(XEvent&)>& handle) {
  state_->pumped = Clock::now();
  state_->pumpedAt = ++tPastePumps;
  // Each pump waits a little too: an answer that a busy machine holds up lands before the next
  // input, as it would have within a longer wait.
  const Clock::time_point waitEnd = Clock::now() + kPasteWait;
  std::vector<std::weak_ptr<Pending>>& pending = state_->pending;
  for (std::size_t i = 0; i < pending.size();) {
    const std::shared_ptr<Pending> paste = pending[i].lock();
    std::optional<std::u16string> text;
    if (paste) text = paste->clipboard->Text(paste->request, Until(waitEnd));
    if (paste && !text) {
      ++i;
      continue;
    }
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
    if (!paste) continue;
    // A box's change may end controls: they go when it is done, as after an event.
    const controls::MessageScope scope;
    std::exchange(paste->then, nullptr)(std::move(*text));
  }
  // The held events go in the server's order, whichever connection has them: each once no paste
  // waits and no other connection's comes first.
  const std::shared_ptr<State> self = state_;
  while (!self->held.empty()) {
    bool next = true;
    const Time time = self->held.front().time;
    ForEachCounted([&](State& state) {
      next = next && !state.Waiting() &&
             (&state == self.get() || state.held.empty() ||
              !EarlierTime(state.held.front().time, time));
    });
    if (!next) break;
    XEvent event = self->held.front().event;
    self->held.pop_front();
    handle(event);
  }
}

}  // namespace quillon::platform
