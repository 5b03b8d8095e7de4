#pragma once
// A real input-method server on the test display, in a home folder of its own. Uim: as a Japanese
// user runs one, Debian's uim-xim with Anthy: Shift+Space turns Anthy's kana input on, letters
// then compose kana (romaji: "ka" is か) and Return commits what was composed, in one piece; it
// answers a key within the client's own exchange. Fcitx: fcitx5 with its plain keyboard, as a
// desktop starts one for every program: it answers each key later, as a new event after a round
// trip. While it lives, this process's clients find it as a user's do: XMODIFIERS names it, and
// the character type of the locale is de_DE.UTF-8, one that the server serves (./run deps makes
// it); both are put back when it goes. Test thread only (Kill, Stop and Continue: any thread).

#include <atomic>
#include <string>

#include "tests/support/TempFolder.h"

namespace quillon::test {

// This process's clients as a user of the input-method server `name` has them: XMODIFIERS names
// it and the character type of the locale is de_DE.UTF-8; both are put back when it goes.
class X11InputMethodUser {
 public:
  X11InputMethodUser();
  ~X11InputMethodUser();
  X11InputMethodUser(const X11InputMethodUser&) = delete;
  X11InputMethodUser& operator=(const X11InputMethodUser&) = delete;
  // False with the reason when the locale is missing.
  bool Use(const std::string& name, std::string& why);

 private:
  std::string previousLocale_;
  std::string previousModifiers_;
  bool hadModifiers_ = false;
};

class X11InputMethodServer {
 public:
  enum class Kind { kUim, kFcitx };
  explicit X11InputMethodServer(Kind kind = Kind::kUim);
  ~X11InputMethodServer();
  X11InputMethodServer(const X11InputMethodServer&) = delete;
  X11InputMethodServer& operator=(const X11InputMethodServer&) = delete;

  // Starts the server and waits (at most 10 s) until it serves the display; false with the
  // reason when it cannot (the package or the locale is missing: the test then skips).
  bool Start(std::string& why);
  // SIGKILL, as a crash or an update ends it; returns once the X server has seen it go.
  void Kill();
  // SIGSTOP and SIGCONT: a server that hangs, and one that goes on.
  void Stop();
  void Continue();

 private:
  bool Serving() const;

  Kind kind_;
  TempFolder home_;
  std::atomic<int> pid_{0};
  X11InputMethodUser user_;
};

}  // namespace quillon::test
