/*
 * Hosts a native edit box in a panel object and decides when its text is committed. Keystrokes and
 * change notifications set pending_, PutText clears it, and LoseFocus commits if it is set. For
 * text arriving later, ShowEdit gives the window a writer that works on the snapshot LoseFocus
 * leaves in left_.
 */
#include "panel/controls/native/CEditBase.h"

#include "platform/gui/VirtualKeys.h"

namespace quillon {

namespace {
namespace edit_base {
constexpr std::int32_t kMargin = 1;

// The text with `typed` over the selection, as typing it would leave it: control characters are
// dropped, and nothing changes past the limit.
std::u16string TypedInto(const std::u16string& text,
                         std::pair<std::int32_t, std::int32_t> selection,
                         const std::u32string& typed) {
  std::u16string with;
  for (const char32_t c : typed) {
    if (c < 0x20 || c == 0x7F) continue;
    if (c < 0x10000) {
      with += static_cast<char16_t>(c);
    } else {
      // Characters above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
      // gives 0xD83D and 0xDE00.
      with += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      with += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  const auto [start, end] = selection;
  // The offsets count UTF-16 units: "X" over the selection (1, 3) of "abcd" gives "aXd", and an
  // empty selection just inserts.
  std::u16string out = text.substr(0, start) + with + text.substr(end);
  return out.size() > static_cast<std::size_t>(platform::controls::kEditTextLimit) ? text : out;
}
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
  if (auto commit = LateCommit(); commit && Wnd()) {
    left_ = std::make_shared<Left>();
    // The writer holds the shared snapshot and the commit function but not `this`, so it can still
    // run after the edit is deleted.
    Wnd()->SetLateText([left = left_, commit = std::move(commit)](const std::u32string& typed) {
      commit(edit_base::TypedInto(left->text, left->selection, typed));
    });
  }
  edit_.SetReadOnly(TestFlags(vflag::kReadOnly));
  edit_.SetMultiLine(multiLine, multiLine);
  edit_.SetAlign(align);
  edit_.SetFont(std::move(font));
  edit_.SetMargins(edit_base::kMargin, edit_base::kMargin);
  CWndOb::Show();
}

void CEditBase::PutText(const std::u16string& text) {
  edit_.SetText(text);
  // Cleared after SetText, because a change notification raised by it would set the flag.
  pending_ = false;
}

VisualSize CEditBase::EditSize(POINT metrics, std::int32_t byKind) const {
  // With 10 characters and metrics of 7 x 16 the size is 72 x 16.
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
  // Handled before OnCharTab, which would otherwise take Enter as a move of the focus.
  if (character == platform::vk::kReturn && MultiLine()) {
    edit_.Char(character);
    pending_ = pending_ || writable;
    return;
  }
  OnCharTab(character);
  if (character == platform::vk::kReturn || character == platform::vk::kTab) return;
  edit_.Char(character);
  // A key in a read-only box adds no pending edit, but one already pending stays.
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
  if (left_) *left_ = {edit_.Text(), edit_.Selection()};
  if (pending_) {
    // Cleared before Commit, since both the window's and the panel's focus loss end up here and a
    // second call must not commit again.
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
