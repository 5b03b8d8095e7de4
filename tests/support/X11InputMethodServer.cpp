/*
 * Runs an installed input-method server as a child process and makes this process's clients use
 * it. Start first sets the locale and XMODIFIERS through X11InputMethodUser, then spawns the
 * program with a small environment and polls the X server until the program's selection has an
 * owner; that ownership is the sign of readiness here, and its loss the sign of the end in Kill.
 * The process id is shared between threads as an atomic, with 0 for no process.
 */
#include "tests/support/X11InputMethodServer.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace quillon::test {

namespace {

constexpr const char* kLocale = "de_DE.UTF-8";

struct Served {
  const char* name;  // in XMODIFIERS
  const char* selection;
  std::vector<std::string> argv;
  const char* package;
};

Served Of(X11InputMethodServer::Kind kind) {
  if (kind == X11InputMethodServer::Kind::kUim)
    return {"uim", "@server=uim", {"uim-xim", "--engine=anthy-utf8"}, "uim-xim and uim-anthy"};
  // Its X11 input-method front end and the plain keyboard, nothing that needs a session bus.
  return {
      "fcitx", "@server=fcitx", {"fcitx5", "--disable=all", "--enable=xim,xcb,keyboard"}, "fcitx5"};
}

// Polls `done` every 10 ms for at most 10 s.
template <class F>
bool WaitFor(F done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

X11InputMethodUser::X11InputMethodUser() {
  const char* locale = std::setlocale(LC_CTYPE, nullptr);
  // Copied, because a later setlocale may overwrite the string it returned.
  previousLocale_ = locale ? locale : "C";
  const char* modifiers = std::getenv("XMODIFIERS");
  // Tells an unset variable from an empty one, so that the destructor restores exactly what was
  // there.
  hadModifiers_ = modifiers != nullptr;
  if (modifiers) previousModifiers_ = modifiers;
}

X11InputMethodUser::~X11InputMethodUser() {
  std::setlocale(LC_CTYPE, previousLocale_.c_str());
  if (hadModifiers_)
    setenv("XMODIFIERS", previousModifiers_.c_str(), 1);
  else
    unsetenv("XMODIFIERS");
}

bool X11InputMethodUser::Use(const std::string& name, std::string& why) {
  // A failed setlocale changes nothing, and XMODIFIERS is not touched yet either, so a refusal
  // leaves the process as it was.
  if (!std::setlocale(LC_CTYPE, kLocale)) {
    why = std::string("no locale ") + kLocale + " (./run deps makes it)";
    return false;
  }
  setenv("XMODIFIERS", ("@im=" + name).c_str(), 1);
  return true;
}

X11InputMethodServer::X11InputMethodServer(Kind kind) : kind_(kind) {
  // The temporary stream closes at the end of the statement, so the settings are on disk before
  // Start can launch a server that has this folder as its home.
  std::ofstream(home_ / ".uim") << "(define default-im-name 'anthy-utf8)\n"
                                   "(define enable-im-switch #f)\n";
}

X11InputMethodServer::~X11InputMethodServer() { Kill(); }

// Asks the X server, not the process, so a server halted by Stop still counts as serving.
bool X11InputMethodServer::Serving() const {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const Atom selection = XInternAtom(display, Of(kind_).selection, False);
  const bool serving = XGetSelectionOwner(display, selection) != None;
  XCloseDisplay(display);
  return serving;
}

bool X11InputMethodServer::Start(std::string& why) {
  Served served = Of(kind_);
  if (!user_.Use(served.name, why)) return false;
  // Built from nothing but these entries and our DISPLAY and PATH: the user's own settings, and
  // the XMODIFIERS just set for our clients, do not reach the server.
  std::vector<std::string> environment{"HOME=" + home_.Path().string(), "LANG=C.UTF-8",
                                       "XDG_RUNTIME_DIR=" + home_.Path().string()};
  for (char** entry = environ; *entry; ++entry) {
    const std::string e = *entry;
    if (e.rfind("DISPLAY=", 0) == 0 || e.rfind("PATH=", 0) == 0) environment.push_back(e);
  }
  std::vector<char*> envp;
  // Pointers are taken only once the vector is complete; growing it later could move the strings
  // and leave the pointers dangling.
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (std::string& a : served.argv) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    why = served.argv[0] + " could not be started (is " + served.package + " installed?)";
    return false;
  }
  // Stored before the wait, so that Kill can already end a server that is slow to appear.
  pid_ = pid;
  if (WaitFor([&] { return Serving(); })) return true;
  why = served.argv[0] + " did not serve the display within 10 s";
  Kill();
  return false;
}

void X11InputMethodServer::Kill() {
  // The exchange gives the id to one caller only, so a second Kill, such as the destructor's,
  // neither signals nor reaps an id that may have been reused.
  const int pid = pid_.exchange(0);
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  // The X server drops its selection when it has cleaned up after it: its windows are gone then,
  // and every client has been told.
  WaitFor([&] { return !Serving(); });
}

void X11InputMethodServer::Stop() {
  // An id of 0 must not reach kill, which would then signal our whole process group.
  if (const int pid = pid_.load(); pid > 0) kill(pid, SIGSTOP);
}

void X11InputMethodServer::Continue() {
  if (const int pid = pid_.load(); pid > 0) kill(pid, SIGCONT);
}

}  // namespace quillon::test
