/*
 * Paints a styled text from its pins and opens an owned edit box when the text is to be changed.
 * Measuring and painting read the pins afresh, and a pin update only invalidates. SetFocus leads
 * to BeginEdit, which attaches the box to the sources the pins follow, so an edit comes back
 * through the text pin and not through a call to this class.
 */
#include "panel/controls/textentry/ui_text_entry3.h"

#include <algorithm>

#include "engine/module/PinDatatype.h"
#include "panel/controls/listentry/EntryFace.h"
#include "panel/controls/native/CMyEdit2.h"
#include "platform/gfx/DrawText.h"
#include "registry/ClassFactories.h"
#include "registry/InterfaceObject.h"

namespace quillon {

namespace {

bool TextEntryPin(std::int32_t index, StaticPinRecord& out) {
  static constexpr StaticPinRecord kPins[] = {
      {u"Text", kDirIn, kDtText, nullptr, nullptr, PinFlags(), nullptr},
      {u"Style", kDirIn, kDtText, u"normal", nullptr, PinFlags(), nullptr},
      {u"Multiline", kDirIn, kDtBool, nullptr, nullptr, PinFlags(), nullptr},
      {u"Writeable", kDirIn, kDtBool, u"1", nullptr, PinFlags(), nullptr},
      {u"Greyed", kDirIn, kDtBool, nullptr, nullptr, PinFlags(), nullptr},
      {u"Hint", kDirIn, kDtText, nullptr, nullptr, PinFlags(), nullptr},
      {u"Menu Items", kDirIn, kDtText, nullptr, nullptr, PinFlags(), nullptr},
      {u"Menu Selection", kDirIn, kDtInt, nullptr, nullptr, PinFlags(), nullptr},
      {u"Mouse Down", kDirOut, kDtBool, nullptr, nullptr, PinFlags(), nullptr},
  };
  // The rows must stay in the order of text_entry_pin, whose last index is the bound; an index
  // outside 0 to 8 leaves `out` untouched.
  if (index < 0 || index > text_entry_pin::kMouseDown) return false;
  out = kPins[index];
  return true;
}
CVisualOb* NewTextEntry(Module_Info&) { return new ui_text_entry3(); }

}  // namespace

QUILLON_REGISTER_GUI_CLASS("ui_text_entry3", &NewTextEntry, &TextEntryPin);

// The defaults "normal" and "1" repeat those of the pin table above, so change them together. The
// last argument is false for the three inputs that neither painting nor editing reads.
ui_text_entry3::ui_text_entry3()
    : text_(AddEntryInput<std::u16string>(*this, text_entry_pin::kText, nullptr, true)),
      style_(AddEntryInput<std::u16string>(*this, text_entry_pin::kStyle, u"normal", true)),
      multiline_(AddEntryInput<bool>(*this, text_entry_pin::kMultiline, nullptr, true)),
      writeable_(AddEntryInput<bool>(*this, text_entry_pin::kWriteable, u"1", true)),
      greyed_(AddEntryInput<bool>(*this, text_entry_pin::kGreyed, nullptr, true)),
      hint_(AddEntryInput<std::u16string>(*this, text_entry_pin::kHint, nullptr, false)),
      menuItems_(AddEntryInput<std::u16string>(*this, text_entry_pin::kMenuItems, nullptr, false)),
      menuSelection_(
          AddEntryInput<std::int32_t>(*this, text_entry_pin::kMenuSelection, nullptr, false)),
      mouseDown_(new GuiPinOut<bool>()) {
  AddPin(text_entry_pin::kMouseDown, mouseDown_, true);
  SetFlags(kInitialFlags, true);
}

void ui_text_entry3::SetFocus() {
  CPaintObject::SetFocus();
  // A read-only entry still takes the focus, but opens no box.
  if (IsWriteable()) BeginEdit();
}

void ui_text_entry3::BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x, std::int32_t y) {
  CPaintObject::BuildContextMenu(builder, x, y);
  AddMenuItemEntries(builder, this, menuItems_->GetValue());
}

void ui_text_entry3::OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y) {
  // Ids that RunMenuSelection does not take go on to the base class; one it takes stops here.
  if (!RunMenuSelection(id, *menuSelection_)) CPaintObject::OnContextCommand(id, x, y);
}

VisualSize ui_text_entry3::CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) {
  VisualSize size;
  if (labelMode) {
    const VisualSize text = StyleTextExtent(GetSkin(), style_->GetValue(), text_->GetValue());
    // The lower limit is applied last, so it wins even over a smaller maxHeight. maxWidth is not
    // consulted, which keeps a label as wide as its text.
    size = {text.cx, std::max(std::min(maxHeight, text.cy), entry_face::kSmallestSide)};
  } else {
    // The text is not passed here, so typing does not change the measured size.
    size = EntrySampleSize(GetSkin(), style_->GetValue(), maxWidth, maxHeight);
  }
  StoreCalcSize(size);
  return size;
}

void ui_text_entry3::PaintSelf(platform::DC& dc) {
  std::uint32_t format = platform::kDrawWordBreak;
  if (!multiline_->GetValue()) format |= platform::kDrawSingleLine;
  PaintEntryText(*this, dc,
                 {text_->GetValue(), style_->GetValue(), greyed_->GetValue(), !labelMode, format});
}

void ui_text_entry3::HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  CPaintObject::HandleLButtonDown(flags, x, y);
  mouseDown_->SetValueQuiet(true);
}

void ui_text_entry3::HandleLButtonUp(std::uint32_t, std::int32_t, std::int32_t) {
  // Does not look for an earlier press: a release without one just writes false again.
  mouseDown_->SetValueQuiet(false);
}

void ui_text_entry3::BeginEdit() {
  if (editor_) return;
  auto* edit = new CMyEdit3();
  // Losing the focus is what ends the edit; this class has no call that closes the box.
  edit->SetDeleteOnKillFocus(true);
  // The edit box shows and writes the values this entry's pins follow.
  edit->text.Attach(text_->Feature());
  edit->styleName.Attach(style_->Feature());
  edit->multiLine.Attach(multiline_->Feature());
  AddOwnedChild(edit);
  // Measured only after the attachments and after joining this parent, so the box can take its
  // text, style and surroundings into account.
  const VisualSize wanted = edit->CalcSize(kUnbounded, kUnbounded);
  const RECT r = GetRect();
  // An entry 20 high whose box wants 34 gets a box of 34; one that wants 16 gets 20. The width
  // stays the entry's whatever the box asks for.
  const std::int32_t height = std::max(r.bottom - r.top, wanted.cy);
  edit->SetRect({0, 0, r.right - r.left, height});
  edit->Show();
  OnChildActivated(edit, true, false);
}

}  // namespace quillon
