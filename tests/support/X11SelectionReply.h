#pragma once
// The answer an owner of a selection sends a request, refusing it until a property is set. Test
// owners' threads.

#include <X11/Xlib.h>

namespace quillon::test {

inline XEvent SelectionReply(const XSelectionRequestEvent& request) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = None;
  return reply;
}

}  // namespace quillon::test
