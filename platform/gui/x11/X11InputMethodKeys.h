#pragma once
// The keys an input-method server was given, followed to their answers: those it took and has not
// answered yet (the key sent back, or a commit), which type without it when it dies or is given
// up, and those that typed without it because it answered past the bound, whose late answer (the
// key sent back) is dropped: every key types once. GUI thread of the connection.

#include <chrono>
#include <vector>

union _XEvent;

namespace quillon::platform {

class X11InputMethodKeys {
 public:
  X11InputMethodKeys();
  ~X11InputMethodKeys();
  X11InputMethodKeys(const X11InputMethodKeys&) = delete;
  X11InputMethodKeys& operator=(const X11InputMethodKeys&) = delete;

  // A key the server took: its answer comes later.
  void Taken(const _XEvent& key);
  // A key the server had but did not answer in time: it typed without it.
  void TypedWithout(const _XEvent& key);
  // A key the server did not take: one it sends back, or a commit (key code 0). Whether it is the
  // late answer for a key that typed without it (dropped then).
  bool Answered(const _XEvent& key);
  // Whether a key the server took lately still waits for its answer.
  bool Awaited() const;
  // The keys the server took and never answered, oldest first; everything is forgotten (the
  // server goes).
  std::vector<_XEvent> Orphans();

 private:
  struct Key;
  std::vector<Key> taken_;
  std::vector<Key> typedWithout_;
};

}  // namespace quillon::platform
