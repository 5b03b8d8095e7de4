#pragma once
// A time bound for a call into Xlib's input-method code, which waits for a server's answer
// without end, also for a server that died or stopped between a key and its answer. At the
// bound, a thread of ours ends the wait from a display connection of its own (opened a little
// before, so that the end comes at the bound on a loaded machine too): it sends the
// waiting connection's input-method windows (the unmapped 1x1 children of the root it made) what
// makes Xlib give up any exchange it waits in: a selection that converted to nothing, a server
// window of none, and a message whose data is not there. The call then returns, and Exceeded()
// tells that the server did not answer in time. While a method opens, the selection conversions
// its first exchange asks are answered as the server answered our probe (X11InputMethodProbe.h):
// ended with nothing there, Xlib frees memory twice; so answered, it goes on to ask for the
// server's window, and that wait ends as any other. Thread of the call.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/x11/X11InputMethodProbe.h"

struct _XDisplay;

namespace quillon::platform {

// The windows Xlib's input-method code made on the connection whose resource ids are `base`
// outside `mask` (its own, never mapped, 1x1 children of the root), as `display` finds them.
std::vector<unsigned long> InputMethodWindows(_XDisplay* display, unsigned long base,
                                              unsigned long mask);
// Those of the connection `display` itself.
std::vector<unsigned long> InputMethodWindows(_XDisplay* display);

class X11InputMethodBound {
 public:
  // `opening`: the server's answers to the probe, while a method opens.
  X11InputMethodBound(_XDisplay* display, std::chrono::milliseconds bound,
                      const X11InputMethodProbe::Answers* opening = nullptr);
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
    std::optional<X11InputMethodProbe::Answers> opening;
  };
  void Watch(const Waiting& waiting, std::chrono::milliseconds bound);

  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::atomic<bool> exceeded_{false};
  std::thread watch_;
};

}  // namespace quillon::platform
