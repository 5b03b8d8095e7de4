/*
 * A worker thread looks up who owns the server's selection, asks that owner for its locales and
 * then its transport, and gives one verdict. The object and its thread share the answers, the
 * verdict and a pipe. The answers are written before the verdict, so a reader who sees kAnswered
 * may read them without the lock. The destructor writes to the pipe, which ends any of the
 * thread's own waits, and then joins it.
 */
#include "platform/gui/x11/X11InputMethodProbe.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <memory>

#include "platform/gui/x11/X11Connection.h"

namespace quillon::platform {

namespace {

// The selection's value converted to `target` on `window`, waited for until `cancel` is readable;
// false when refused or cancelled.
bool Convert(Display* display, ::Window window, Atom selection, const char* target, int cancel,
             std::string& value) {
  // The target's atom also names the property the answer is put in, so the two conversions asked
  // on one window stay apart.
  const Atom to = XInternAtom(display, target, False);
  XConvertSelection(display, selection, to, to, window, CurrentTime);
  XFlush(display);
  for (;;) {
    XEvent event;
    while (XCheckTypedWindowEvent(display, window, SelectionNotify, &event)) {
      if (event.xselection.target != to) continue;
      if (event.xselection.property == None) return false;
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      // The length counts 32-bit units, so up to 4096 bytes are read. True deletes the property
      // once it was read to its end.
      const bool read = XGetWindowProperty(display, window, to, 0, 1024, True, AnyPropertyType,
                                           &type, &format, &count, &after, &data) == Success &&
                        data && format == 8;
      if (read) value.assign(reinterpret_cast<const char*>(data), count);
      if (data) XFree(data);
      return read;
    }
    // The queue was emptied first: an event Xlib has already read no longer makes the socket
    // readable, and poll would sleep past it.
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {cancel, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 || fds[1].revents || (fds[0].revents & (POLLERR | POLLHUP)))
      return false;
    XEventsQueued(display, QueuedAfterReading);
  }
}

}  // namespace

X11InputMethodProbe::X11InputMethodProbe(const std::string& display, const std::string& name,
                                         std::chrono::milliseconds after) {
  answers_.server = "@server=" + name;
  if (pipe2(cancel_, O_CLOEXEC) != 0) {
    verdict_ = Verdict::kNone;
    return;
  }
  // The display's name is copied into the thread, since the caller's string may be gone before the
  // delay is over.
  thread_ = std::thread([this, display, after] { Ask(display, after); });
}

X11InputMethodProbe::~X11InputMethodProbe() {
  if (thread_.joinable()) {
    const char one = 1;
    // Nobody reads the byte, so the pipe stays readable and a wait begun later ends at once too.
    // The descriptors are closed after the join because the thread polls one of them.
    [[maybe_unused]] const ssize_t written = write(cancel_[1], &one, 1);
    thread_.join();
  }
  for (const int fd : cancel_)
    if (fd >= 0) close(fd);
}

X11InputMethodProbe::Verdict X11InputMethodProbe::Await(std::chrono::milliseconds bound) {
  std::unique_lock lock(mutex_);
  given_.wait_for(lock, bound, [this] { return Now() != Verdict::kAsking; });
  return Now();
}

bool X11InputMethodProbe::AnsweredWithin(std::chrono::milliseconds age) const {
  return Now() == Verdict::kAnswered && std::chrono::steady_clock::now() - answeredAt_ <= age;
}

void X11InputMethodProbe::Give(Verdict verdict) {
  {
    // Without the lock, a waiter in Await that has just seen kAsking but does not sleep yet would
    // miss the notification.
    const std::lock_guard lock(mutex_);
    verdict_ = verdict;
  }
  given_.notify_all();
}

void X11InputMethodProbe::Ask(const std::string& display, std::chrono::milliseconds after) {
  pollfd cancelled{cancel_[0], POLLIN, 0};
  // Zero from poll means the whole delay passed; a cancel or an error ends the probe before it
  // connects.
  if (after.count() > 0 && poll(&cancelled, 1, static_cast<int>(after.count())) != 0)
    return Give(Verdict::kNone);
  std::string why;
  const std::shared_ptr<X11Connection> own = X11Connection::Open(why, display.c_str());
  if (!own) return Give(Verdict::kNone);
  Display* d = own->Display();
  const Atom selection = XInternAtom(d, answers_.server.c_str(), False);
  const ::Window owner = XGetSelectionOwner(d, selection);
  if (owner == None) return Give(Verdict::kNone);
  const ::Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  // Filled in a copy, so that a server that answers the first question alone leaves answers_
  // without half a result.
  Answers answers = answers_;
  answers.owner = owner;
  const bool answered = Convert(d, window, selection, "LOCALES", cancel_[0], answers.locales) &&
                        Convert(d, window, selection, "TRANSPORT", cancel_[0], answers.transport);
  if (!own->Lost()) XDestroyWindow(d, window);
  if (!answered) return Give(Verdict::kNone);
  answers_ = answers;
  answeredAt_ = std::chrono::steady_clock::now();
  Give(Verdict::kAnswered);
}

}  // namespace quillon::platform
