#pragma once
// The keys an input-method server was given, followed to their answers (the key sent back, or a
// commit), so that every key types once: those it took and has not answered yet, which type
// without it when it dies or is given up, or when a later key does; those that typed without it,
// whose late answers are dropped; and those put back in the queue to type without it, which pass
// the method when they come again. GUI thread of the connection.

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
  // A key that types without the server (it did not answer in time, or went): the keys it took
  // before it that still wait for their answers, oldest first, type first. Their late answers,
  // and the key's, are dropped.
  std::vector<_XEvent> Cut(const _XEvent& key);
  // Every key the server took and never answered, oldest first (it went): they type without it,
  // and their answers, should any come, are dropped.
  std::vector<_XEvent> Unanswered();
  // A key the server did not take: one it sends back, or a commit (key code 0). Whether it is the
  // late answer for a key that typed without it (dropped then).
  bool Answered(const _XEvent& key);
  // Whether a key the server took lately still waits for its answer.
  bool Awaited() const;
  // A key put back in the queue to type without the server.
  void PutBack(const _XEvent& key);
  // Whether the key is one put back: it passes the method as it comes again.
  bool TypesWithout(const _XEvent& key);

 private:
  struct Key;
  std::vector<Key> taken_;
  std::vector<Key> typedWithout_;
  std::vector<Key> putBack_;
};

}  // namespace quillon::platform
