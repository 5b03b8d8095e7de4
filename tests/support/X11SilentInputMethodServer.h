#pragma once
// An input-method server on the test display that answers its clients' first requests and then
// nothing more, as a server that hangs in the middle of a connection: on a thread of its own, it
// owns the selection "@server=silent" and announces it on the root window; the first `answers`
// requests it gets (the selection conversions a connection starts with, its locales and its
// transport, then the connection's own message) are answered as a real server answers them, the
// rest never. While it lives, this process's clients find it as a user's (X11InputMethodUser).
// Test thread only.

#include <string>
#include <thread>

#include "tests/support/X11InputMethodServer.h"

namespace quillon::test {

class X11SilentInputMethodServer {
 public:
  explicit X11SilentInputMethodServer(int answers);
  ~X11SilentInputMethodServer();
  X11SilentInputMethodServer(const X11SilentInputMethodServer&) = delete;
  X11SilentInputMethodServer& operator=(const X11SilentInputMethodServer&) = delete;

  // Starts serving; false with the reason when it cannot.
  bool Start(std::string& why);

 private:
  void Serve(void* display);  // its Display, the thread's from now on

  int answers_;
  X11InputMethodUser user_;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace quillon::test
