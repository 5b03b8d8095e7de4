#pragma once
// The keys an input-method server was given, followed to their answers (the key sent back, or a
// commit), so that every key types once: those it took and has not answered yet (also past the
// bound of its wait: it acts on them when it runs again), which type without it when it dies or is
// given up; those that typed without it, whose answers already on their way are dropped; and those
// put back in the queue to type without it, which pass the method when they come again. GUI thread
// of the connection.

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
  // A key that types without the server (it went while the key waited for it): the keys it took
  // before it that still wait for their answers, oldest first, type first. Their late answers,
  // and the key's, are dropped.
  std::vector<_XEvent> Cut(const _XEvent& key);
  // Every key the server took and never answered, oldest first (it went): they type without it,
  // and their answers, should any come, are dropped.
  std::vector<_XEvent> Unanswered();
  // What a key the server did not take is: one it sends back, or a commit (key code 0), is its
  // answer; the late answer for a key that typed without it lately is dropped (a key of no time,
  // another program's, never is one); any other types as it is.
  enum class Came { kKey, kAnswer, kLateAnswer };
  Came Answered(const _XEvent& key);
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
