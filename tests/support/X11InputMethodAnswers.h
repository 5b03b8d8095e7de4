#pragma once
// What a stand-in input-method server answers as a real one does: a selection conversion (its
// locales, its transport) and a connection's first message. Xlib types only; the server's thread.

#include <X11/Xlib.h>

#include <string>

namespace quillon::test {

void AnswerConversion(Display* display, const XSelectionRequestEvent& asked,
                      const std::string& value);
// With a window of the server's own, which never speaks.
void AnswerConnection(Display* display, const XClientMessageEvent& asked);

}  // namespace quillon::test
