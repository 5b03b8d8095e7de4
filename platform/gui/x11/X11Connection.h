#pragma once
// One display connection of our own per open editor, never the host's: the host may not have
// called XInitThreads and may read its own connection on another thread. X errors on our
// connections are counted and swallowed (a window the host destroyed under us is not a reason to
// end the host's process); errors on any other connection go to the handler that was installed
// before ours. A connection of ours that is lost (the server died) marks itself lost instead of
// letting Xlib end the process: its windows count as gone and it makes no further requests, so
// only its editor ends. GUI thread (Lost: any thread).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _XDisplay;
union _XEvent;

namespace quillon::platform {

class X11Window;

class X11Connection {
 public:
  // Null, with the reason, when no display is reachable ($DISPLAY unset or refusing us).
  static std::shared_ptr<X11Connection> Open(std::string& why);
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  _XDisplay* Display() const { return display_; }
  int Fd() const;
  // Whether the server went away under us.
  bool Lost() const { return lost_; }
  // Whether the window exists on the server (one round trip).
  bool WindowExists(unsigned long id);
  // Errors the server reported on this connection so far.
  std::uint32_t ErrorCount() const;

  void Add(X11Window* window) { windows_.push_back(window); }
  void Remove(X11Window* window);
  // Pending events to their windows without blocking, due timers, then paints.
  void Pump();

 private:
  explicit X11Connection(_XDisplay* display) : display_(display) {}
  X11Window* Find(unsigned long id) const;
  // Once lost, every window counts as gone; answers whether it is lost.
  bool LoseWindowsIfLost();

  _XDisplay* display_;
  std::atomic<bool> lost_{false};
  std::vector<X11Window*> windows_;
};

}  // namespace quillon::platform
