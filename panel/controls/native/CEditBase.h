#pragma once
// What the panel's three edits share: the edit box on a window of its own from Show to Hide, the
// edit-pending byte and the commit on focus loss. A value put in from outside (PutText) is not an
// edit; a keystroke (or the box's change notification) is. Tab, Shift+Tab and Enter move the
// panel's focus (a multi-line box types Enter instead); losing the focus, to another window or to
// another panel object, commits a pending edit once. With delete-on-kill-focus set, the parent
// deletes the edit after it lost the focus, once the message that took the focus has returned;
// one whose window goes as it is hidden (its editor closing) commits and stays in its parent.
// What an input method's server commits after the box went (it held keys typed into the box when
// it closed) lands as typed at the box's caret then, committed once through LateCommit's writer.
// GUI thread only.

#include <functional>
#include <memory>
#include <string>

#include "panel/controls/native/CNativeControl.h"
#include "panel/visual/CVisualOb.h"
#include "platform/gui/controls/EditBox.h"
#include "platform/gui/controls/MessageScope.h"

namespace quillon {

class CEditBase : public CNativeControl {
 public:
  CEditBase();

  // The read-only bit (0x40) and the window's read-only state.
  void SetReadOnly(bool on);
  void SetWritable(bool on) { SetReadOnly(!on); }
  // Width in characters for the size; -1 chooses by kind.
  void SetWidthChars(std::int32_t characters) { widthChars_ = characters; }
  void SetDeleteOnKillFocus(bool on) { deleteOnKillFocus_ = on; }
  bool EditPending() const { return pending_; }
  platform::controls::EditBox& Edit() { return edit_; }

 protected:
  enum class Activate { beforeDefault, afterDefault };
  // Creates the window in the font and the edit's styles, then the base Show.
  void ShowEdit(std::shared_ptr<platform::Font> font, bool multiLine,
                platform::controls::TextAlign align);
  // Into the window, not counted as an edit.
  void PutText(const std::u16string& text);
  // (c x w + 2) x h for the metrics (w, h); c is the width in characters, else `byKind`.
  VisualSize EditSize(POINT metrics, std::int32_t byKind) const;
  void SetActivateOrder(Activate order) { activate_ = order; }
  virtual void Commit(const std::u16string& text) = 0;
  virtual bool MultiLine() { return false; }
  // Writes a committed text where Commit would, and nothing once that is gone, after this edit
  // went too; null: late text is not taken.
  virtual std::function<void(const std::u16string&)> LateCommit() { return nullptr; }

  void MsgLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void MsgChar(std::uint32_t character) override;
  void MsgSetFocus() override;
  void MsgKillFocus() override;
  void MsgPanelFocusLost() override { LoseFocus(); }

 private:
  void LoseFocus();

  platform::controls::EditBox edit_;
  // The text and selection as the box lost the focus, for a late commit.
  struct Left {
    std::u16string text;
    std::pair<std::int32_t, std::int32_t> selection;
  };
  std::shared_ptr<Left> left_;
  std::int32_t widthChars_ = -1;
  bool pending_ = false;
  bool deleteOnKillFocus_ = false;
  Activate activate_ = Activate::afterDefault;
  platform::controls::DeferredAction deleter_;
};

}  // namespace quillon
