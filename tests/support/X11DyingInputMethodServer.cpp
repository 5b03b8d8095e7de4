#include "tests/support/X11DyingInputMethodServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <clocale>

#include "tests/support/X11InputMethodAnswers.h"

namespace quillon::test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSelection = "@server=dying";

// Its selection among the servers the root window announces, once.
void Announce(Display* display, Atom selection) {
  const ::Window root = DefaultRootWindow(display);
  const Atom servers = XInternAtom(display, "XIM_SERVERS", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool there = false;
  // Xlib hands back 32-bit format items as an array of unsigned long, even where long has 64 bits.
  if (XGetWindowProperty(display, root, servers, 0, 1024, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32)
    for (unsigned long i = 0; i < count; ++i)
      there = there || reinterpret_cast<const unsigned long*>(data)[i] == selection;
  if (data) XFree(data);
  // Appending keeps the entries of other servers.
  if (!there)
    XChangeProperty(display, root, servers, XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<unsigned char*>(&selection), 1);
}

// The server's process: serves until its death, then ends as a crash ends it.
[[noreturn]] void Serve(const X11DyingInputMethodServer::Death& death, const std::string& locale,
                        int ready) {
  // Errors (a client's window gone before its answer) are no reason to end otherwise.
  // Not past its test's run, whatever happens to the client.
  alarm(60);
  // Xlib's default handler would exit the process on a protocol error.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Display* display = XOpenDisplay(nullptr);
  if (!display) _exit(1);
  const Atom selection = XInternAtom(display, kSelection, False);
  const Atom locales = XInternAtom(display, "LOCALES", False);
  const Atom transport = XInternAtom(display, "TRANSPORT", False);
  const Atom connect = XInternAtom(display, "_XIM_XCONNECT", False);
  const ::Window owner =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, selection, owner, CurrentTime);
  Announce(display, selection);
  // The display must have handled the ownership and the announcement before the test is told to go
  // on.
  XSync(display, False);
  const char one = 1;
  if (write(ready, &one, 1) != 1) _exit(1);
  close(ready);
  int localesAnswered = 0;
  std::optional<Clock::time_point> due;
  for (;;) {
    // Events Xlib has already read from the socket would not wake poll, so its queue is emptied
    // first.
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == SelectionRequest && event.xselectionrequest.selection == selection) {
        const XSelectionRequestEvent& r = event.xselectionrequest;
        AnswerConversion(display, r, r.target == locales ? "@locale=" + locale : "@transport=X/");
        // The sync delivers this last answer before the process ends.
        if (r.target == locales && ++localesAnswered == death.afterLocales) {
          XSync(display, False);
          _exit(0);
        }
        // Only the first transport request starts the clock; later ones do not put the death off.
        if (r.target == transport && !due && death.afterTransport)
          due = Clock::now() + *death.afterTransport;
      } else if (event.type == ClientMessage && event.xclient.message_type == connect) {
        AnswerConnection(display, event.xclient);
      }
      XFlush(display);
    }
    int wait = -1;
    if (due) {
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(*due - Clock::now());
      if (left.count() <= 0) _exit(0);
      // Rounded up, so 1500 microseconds wait 2 ms; rounding down would wake too early and spin.
      wait = static_cast<int>((left.count() + 999) / 1000);
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    if (poll(&fd, 1, wait) < 0 || (fd.revents & (POLLERR | POLLHUP))) _exit(1);
    if (due && Clock::now() >= *due) _exit(0);
  }
}

}  // namespace

X11DyingInputMethodServer::X11DyingInputMethodServer(Death death) : death_(death) {}

X11DyingInputMethodServer::~X11DyingInputMethodServer() = default;

bool X11DyingInputMethodServer::Start(std::string& why) {
  if (!user_.Use("dying", why)) return false;
  int ready[2];
  if (pipe(ready) != 0) {
    why = "no pipe";
    return false;
  }
  // The locale is taken from the test process, so that the server offers the one its client uses.
  const std::string locale = std::setlocale(LC_CTYPE, nullptr);
  process_.emplace([&] {
    close(ready[0]);
    Serve(death_, locale, ready[1]);
  });
  // With the parent's write end closed, a child that dies early gives end of file at once instead
  // of using up the 10 s.
  close(ready[1]);
  pollfd fd{ready[0], POLLIN, 0};
  char byte = 0;
  const bool serving = poll(&fd, 1, 10000) == 1 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  if (!serving) {
    why = "the stand-in server did not serve the display within 10 s";
    process_.reset();
  }
  return serving;
}

bool X11DyingInputMethodServer::Died(std::chrono::seconds limit) {
  // Without a process, never started or dropped after a failed start, the answer is true.
  return !process_ || process_->Wait(limit).has_value();
}

}  // namespace quillon::test
