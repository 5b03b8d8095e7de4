#include "platform/gui/x11/X11InputMethodKeys.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace quillon::platform {

namespace {

using Clock = std::chrono::steady_clock;

// A key the server took and has not answered by then was composed into what comes later.
constexpr std::chrono::milliseconds kAnswerExpiry{250};
// A key types without the server only once it is gone or given up: a late answer for it is one
// already on its way then, handled by the host calls that follow. A key like it later is
// a new one.
constexpr std::chrono::milliseconds kLateAnswerWithin{2000};
// Keys kept on each list: a server that answers none lets go of the oldest.
constexpr std::size_t kMostKept = 64;

// The server sends a key back as it was: the same key, time and window.
bool Same(const XKeyEvent& a, const XKeyEvent& b) {
  return a.type == b.type && a.keycode == b.keycode && a.time == b.time && a.window == b.window;
}

}  // namespace

struct X11InputMethodKeys::Key {
  XEvent event;
  Clock::time_point at;
};

namespace {

template <class Keys>
void Keep(Keys& keys, const XEvent& key, Clock::time_point at = Clock::now()) {
  if (keys.size() == kMostKept) keys.erase(keys.begin());
  keys.push_back({key, at});
}

// Whether the key is on the list; taken off it then.
template <class Keys>
bool TakeOff(Keys& keys, const XEvent& key) {
  const auto found = std::find_if(keys.begin(), keys.end(),
                                  [&](const auto& k) { return Same(k.event.xkey, key.xkey); });
  if (found == keys.end()) return false;
  keys.erase(found);
  return true;
}

}  // namespace

X11InputMethodKeys::X11InputMethodKeys() = default;
X11InputMethodKeys::~X11InputMethodKeys() = default;

void X11InputMethodKeys::Taken(const XEvent& key) { Keep(taken_, key); }

std::vector<XEvent> X11InputMethodKeys::Cut(const XEvent& key) {
  std::vector<XEvent> before = Unanswered();
  Keep(typedWithout_, key);
  return before;
}

std::vector<XEvent> X11InputMethodKeys::Unanswered() {
  std::vector<XEvent> keys;
  for (const Key& k : taken_) {
    keys.push_back(k.event);
    Keep(typedWithout_, k.event);
  }
  taken_.clear();
  return keys;
}

X11InputMethodKeys::Came X11InputMethodKeys::Answered(const XEvent& key) {
  // A commit: of what it composed from the keys it took.
  if (key.xkey.keycode == 0) {
    taken_.clear();
    return Came::kAnswer;
  }
  const Clock::time_point now = Clock::now();
  std::erase_if(typedWithout_, [&](const Key& k) { return now - k.at > kLateAnswerWithin; });
  // Keys that other programs send carry no time: one like another is not its answer.
  if (key.xkey.time != CurrentTime && TakeOff(typedWithout_, key)) return Came::kLateAnswer;
  // What it took before the key it sends back, it composed or kept.
  const auto answer = std::find_if(taken_.begin(), taken_.end(),
                                   [&](const Key& k) { return Same(k.event.xkey, key.xkey); });
  if (answer == taken_.end()) return Came::kKey;
  taken_.erase(taken_.begin(), answer + 1);
  return Came::kAnswer;
}

bool X11InputMethodKeys::Awaited() const {
  return !taken_.empty() && Clock::now() - taken_.back().at <= kAnswerExpiry;
}

void X11InputMethodKeys::PutBack(const XEvent& key) { Keep(putBack_, key); }

bool X11InputMethodKeys::TypesWithout(const XEvent& key) { return TakeOff(putBack_, key); }

}  // namespace quillon::platform
