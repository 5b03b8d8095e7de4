#pragma once
// A stand-in input-method server on the test display, in a process of its own, that dies (the
// process ends, as a crash ends it) at a chosen point of a client's opening. It answers what a
// server answers first: the conversions of its selection "@server=dying" to its locales and its
// transport, and a connection's first message, with a window of its own that never speaks. It
// dies right after it answered the `afterLocales`-th question for its locales (the X server has
// taken the answer), or `afterTransport` after it first answered one for its transport, whichever
// comes first. While it lives, this process's clients find it as a user's (X11InputMethodUser).
// Test thread only.

#include <chrono>
#include <optional>
#include <string>

#include "tests/support/ForkedChild.h"
#include "tests/support/X11InputMethodServer.h"

namespace quillon::test {

class X11DyingInputMethodServer {
 public:
  struct Death {
    int afterLocales = 0;  // 0: not so
    std::optional<std::chrono::microseconds> afterTransport;
  };
  explicit X11DyingInputMethodServer(Death death);
  // One still alive is killed.
  ~X11DyingInputMethodServer();
  X11DyingInputMethodServer(const X11DyingInputMethodServer&) = delete;
  X11DyingInputMethodServer& operator=(const X11DyingInputMethodServer&) = delete;

  // Starts it and returns once it serves the display; false with the reason when it cannot.
  bool Start(std::string& why);
  // Whether it died within `limit` (it is killed then).
  bool Died(std::chrono::seconds limit);

 private:
  Death death_;
  X11InputMethodUser user_;
  std::optional<ForkedChild> process_;
};

}  // namespace quillon::test
