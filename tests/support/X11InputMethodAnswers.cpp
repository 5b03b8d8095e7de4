/*
 * Builds the two replies with which an input-method server begins a conversation, on the display
 * of the calling server. Both only queue their requests, so the caller has to flush the connection
 * before the client can see them.
 */
#include "tests/support/X11InputMethodAnswers.h"

namespace quillon::test {

void AnswerConversion(Display* display, const XSelectionRequestEvent& asked,
                      const std::string& value) {
  // The value must be in the property before the notification goes out, since the client reads it
  // as soon as it is notified.
  XChangeProperty(display, asked.requestor, asked.property, asked.target, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(value.data()),
                  static_cast<int>(value.size()));
  XEvent notify{};
  notify.xselection = {
      SelectionNotify, 0,         True, display, asked.requestor, asked.selection, asked.target,
      asked.property,  asked.time};
  XSendEvent(display, asked.requestor, False, NoEventMask, &notify);
}

void AnswerConnection(Display* display, const XClientMessageEvent& asked) {
  // The client's message carries its own window in the first long, and the reply goes there.
  const ::Window client = static_cast<::Window>(asked.data.l[0]);
  XEvent reply{};
  reply.xclient.type = ClientMessage;
  reply.xclient.window = client;
  reply.xclient.message_type = asked.message_type;
  reply.xclient.format = 32;
  reply.xclient.data.l[0] = static_cast<long>(
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0));
  reply.xclient.data.l[3] = 20;
  XSendEvent(display, client, False, NoEventMask, &reply);
}

}  // namespace quillon::test
