#include "platform/gui/x11/X11InputMethodKeys.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace quillon::platform {

namespace {

using Clock = std::chrono::steady_clock;

// A key the server took and has not answered by then was composed into what comes later.
constexpr std::chrono::milliseconds kAnswerExpiry{250};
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
void Keep(Keys& keys, const XEvent& key) {
  if (keys.size() == kMostKept) keys.erase(keys.begin());
  keys.push_back({key, Clock::now()});
}

template <class Keys>
auto Find(Keys& keys, const XEvent& key) {
  return std::find_if(keys.begin(), keys.end(),
                      [&](const auto& k) { return Same(k.event.xkey, key.xkey); });
}

}  // namespace

X11InputMethodKeys::X11InputMethodKeys() = default;
X11InputMethodKeys::~X11InputMethodKeys() = default;

void X11InputMethodKeys::Taken(const XEvent& key) { Keep(taken_, key); }

void X11InputMethodKeys::TypedWithout(const XEvent& key) { Keep(typedWithout_, key); }

bool X11InputMethodKeys::Answered(const XEvent& key) {
  // A commit: of what it composed from the keys it took.
  if (key.xkey.keycode == 0) {
    taken_.clear();
    return false;
  }
  if (const auto late = Find(typedWithout_, key); late != typedWithout_.end()) {
    typedWithout_.erase(late);
    return true;
  }
  // What it took before the key it sends back, it composed or kept.
  if (const auto answer = Find(taken_, key); answer != taken_.end())
    taken_.erase(taken_.begin(), answer + 1);
  return false;
}

bool X11InputMethodKeys::Awaited() const {
  return !taken_.empty() && Clock::now() - taken_.back().at <= kAnswerExpiry;
}

std::vector<XEvent> X11InputMethodKeys::Orphans() {
  std::vector<XEvent> orphans;
  for (const Key& k : taken_) orphans.push_back(k.event);
  taken_.clear();
  typedWithout_.clear();
  return orphans;
}

}  // namespace quillon::platform
