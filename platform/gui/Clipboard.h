#pragma once
// The text the user copies and pastes: the clipboard (copy, cut, paste) and the primary selection
// (text selected, pasted with the middle button). For an X11 window they are the display's
// CLIPBOARD and PRIMARY selections, which other programs and every other window of ours read and
// fill (X11Clipboard.h); for any other window (or none) a store of the process. The window's
// thread.

#include <functional>
#include <memory>
#include <string>

namespace quillon::platform {

class Window;

enum class ClipboardKind { clipboard, primary };

// Offers the text as the selection of that kind (`window` names the display).
void PutClipboardText(Window* window, ClipboardKind kind, std::u16string text);
// The selection's text now; empty when there is none, when it is no text, or when its owner did
// not answer in time.
std::u16string ClipboardText(Window* window, ClipboardKind kind);

// What a paste does with the text it found (empty as for ClipboardText).
using PasteThen = std::function<void(std::u16string)>;
// The selection's text to `then`, on this thread: within this call when it is there at once (our
// own windows' text, the process's store) or its owner answers within a short wait; else from a
// later pump of the window's display connection, the user's input to the thread's windows held
// meanwhile (X11Pastes.h). The paste lasts while what this returns lives (null: done within
// the call); dropped, `then` is never called.
std::shared_ptr<void> PasteClipboardText(Window* window, ClipboardKind kind, PasteThen then);

}  // namespace quillon::platform
