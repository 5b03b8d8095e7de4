#pragma once
// The edit box: one line that scrolls sideways to keep the caret in view, or several lines
// (lines end at '\n'; a '\r' before it is not shown) that scroll down; a caret, a selection made
// with the mouse or Shift and the arrow keys, Home and End (Ctrl: by word, to either end),
// read-only, left and right margins, text left, centred or right. The caret, Backspace and Delete
// step over whole characters (a surrogate pair, a character with its combining marks, "\r\n").
// The editing keys: Ctrl+A selects all; Ctrl+C and Ctrl+Insert copy, Ctrl+X and Shift+Delete cut,
// Ctrl+V and Shift+Insert paste through the clipboard (Clipboard.h; see below); a selection is
// offered as the primary selection, which the middle button pastes; Ctrl+Z undoes the last edit
// (a run of typing is one edit) and, again, redoes it. Alt
// chords are left to others. A key the box acts on is noted as used (InputState.h). Typing stops
// at kEditTextLimit characters; SetText takes any length. onChange hears every change of the
// text, typed or set (as the system's change notification does); an owner tells the two apart
// itself. Enter types a new line only in a multi-line box that wants it; Tab is never typed. GUI
// thread only.
//
// A paste puts in what typing could: a tab becomes a blank, a line break ("\r\n", "\r", "\n")
// the line feed that Enter types (one line takes the text up to its first), other control
// characters are dropped, and it stops at the limit. Right-to-left runs show in their reading
// order, and the caret, a click and the selection follow them there (LineLayout.h). A paste whose
// text is not there at once lands when it comes (PasteClipboardText); a box that goes first
// drops it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/gfx/LineLayout.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/controls/ControlCore.h"

namespace quillon::platform::controls {

inline constexpr std::int32_t kEditTextLimit = 32767;

enum class TextAlign { left, centre, right };

class EditBox : public ControlCore {
 public:
  std::function<void()> onChange;

  void SetMultiLine(bool on, bool wantReturn);
  bool MultiLine() const { return multiLine_; }
  void SetReadOnly(bool on);
  bool ReadOnly() const { return readOnly_; }
  void SetAlign(TextAlign align);
  void SetMargins(std::int32_t left, std::int32_t right);
  std::pair<std::int32_t, std::int32_t> Margins() const { return {marginLeft_, marginRight_}; }

  // Replaces the whole text: caret at the start, nothing selected, scrolled home; onChange.
  void SetText(std::u16string text);
  const std::u16string& Text() const { return text_; }
  // Anchor and caret as character indexes, kept within the text; the caret scrolls into view.
  void SetSel(std::int32_t anchor, std::int32_t caret);
  void SelectAll() { SetSel(0, static_cast<std::int32_t>(text_.size())); }
  // The selection as (start, end), start <= end.
  std::pair<std::int32_t, std::int32_t> Selection() const;
  std::int32_t Caret() const { return caret_; }
  // The first pixel column and the first line shown.
  std::int32_t ScrollX() const { return scrollX_; }
  std::int32_t FirstLine() const { return firstLine_; }
  void ScrollCaret();
  // The caret's point in client coordinates (its top).
  POINT CaretPoint() const;
  // The character index nearest the client point.
  std::int32_t IndexAt(std::int32_t x, std::int32_t y) const;

  // Marks the window as one that takes keys (Window::SetTakesKeys).
  void Attach(Window* window) override;
  // For a box drawn inside a window that is not its own (never attached): that window, whose
  // clipboard it copies into and pastes from.
  void SetClipboardWindow(Window* window) { clipboardWindow_ = window; }
  void Paint(DC& dc) override;
  void MButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void LButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void LButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void MouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void KeyDown(std::uint32_t key) override;
  void Char(std::uint32_t character) override;
  void KillFocus() override;

 private:
  struct Line {
    std::int32_t start;
    std::int32_t end;  // before the '\n' (and a '\r' before it)
  };
  Line LineAt(std::int32_t lineNumber) const;
  std::int32_t LineOf(std::int32_t index) const;
  std::int32_t LineCount() const;
  RECT TextArea() const;
  // The x of the line's first character in client coordinates (alignment and scroll).
  std::int32_t LineLeft(const Line& line) const;
  // Where the line's characters stand as drawn; measured once for a line, text and font, so a
  // click, a key or a paint in a long line asks the font nothing again.
  const LineLayout& Layout(const Line& line) const;
  std::int32_t IndexInLine(const Line& line, std::int32_t x) const;
  void MoveCaret(std::int32_t index, bool extend);
  // The keys with Ctrl and without: whether the box acted on the key.
  bool ControlKey(std::uint32_t key, bool shift);
  bool PlainKey(std::uint32_t key, bool shift);
  // The length of the character before or after the index.
  std::int32_t StepBack(std::int32_t at) const;
  std::int32_t StepForward(std::int32_t at) const;
  std::int32_t WordLeft() const;
  std::int32_t WordRight() const;
  Window* ClipboardWindow() const { return window_ ? window_ : clipboardWindow_; }
  void OfferSelection();
  void Copy();
  void Cut();
  void Paste(ClipboardKind kind);
  // Pasted text over the selection, as much as the limit lets in.
  void Insert(std::u16string text);
  // Typed text over the selection; nothing when it would pass the limit.
  void Type(std::u16string_view text);
  void RememberForUndo(bool typing);
  void Undo();
  void ReplaceSelection(std::u16string_view with);
  void DeleteAround(bool forward);
  void Changed();

  std::u16string text_;
  mutable std::optional<LineLayout> layout_;  // reset whenever the text changes
  mutable Line layoutLine_{0, 0};
  // The font it was measured in, held: a font made later never takes its place unseen.
  mutable std::shared_ptr<Font> layoutFont_;
  std::int32_t caret_ = 0;
  std::int32_t anchor_ = 0;
  std::int32_t scrollX_ = 0;
  std::int32_t firstLine_ = 0;
  std::int32_t marginLeft_ = 0;
  std::int32_t marginRight_ = 0;
  TextAlign align_ = TextAlign::left;
  bool multiLine_ = false;
  bool wantReturn_ = false;
  bool readOnly_ = false;
  bool selecting_ = false;
  // The text and selection before the last edit; whether typing goes on with it.
  std::u16string undoText_;
  std::int32_t undoAnchor_ = 0;
  std::int32_t undoCaret_ = 0;
  bool canUndo_ = false;
  bool typing_ = false;
  Window* clipboardWindow_ = nullptr;
  std::shared_ptr<void> pasting_;  // a paste whose text is still to come
};

}  // namespace quillon::platform::controls
