#pragma once
// A modal dialog as we draw it, the same on every window backend: its controls laid out from the
// dialog's template in dialog units of our dialog font, painted from the dialog model's state
// (texts, selections, list entries, hidden controls), and the user's mouse and keys turned into
// the model's edits and commands as the system's dialogs do: Tab and Shift+Tab move the focus
// among the shown edits, lists and buttons; Enter presses the focused button, else the default
// one; Escape (and closing the window) is Cancel, which ends the dialog as cancelled when the
// model does not end it itself; a typed edit changes the model's text and tells the model; a
// list selection tells the model, a double click too; a spin steps its edit's number within the
// model's range. The thread that runs the dialog.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/DC.h"
#include "platform/gfx/Font.h"
#include "platform/gui/DialogTemplate.h"
#include "platform/gui/ModalDialog.h"

namespace quillon::platform {

class DialogFace {
 public:
  // Two presses on one list entry within this time are a double click.
  static constexpr std::uint32_t kDoubleClickMs = 500;

  explicit DialogFace(ModalDialog& dialog);

  // The font every dialog is drawn in.
  static std::shared_ptr<Font> DialogFont();
  // The dialog's client size in pixels.
  POINT Size() const { return size_; }
  // A control's rectangle in the client (empty for an id not in the template).
  RECT ControlRect(std::int32_t id) const;
  // The focused control's id (0: none).
  std::int32_t FocusedId() const;

  void Paint(DC& dc) const;
  void LButtonDown(std::int32_t x, std::int32_t y);
  void LButtonUp(std::int32_t x, std::int32_t y);
  // `shift`: Shift is held (Shift+Tab goes back).
  void KeyDown(std::uint32_t key, bool shift);
  void Char(std::uint32_t character);
  void Wheel(std::int32_t delta);
  // Cancel, as Escape gives.
  void Cancel();

 private:
  struct Control {
    DialogControl item;
    RECT rect;
    std::int32_t caret = -1;  // an edit's caret (-1: at the end)
    std::int32_t top = 0;     // a list's first row shown
  };
  bool Shown(const Control& c) const { return dialog_.IsItemShown(c.item.id); }
  bool TakesFocus(const Control& c) const;
  Control* At(std::int32_t x, std::int32_t y);
  Control* Find(std::int32_t id);
  Control* Focused();
  const Control* DefaultButton() const;
  void MoveFocus(bool back);
  void Press(const Control& button);
  void EditKey(Control& edit, std::uint32_t key);
  void ListKey(Control& list, std::uint32_t key);
  void Select(Control& list, std::int32_t row);
  void Step(const Control& spin, std::int32_t delta);
  void SetText(Control& edit, std::u16string text, std::int32_t caret);
  std::int32_t Caret(const Control& edit) const;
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
  std::int32_t lastClickId_ = 0, lastClickRow_ = -1;
  std::uint32_t lastClickMs_ = 0;
};

}  // namespace quillon::platform
