/*
 * Serves a fixed number of input-method requests and then reads on without answering. Start claims
 * the selection, announces it on the root window and passes the open display to a thread running
 * Serve, which owns it from then on and closes it. The destructor ends that thread with a byte
 * through a pipe, the one channel between the two.
 */
#include "tests/support/X11SilentInputMethodServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

#include "tests/support/X11InputMethodAnswers.h"

namespace quillon::test {

X11SilentInputMethodServer::X11SilentInputMethodServer(int answers) : answers_(answers) {}

X11SilentInputMethodServer::~X11SilentInputMethodServer() {
  // There is a thread only after a successful Start; without one nobody would read the byte.
  if (thread_.joinable()) {
    const char one = 1;
    [[maybe_unused]] const ssize_t written = write(stop_[1], &one, 1);
    thread_.join();
  }
  for (const int fd : stop_)
    if (fd >= 0) close(fd);
}

bool X11SilentInputMethodServer::Start(std::string& why) {
  if (!user_.Use("silent", why)) return false;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    why = "no X display";
    return false;
  }
  if (pipe2(stop_, O_CLOEXEC) != 0) {
    XCloseDisplay(display);
    why = "no pipe";
    return false;
  }
  const ::Window root = DefaultRootWindow(display);
  const ::Window owner = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  Atom selection = XInternAtom(display, "@server=silent", False);
  XSetSelectionOwner(display, selection, owner, CurrentTime);
  // Appended, so the entries of other servers in the list survive.
  XChangeProperty(display, root, XInternAtom(display, "XIM_SERVERS", False), XA_ATOM, 32,
                  PropModeAppend, reinterpret_cast<unsigned char*>(&selection), 1);
  // Ownership and announcement are in force once Start returns, and this thread makes no further
  // use of the display.
  XSync(display, False);
  thread_ = std::thread([this, display] { Serve(display); });
  return true;
}

void X11SilentInputMethodServer::Serve(void* opaque) {
  Display* display = static_cast<Display*>(opaque);
  const Atom locales = XInternAtom(display, "LOCALES", False);
  const Atom connect = XInternAtom(display, "_XIM_XCONNECT", False);
  // A null locale only queries: this is the name that Start's call of Use has set.
  const std::string locale = "@locale=" + std::string(std::setlocale(LC_CTYPE, nullptr));
  int asked = 0;
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != SelectionRequest && event.type != ClientMessage) continue;
      // Every request or client message counts, answered or not. With 2 answers the first two get
      // a reply, and the third is taken off the queue and dropped.
      if (asked++ >= answers_) continue;
      if (event.type == SelectionRequest) {
        const XSelectionRequestEvent& r = event.xselectionrequest;
        AnswerConversion(display, r, r.target == locales ? locale : "@transport=X/");
      } else if (event.xclient.message_type == connect) {
        AnswerConnection(display, event.xclient);
      }
      XFlush(display);
    }
    // Polled only after XPending reported nothing, as events Xlib has already read into its queue
    // would not make the socket readable.
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 || fds[1].revents) break;
  }
  XSetSelectionOwner(display, XInternAtom(display, "@server=silent", False), None, CurrentTime);
  XCloseDisplay(display);
}

}  // namespace quillon::test
