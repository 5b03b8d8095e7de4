#include "panel/controls/native/CEditBase.h"

#include "platform/gui/VirtualKeys.h"

namespace quillon {

namespace {
namespace edit_base {
constexpr std::int32_t kMargin = 1;
}  // namespace edit_base
}  // namespace

CEditBase::CEditBase() : CNativeControl(edit_) {
  edit_.onChange = [this] { pending_ = true; };
}

void CEditBase::SetReadOnly(bool on) {
  SetFlags(vflag::kReadOnly, on);
  edit_.SetReadOnly(on);
}

void CEditBase::ShowEdit(std::shared_ptr<platform::Font> font, bool multiLine,
                         platform::controls::TextAlign align) {
  CreateControlWindow();
  edit_.SetReadOnly(TestFlags(vflag::kReadOnly));
  edit_.SetMultiLine(multiLine, multiLine);
  edit_.SetAlign(align);
  edit_.SetFont(std::move(font));
  edit_.SetMargins(edit_base::kMargin, edit_base::kMargin);
  CWndOb::Show();
}

void CEditBase::PutText(const std::u16string& text) {
  edit_.SetText(text);
  pending_ = false;
}

VisualSize CEditBase::EditSize(POINT metrics, std::int32_t byKind) const {
  const std::int32_t c = widthChars_ == -1 ? byKind : widthChars_;
  return {c * metrics.x + 2, metrics.y};
}

void CEditBase::MsgLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  CVisualOb* parent = GetParent();
  if (activate_ == Activate::beforeDefault && parent) parent->OnChildActivated(this, true, true);
  edit_.LButtonDown(flags, x, y);
  if (activate_ == Activate::afterDefault && parent) parent->OnChildActivated(this, true, true);
}

void CEditBase::MsgChar(std::uint32_t character) {
  const bool writable = !edit_.ReadOnly();
  if (character == platform::vk::kReturn && MultiLine()) {
    edit_.Char(character);
    pending_ = pending_ || writable;
    return;
  }
  OnCharTab(character);
  if (character == platform::vk::kReturn || character == platform::vk::kTab) return;
  edit_.Char(character);
  pending_ = pending_ || writable;
}

void CEditBase::MsgSetFocus() {
  SetFocus();
  edit_.SetFocus();
  edit_.SelectAll();
  edit_.ScrollCaret();
}

void CEditBase::MsgKillFocus() {
  CNativeControl::MsgKillFocus();
  LoseFocus();
}

void CEditBase::LoseFocus() {
  if (pending_) {
    pending_ = false;
    Commit(edit_.Text());
  }
  // Hidden, it stays in its parent, which deletes or shows it with the rest of the panel.
  if (deleteOnKillFocus_ && TestFlags(vflag::kVisible))
    deleter_.Post([this] {
      if (CVisualOb* parent = GetParent()) parent->DeleteChild(this);
    });
}

}  // namespace quillon
