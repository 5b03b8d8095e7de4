/*
 * Sends copied text to, and fetches pasted text from, the display's selections when the window
 * yields an X11 clipboard, else a pair of texts shared by the whole process. Each call makes that
 * choice anew from the window it is given.
 */
#include "platform/gui/Clipboard.h"

#include <mutex>
#include <utility>

#include "platform/gui/x11/X11Clipboard.h"
#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11Window.h"

namespace quillon::platform {

namespace {
// The process's store, not a thread_local: one with a destructor, made on a host's thread, would
// keep the library loaded after the host unloads it.
struct LocalTexts {
  std::mutex lock;
  // Indexed by the value of ClipboardKind, so a further kind needs a further slot.
  std::u16string texts[2];
};
LocalTexts& Local() {
  static LocalTexts local;
  return local;
}
void PutLocalText(ClipboardKind kind, std::u16string text) {
  LocalTexts& local = Local();
  const std::lock_guard<std::mutex> held(local.lock);
  local.texts[static_cast<int>(kind)] = std::move(text);
}
std::u16string LocalText(ClipboardKind kind) {
  LocalTexts& local = Local();
  const std::lock_guard<std::mutex> held(local.lock);
  return local.texts[static_cast<int>(kind)];
}
}  // namespace

void PutClipboardText(Window* window, ClipboardKind kind, std::u16string text) {
  if (X11Clipboard* x11 = X11ClipboardOf(window)) return x11->Put(kind, std::move(text));
  PutLocalText(kind, std::move(text));
}

std::u16string ClipboardText(Window* window, ClipboardKind kind) {
  if (X11Clipboard* x11 = X11ClipboardOf(window)) return x11->Get(kind);
  return LocalText(kind);
}

std::shared_ptr<void> PasteClipboardText(Window* window, ClipboardKind kind, PasteThen then) {
  if (X11ClipboardOf(window))
    return static_cast<X11Window*>(window)->Connection()->Paste(kind, std::move(then));
  // LocalText has copied the text and released the lock by now, so `then` may itself use the
  // clipboard.
  then(LocalText(kind));
  return nullptr;
}

}  // namespace quillon::platform
