/*
 * Plays a selection owner that sends its text piecemeal by the INCR protocol. The constructor
 * claims the selection on a connection of its own and hands that connection to a thread running
 * Serve, which passes each conversion request to Request and each deletion of the transfer's
 * property to NextPart. The transfer fields belong to that thread alone; stop and finished are
 * read or written from outside as well and are therefore atomic. The destructor must join the
 * thread before it closes the display the thread uses.
 */
#include "tests/support/X11IncrementalOwner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tests/support/X11SelectionReply.h"

namespace quillon::test {

struct X11IncrementalOwner::State {
  Display* display = nullptr;
  ::Window window = 0;
  std::atomic<bool> stop{false};
  std::atomic<int> finished{0};
  std::thread thread;

  // The transfer under way (requestor 0: none).
  ::Window requestor = 0;
  Atom property = None;
  std::size_t sent = 0;
  int parts = 0;

  void Serve(const std::string& text, std::size_t partBytes, int stallAfter);
  void Request(const XSelectionRequestEvent& r, const std::string& text);
  void NextPart(const std::string& text, std::size_t partBytes, int stallAfter);
};

X11IncrementalOwner::X11IncrementalOwner(const std::string& selection, std::string text,
                                         std::size_t partBytes, int stallAfter)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.display = XOpenDisplay(nullptr);
  if (!s.display) throw std::runtime_error("no X display");
  s.window = XCreateSimpleWindow(s.display, DefaultRootWindow(s.display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(s.display, XInternAtom(s.display, selection.c_str(), False), s.window,
                     CurrentTime);
  // The round trip makes the ownership effective at the server before the constructor returns, so
  // a client on another connection finds the owner at once.
  XSync(s.display, False);
  // The closure holds the text itself; the reference to the state stays valid because the
  // destructor joins before the state is freed.
  s.thread = std::thread([&s, text = std::move(text), partBytes, stallAfter] {
    s.Serve(text, partBytes, stallAfter);
  });
}

X11IncrementalOwner::~X11IncrementalOwner() {
  state_->stop = true;
  state_->thread.join();
  XDestroyWindow(state_->display, state_->window);
  XCloseDisplay(state_->display);
}

int X11IncrementalOwner::Finished() const { return state_->finished; }

void X11IncrementalOwner::State::Serve(const std::string& text, std::size_t partBytes,
                                       int stallAfter) {
  while (!stop) {
    if (XPending(display) == 0) {
      pollfd p{ConnectionNumber(display), POLLIN, 0};
      // The 20 ms limit bounds how long a set stop flag goes unnoticed while no event comes.
      poll(&p, 1, 20);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    // Writing a part raises PropertyNotify on the requestor too, with the state PropertyNewValue.
    // Without the test for PropertyDelete each part would trigger the next before the requestor
    // had read it.
    if (event.type == SelectionRequest) {
      Request(event.xselectionrequest, text);
    } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete &&
               event.xproperty.window == requestor && event.xproperty.atom == property) {
      NextPart(text, partBytes, stallAfter);
    }
    XFlush(display);
  }
}

void X11IncrementalOwner::State::Request(const XSelectionRequestEvent& r, const std::string& text) {
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XEvent reply = SelectionReply(r);
  if (r.target == utf8 && requestor == 0 && r.property != None) {
    // The requestor's deletions of the property ask for the parts.
    XSelectInput(display, r.requestor, PropertyChangeMask);
    // INCR carries the total size as one item of format 32, which Xlib takes as a long whatever
    // its width.
    const long size = static_cast<long>(text.size());
    XChangeProperty(display, r.requestor, r.property, XInternAtom(display, "INCR", False), 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
    requestor = r.requestor;
    property = r.property;
    sent = 0;
    parts = 0;
    reply.xselection.property = r.property;
  }
  XSendEvent(display, r.requestor, False, 0, &reply);
}

void X11IncrementalOwner::State::NextPart(const std::string& text, std::size_t partBytes,
                                          int stallAfter) {
  // The default of -1 never matches, as parts counts up from 0. After a stall the requestor stays
  // set, so later requests are refused.
  if (parts == stallAfter) return;
  // With 10 bytes and parts of 4 the sizes are 4, 4, 2 and then 0, the empty part that ends the
  // transfer; sent never passes the text's size.
  const std::size_t size = std::min(partBytes, text.size() - sent);
  XChangeProperty(display, requestor, property, XInternAtom(display, "UTF8_STRING", False), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(text.data() + sent),
                  static_cast<int>(size));
  sent += size;
  ++parts;
  if (size > 0) return;
  // Only after the empty part is the requestor let go, which allows the next transfer to start.
  XSelectInput(display, requestor, NoEventMask);
  requestor = 0;
  ++finished;
}

}  // namespace quillon::test
