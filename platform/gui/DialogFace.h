#pragma once
// A modal dialog as we draw it, the same on every window backend: its controls laid out from the
// dialog's template in dialog units of our dialog font, painted from the dialog model's state
// (texts, selections, list entries, hidden controls), and the user's mouse and keys turned into
// the model's edits and commands as the system's dialogs do: Tab and Shift+Tab move the focus
// among the shown edits, lists and buttons; Enter presses the focused button, else the default
// one; Escape (and closing the window) is Cancel, which ends the dialog as cancelled when the
// model does not end it itself. Each edit is the edit box of our controls (its keys, selection
// and mouse), shown inside the dialog's window: it shows the model's text, every change the user
// makes goes to the model and is told to it, and an edit reached by Tab has its whole text
// selected, so typing replaces it (a press places the caret instead). The edits copy and paste
// through the clipboard of the window the face is shown in (Clipboard.h), the middle button
// pasting the primary selection where it is pressed. A multi-line read-only edit is text shown
// broken at its width. A list selection tells the model, a double click too; a
// spin steps its edit's number within the model's range. The thread that runs the dialog.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/DC.h"
#include "platform/gfx/Font.h"
#include "platform/gui/DialogTemplate.h"
#include "platform/gui/ModalDialog.h"

namespace quillon::platform {

class Window;

class DialogFace {
 public:
  // Two presses on one list entry within this time are a double click.
  static constexpr std::uint32_t kDoubleClickMs = 500;

  explicit DialogFace(ModalDialog& dialog);
  ~DialogFace();
  DialogFace(const DialogFace&) = delete;
  DialogFace& operator=(const DialogFace&) = delete;

  // The font every dialog is drawn in.
  static std::shared_ptr<Font> DialogFont();
  // The dialog's client size in pixels.
  POINT Size() const { return size_; }
  // A control's rectangle in the client (empty for an id not in the template).
  RECT ControlRect(std::int32_t id) const;
  // The focused control's id (0: none).
  std::int32_t FocusedId() const;

  // The window the face is shown in (null: none yet, or gone); an edit's change draws it again
  // (a paste may land between input events).
  void SetWindow(Window* window);
  void Paint(DC& dc) const;
  void LButtonDown(std::int32_t x, std::int32_t y);
  void MButtonDown(std::int32_t x, std::int32_t y);
  void LButtonUp(std::int32_t x, std::int32_t y);
  // `buttonDown`: the left button is held (a press in an edit drags out a selection).
  void MouseMove(std::int32_t x, std::int32_t y, bool buttonDown);
  // `shift`: Shift is held (Shift+Tab goes back).
  void KeyDown(std::uint32_t key, bool shift);
  void Char(std::uint32_t character);
  void Wheel(std::int32_t delta);
  // Cancel, as Escape gives.
  void Cancel();

 private:
  struct EditSite;
  struct Control {
    DialogControl item;
    RECT rect;
    std::int32_t top = 0;            // a list's first row shown
    std::unique_ptr<EditSite> edit;  // an edit's box (null: not an edit, or shown text only)
  };
  bool Shown(const Control& c) const { return dialog_.IsItemShown(c.item.id); }
  bool TakesFocus(const Control& c) const;
  Control* At(std::int32_t x, std::int32_t y);
  Control* Find(std::int32_t id);
  Control* Focused();
  const Control* DefaultButton() const;
  // The next control that takes the focus (controls_.size(): none).
  std::size_t NextFocus(bool back) const;
  void MoveFocus(bool back);
  // `selectAll`: an edit that gains the focus has its whole text selected.
  void FocusOn(std::size_t index, bool selectAll);
  // Each edit box takes its model's text when the model changed it (caret at the end).
  void SyncEdits() const;
  void Press(const Control& button);
  void EditKey(Control& edit, std::uint32_t key);
  void ListKey(Control& list, std::uint32_t key);
  void Select(Control& list, std::int32_t row);
  void Step(const Control& spin, std::int32_t delta);
  // The model takes an edit's new text and hears of it, as from the edit's change notification.
  void SetText(std::int32_t id, std::u16string text);
  std::int32_t RowHeight() const;
  std::int32_t Rows(const Control& list) const;
  std::u16string TextOf(const Control& c) const;

  void PaintLabel(DC& dc, const Control& c) const;
  void PaintEdit(DC& dc, const Control& c) const;
  void PaintButton(DC& dc, const Control& c) const;
  void PaintList(DC& dc, const Control& c) const;
  void PaintSpin(DC& dc, const Control& c) const;

  ModalDialog& dialog_;
  std::shared_ptr<Font> font_;
  std::vector<Control> controls_;
  POINT size_{};
  std::size_t focus_ = 0;  // index into controls_ (controls_.size(): none)
  std::int32_t pressed_ = 0;
  EditSite* dragging_ = nullptr;  // the edit a held press selects in
  std::int32_t lastClickId_ = 0, lastClickRow_ = -1;
  std::uint32_t lastClickMs_ = 0;
  Window* window_ = nullptr;
};

}  // namespace quillon::platform
