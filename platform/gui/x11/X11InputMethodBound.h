#pragma once
// A time bound for a call into Xlib's input-method code, which waits for a server's answer
// without end, also for a server that died or stopped between a key and its answer. Past the
// bound, a thread of ours ends the wait from a display connection of its own: it sends the
// waiting connection's input-method windows (the unmapped 1x1 children of the root it made) what
// makes Xlib give up any exchange it waits in: a selection that converted to nothing, a server
// window of none, and a message whose data is not there. The call then returns, and Exceeded()
// tells that the server is to be given up. Thread of the call.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct _XDisplay;

namespace quillon::platform {

class X11InputMethodBound {
 public:
  X11InputMethodBound(_XDisplay* display, std::chrono::milliseconds bound);
  ~X11InputMethodBound();
  X11InputMethodBound(const X11InputMethodBound&) = delete;
  X11InputMethodBound& operator=(const X11InputMethodBound&) = delete;

  // Whether the call ran past the bound and had its wait ended.
  bool Exceeded() const { return exceeded_.load(); }

 private:
  // The waiting connection, as the watch needs it: its display and the ids its windows have.
 public:
  struct Waiting {
    std::string name;
    unsigned long base;
    unsigned long mask;
  };
  void Watch(const Waiting& waiting, std::chrono::milliseconds bound);

  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::atomic<bool> exceeded_{false};
  std::thread watch_;
};

}  // namespace quillon::platform
