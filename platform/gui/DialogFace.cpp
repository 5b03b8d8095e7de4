/*
 * Runs a modal dialog inside a single window: it lays out the template's controls, routes mouse
 * and keys to them and paints them. The dialog object holds the texts, selections and list items,
 * while the face keeps focus, scroll positions, the pressed button and an edit box for each
 * editable field. SyncEdits carries the dialog's texts into the boxes before presses, keys and
 * painting. A change by the user goes the other way, through the box's onChange to SetText, which
 * stores the text and then notifies the dialog.
 */
#include "platform/gui/DialogFace.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include "platform/gfx/Rects.h"
#include "platform/gui/InputState.h"
#include "platform/gui/controls/ControlCore.h"
#include "platform/gui/controls/EditBox.h"
#include "platform/gui/x11/X11Tooltip.h"
#include "platform/text/TextCodec.h"

namespace quillon::platform {

namespace {

using controls::DrawText;
using controls::FrameRect;

constexpr std::uint32_t kButtonPushed = 0xCCE4F7, kArrow = 0x404040;
constexpr std::int32_t kInset = 3;  // text inside an edit or a list
constexpr std::int32_t kWheelRows = 3;
constexpr char16_t kAverageText[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The system's rule for a font's dialog base units.
DialogUnits UnitsOf(const std::shared_ptr<Font>& font) {
  if (!font) return {};
  const POINT extent = font->TextExtent(kAverageText);
  // The width is averaged over the 52 letters and rounded: 364 pixels give (364 / 26 + 1) / 2 = 7.
  // Neither unit falls below 1.
  return {std::max((extent.x / 26 + 1) / 2, 1), std::max<std::int32_t>(extent.y, 1)};
}

std::u16string WithoutReturns(std::u16string text) {
  std::erase(text, u'\r');
  return text;
}

}  // namespace

// An edit box drawn in the dialog's window: the face paints it in its place and hands it its keys
// and presses. It has no window of its own; the face draws the whole dialog again after each
// input, so the box's own repaint requests are not needed.
struct DialogFace::EditSite {
  controls::EditBox box;
  bool syncing = false;  // the model's text going in: no change of the user's
};

std::shared_ptr<Font> DialogFace::DialogFont() { return Font::Create({"DejaVu Sans", 12}); }

DialogFace::DialogFace(ModalDialog& dialog) : dialog_(dialog), font_(DialogFont()) {
  const DialogTemplate layout = dialog.Template();
  const DialogUnits units = UnitsOf(font_);
  size_ = {std::max(units.X(layout.width), 1), std::max(units.Y(layout.height), 1)};
  for (const DialogControl& item : layout.controls) {
    Control c{item, units.Rect(item)};
    // A read-only edit of several lines gets no box; PaintEdit draws it as wrapped text. Code that
    // uses `edit` must therefore allow for null even on an edit control.
    if (item.kind == DialogControlKind::edit && !(item.multiLine && item.readOnly)) {
      c.edit = std::make_unique<EditSite>();
      controls::EditBox& box = c.edit->box;
      box.SetClientSize(c.rect.right - c.rect.left, c.rect.bottom - c.rect.top);
      box.SetFont(font_);
      box.SetMargins(kInset - 1, kInset - 1);
      box.SetReadOnly(item.readOnly);
      box.SetMultiLine(item.multiLine, true);
      if (item.centred) box.SetAlign(controls::TextAlign::centre);
      // The callback keeps the site's heap address and a copy of the id, not a reference to `c`,
      // because the control is moved into the vector below. It also holds `this`, so the face must
      // stay where it was built.
      box.onChange = [this, site = c.edit.get(), id = item.id] {
        // Text put in by SyncEdits came from the dialog, so sending it back would raise a false
        // change notification.
        if (!site->syncing) SetText(id, site->box.Text());
        if (window_) window_->InvalidateAll(false);
      };
    }
    controls_.push_back(std::move(c));
  }
  SyncEdits();
  // An index equal to the number of controls means that nothing has focus; the search for the next
  // control then begins at the first.
  focus_ = controls_.size();
  // The dialog opens with its first control focused as it stands (an edit's caret at its end).
  FocusOn(NextFocus(false), false);
}

DialogFace::~DialogFace() = default;

void DialogFace::SetWindow(Window* window) {
  window_ = window;
  for (Control& c : controls_)
    if (c.edit) c.edit->box.SetClipboardWindow(window);
}

RECT DialogFace::ControlRect(std::int32_t id) const {
  for (const Control& c : controls_)
    if (c.item.id == id) return c.rect;
  return {};
}

std::int32_t DialogFace::FocusedId() const {
  return focus_ < controls_.size() ? controls_[focus_].item.id : 0;
}

bool DialogFace::TakesFocus(const Control& c) const {
  const DialogControlKind kind = c.item.kind;
  return Shown(c) && (kind == DialogControlKind::edit || kind == DialogControlKind::list ||
                      kind == DialogControlKind::button);
}

DialogFace::Control* DialogFace::At(std::int32_t x, std::int32_t y) {
  for (Control& c : controls_)
    if (Shown(c) && PtInRect(c.rect, {x, y})) return &c;
  return nullptr;
}

DialogFace::Control* DialogFace::Find(std::int32_t id) {
  for (Control& c : controls_)
    if (c.item.id == id) return &c;
  return nullptr;
}

// Gives the control that keys should reach, first moving focus on when the current one can no
// longer take it. Null when no control can.
DialogFace::Control* DialogFace::Focused() {
  // A command may have hidden the focused control.
  if (focus_ < controls_.size() && !TakesFocus(controls_[focus_])) MoveFocus(false);
  return focus_ < controls_.size() ? &controls_[focus_] : nullptr;
}

const DialogFace::Control* DialogFace::DefaultButton() const {
  for (const Control& c : controls_)
    if (c.item.kind == DialogControlKind::button && c.item.defaultButton && Shown(c)) return &c;
  return nullptr;
}

std::size_t DialogFace::NextFocus(bool back) const {
  const std::size_t n = controls_.size();
  for (std::size_t step = 1; step <= n; ++step) {
    // With nothing focused, the start is chosen so that the first step lands on the first control
    // going forward and on the last going back.
    const std::size_t from = focus_ < n ? focus_ : (back ? 0 : n - 1);
    // Adding n before subtracting keeps the unsigned value from wrapping: back from 0 of 4 gives
    // (0 + 4 - 1) % 4 = 3. The last step returns to the start, so a lone focusable control keeps
    // focus.
    const std::size_t i = back ? (from + n - step % n) % n : (from + step) % n;
    if (TakesFocus(controls_[i])) return i;
  }
  return n;
}

void DialogFace::MoveFocus(bool back) { FocusOn(NextFocus(back), true); }

// Moves focus to a control, or to none when the index is past the end. The boxes hear of a loss or
// gain only if the index changes, but selectAll applies even to the edit already focused.
void DialogFace::FocusOn(std::size_t index, bool selectAll) {
  if (index != focus_ && focus_ < controls_.size())
    if (EditSite* left = controls_[focus_].edit.get()) left->box.KillFocus();
  const bool gained = index != focus_;
  focus_ = index;
  if (index >= controls_.size()) return;
  EditSite* edit = controls_[index].edit.get();
  if (!edit) return;
  if (gained) edit->box.SetFocus();
  if (selectAll) edit->box.SelectAll();
}

void DialogFace::SyncEdits() const {
  for (const Control& c : controls_) {
    if (!c.edit) continue;
    std::u16string text = dialog_.GetItemText(c.item.id);
    controls::EditBox& box = c.edit->box;
    // Equal text is left alone; setting it again would throw the caret to the end at each key or
    // repaint.
    if (text == box.Text()) continue;
    c.edit->syncing = true;
    box.SetText(std::move(text));
    c.edit->syncing = false;
    const auto end = static_cast<std::int32_t>(box.Text().size());
    box.SetSel(end, end);
  }
}

void DialogFace::Press(const Control& button) { dialog_.OnCommand(button.item.id); }

void DialogFace::Cancel() {
  dialog_.OnCommand(IDCANCEL);
  // The dialog's own handler may already have ended it; if not, cancelling ends it here.
  if (!dialog_.HasEnded()) dialog_.EndDialog(IDCANCEL);
}

// ---- Input ----

void DialogFace::LButtonDown(std::int32_t x, std::int32_t y) {
  // The box must hold the dialog's current text before a point is turned into an index in it.
  SyncEdits();
  Control* c = At(x, y);
  // Cleared before the hit test, so a press on empty space also drops a button or drag left from
  // before.
  pressed_ = 0;
  dragging_ = nullptr;
  if (!c) return;
  // A press focuses without selecting: it places an edit's caret.
  if (TakesFocus(*c)) FocusOn(static_cast<std::size_t>(c - controls_.data()), false);
  switch (c->item.kind) {
    case DialogControlKind::button:
      pressed_ = c->item.id;
      break;
    case DialogControlKind::edit:
      if (c->edit) {
        // The box works in coordinates from its own top left corner, so the control's position is
        // taken off.
        const std::int32_t at = c->edit->box.IndexAt(x - c->rect.left, y - c->rect.top);
        c->edit->box.SetSel(at, at);
        dragging_ = c->edit.get();
      }
      break;
    case DialogControlKind::list: {
      // The 2 is the list's frame. With top 3 and rows of 16, a press 37 below the control's top
      // gives 3 + 35 / 16 = row 5.
      const std::int32_t row = c->top + (y - c->rect.top - 2) / RowHeight();
      const std::uint32_t now = TickMs();
      const bool twice =
          lastClickId_ == c->item.id && lastClickRow_ == row && now - lastClickMs_ < kDoubleClickMs;
      Select(*c, row);
      lastClickId_ = c->item.id;
      lastClickRow_ = twice ? -1 : row;  // a third press starts over
      lastClickMs_ = now;
      // Select refuses a row past the last item, and its command may move the selection, so the
      // double click counts only if the pressed row is really selected.
      if (twice && dialog_.GetSelection(c->item.id) == row) dialog_.OnDoubleClick(c->item.id);
      break;
    }
    case DialogControlKind::spin:
      // The upper half steps up, the lower half down.
      Step(*c, y < (c->rect.top + c->rect.bottom) / 2 ? 1 : -1);
      break;
    case DialogControlKind::label:
      break;
  }
}

void DialogFace::MButtonDown(std::int32_t x, std::int32_t y) {
  SyncEdits();
  Control* c = At(x, y);
  if (!c || !c->edit || !TakesFocus(*c)) return;
  FocusOn(static_cast<std::size_t>(c - controls_.data()), false);
  c->edit->box.MButtonDown(0, x - c->rect.left, y - c->rect.top);
}

void DialogFace::LButtonUp(std::int32_t x, std::int32_t y) {
  dragging_ = nullptr;
  // Forgotten before the command runs, so a repaint during it shows the button released. The
  // command runs only when the release falls on the button that was pressed.
  const std::int32_t pressed = std::exchange(pressed_, 0);
  const Control* c = At(x, y);
  if (pressed && c && c->item.id == pressed) Press(*c);
}

void DialogFace::MouseMove(std::int32_t x, std::int32_t y, bool buttonDown) {
  // Ends a drag whose button release never reached the face.
  if (!buttonDown) dragging_ = nullptr;
  if (!dragging_) return;
  for (const Control& c : controls_) {
    if (c.edit.get() != dragging_) continue;
    controls::EditBox& box = dragging_->box;
    const auto [start, end] = box.Selection();
    // The anchor is the end away from the caret: with 2 to 5 selected and the caret at 5 it is 2,
    // and dragging to 1 then selects between 2 and 1.
    const std::int32_t anchor = box.Caret() == start ? end : start;
    box.SetSel(anchor, box.IndexAt(x - c.rect.left, y - c.rect.top));
  }
}

void DialogFace::KeyDown(std::uint32_t key, bool shift) {
  SyncEdits();
  // Tab and Escape are handled before any control sees them, so they work the same wherever the
  // focus is.
  if (key == vk::kTab) {
    MoveFocus(shift);
    return;
  }
  if (key == vk::kEscape) {
    Cancel();
    return;
  }
  Control* focused = Focused();
  // Enter belongs to a writable edit of several lines, where Char types it. Elsewhere it presses
  // the focused button, else the default one, even when nothing has focus.
  if (key == vk::kReturn && !(focused && focused->item.kind == DialogControlKind::edit &&
                              focused->item.multiLine && !focused->item.readOnly)) {
    if (focused && focused->item.kind == DialogControlKind::button)
      Press(*focused);
    else if (const Control* button = DefaultButton())
      Press(*button);
    return;
  }
  if (!focused) return;
  switch (focused->item.kind) {
    case DialogControlKind::button:
      if (key == vk::kSpace) Press(*focused);
      break;
    case DialogControlKind::edit:
      EditKey(*focused, key);
      break;
    case DialogControlKind::list:
      ListKey(*focused, key);
      break;
    default:
      break;
  }
}

void DialogFace::EditKey(Control& edit, std::uint32_t key) {
  // The arrow keys step a number through the spin that holds this edit as its buddy.
  if (key == vk::kUp || key == vk::kDown) {
    // The box does not see an arrow key that a shown spin takes; without such a spin the key goes
    // on to the box.
    for (const Control& c : controls_)
      if (c.item.kind == DialogControlKind::spin && c.item.buddy == edit.item.id && Shown(c)) {
        Step(c, key == vk::kUp ? 1 : -1);
        return;
      }
  }
  if (!edit.edit) return;
  // Backspace edits on its key; Char does not type its character again.
  if (key == vk::kBack)
    edit.edit->box.Char(vk::kBack);
  else
    edit.edit->box.KeyDown(key);
}

void DialogFace::ListKey(Control& list, std::uint32_t key) {
  const auto count = static_cast<std::int32_t>(dialog_.GetListItems(list.item.id).size());
  const std::int32_t current = dialog_.GetSelection(list.item.id);
  // A page is one row less than the list shows, so one row of the old page stays in view: 10
  // visible rows move by 9.
  const std::int32_t page = std::max(Rows(list) - 1, 1);
  std::int32_t row = current;
  switch (key) {
    case vk::kUp:
      row = current - 1;
      break;
    case vk::kDown:
      row = current + 1;
      break;
    case vk::kPrior:
      row = current - page;
      break;
    case vk::kNext:
      row = current + page;
      break;
    case vk::kHome:
      row = 0;
      break;
    case vk::kEnd:
      row = count - 1;
      break;
    default:
      return;
  }
  // The count is tested first because clamp needs a high bound not below the low one, which an
  // empty list would break.
  if (count > 0) Select(list, std::clamp(row, 0, count - 1));
}

void DialogFace::Char(std::uint32_t character) {
  SyncEdits();
  Control* edit = Focused();
  // Typed characters matter only to an edit that has a box; buttons and lists act on keys.
  if (!edit || !edit->edit) return;
  // Tab, Escape and Backspace act on their keys, and Enter too but in a box of several lines.
  if (character == vk::kTab || character == vk::kEscape || character == vk::kBack) return;
  if (character == vk::kReturn && !edit->item.multiLine) return;
  edit->edit->box.Char(character);
}

void DialogFace::Wheel(std::int32_t delta) {
  Control* list = Focused();
  if (!list || list->item.kind != DialogControlKind::list) return;
  const auto count = static_cast<std::int32_t>(dialog_.GetListItems(list->item.id).size());
  const std::int32_t rows = delta / kWheelNotch * kWheelRows;
  // The wheel scrolls the focused list without changing its selection. 20 items in 8 rows allow a
  // top of 0 to 12; the inner max keeps the bound at 0 when the items do not fill the list.
  list->top = std::clamp(list->top - rows, 0, std::max(count - Rows(*list), 0));
}

void DialogFace::Select(Control& list, std::int32_t row) {
  const auto count = static_cast<std::int32_t>(dialog_.GetListItems(list.item.id).size());
  if (row < 0 || row >= count) return;
  // Scrolls just far enough to show the row: with top 0 and 8 rows, row 10 gives top 3, showing 3
  // to 10.
  if (row < list.top) list.top = row;
  if (row >= list.top + Rows(list)) list.top = row - Rows(list) + 1;
  // Choosing the selected row again may scroll to it but sends the dialog no command.
  if (dialog_.GetSelection(list.item.id) == row) return;
  dialog_.SetSelection(list.item.id, row);
  dialog_.OnCommand(list.item.id);
}

// Adds delta to the number in the spin's buddy edit, kept within the spin's range. The result goes
// through SetText, so the dialog is notified just as for typing.
void DialogFace::Step(const Control& spin, std::int32_t delta) {
  const Control* edit = Find(spin.item.buddy);
  if (!edit) return;
  const std::string text = Utf16ToUtf8(dialog_.GetItemText(edit->item.id));
  const auto [low, high] = dialog_.GetRange(spin.item.id);
  std::int32_t n = low;  // an edit without a number steps from the low end
  // A failed parse leaves n as it was. Digits before other characters still count: "12ab" steps
  // from 12.
  std::from_chars(text.data(), text.data() + text.size(), n);
  // The range may be stated high end first, so its ends are ordered for clamp. A number outside is
  // pulled in: 50 stepped down in 0 to 10 becomes 10.
  const std::int32_t stepped = std::clamp(n + delta, std::min(low, high), std::max(low, high));
  const std::string number = std::to_string(stepped);
  SetText(edit->item.id, std::u16string(number.begin(), number.end()));
  // Puts the new number in the box at once, with the caret at its end.
  SyncEdits();
}

void DialogFace::SetText(std::int32_t id, std::u16string text) {
  // Stored before the notification, so that the dialog's handler reads the new text.
  dialog_.SetItemText(id, std::move(text));
  dialog_.OnCommand(id);  // the edit's change notification
}

std::int32_t DialogFace::RowHeight() const {
  // Never below 1, since row counts and hit tests divide by it.
  return font_ ? std::max(font_->Ascent() + font_->Descent(), 1) : 16;
}

std::int32_t DialogFace::Rows(const Control& list) const {
  // The 4 is the frame of 2 at top and bottom, matching LButtonDown and PaintList: 100 high with
  // rows of 16 gives 6. At least one row keeps paging and scrolling meaningful in a tiny list.
  return std::max((list.rect.bottom - list.rect.top - 4) / RowHeight(), 1);
}

std::u16string DialogFace::TextOf(const Control& c) const {
  const std::u16string text = dialog_.GetItemText(c.item.id);
  // Without a text set in the dialog, a control shows its template text. An edit is excepted,
  // because the user may have emptied it.
  return text.empty() && c.item.kind != DialogControlKind::edit ? c.item.text : text;
}

// ---- Painting ----

void DialogFace::Paint(DC& dc) const {
  // The dialog may have changed its texts since the last input, so the boxes are brought up to
  // date before they are drawn.
  SyncEdits();
  dc.FillRect({0, 0, size_.x, size_.y}, controls::kFaceColour);
  for (const Control& c : controls_) {
    if (!Shown(c)) continue;
    switch (c.item.kind) {
      case DialogControlKind::label:
        PaintLabel(dc, c);
        break;
      case DialogControlKind::edit:
        PaintEdit(dc, c);
        break;
      case DialogControlKind::button:
        PaintButton(dc, c);
        break;
      case DialogControlKind::list:
        PaintList(dc, c);
        break;
      case DialogControlKind::spin:
        PaintSpin(dc, c);
        break;
    }
  }
}

void DialogFace::PaintLabel(DC& dc, const Control& c) const {
  DrawText(dc, font_, c.rect.left, c.rect.top, TextOf(c), controls::kTextColour, c.rect);
}

void DialogFace::PaintEdit(DC& dc, const Control& c) const {
  if (c.edit) {
    const POINT origin = dc.OffsetViewportOrg(c.rect.left, c.rect.top);
    // The clip and origin are changed for the box alone and put back afterwards; otherwise the
    // controls painted next would be shifted and cut off.
    const RECT clip = dc.DeviceClip();
    dc.IntersectClipRect({0, 0, c.rect.right - c.rect.left, c.rect.bottom - c.rect.top});
    c.edit->box.Paint(dc);
    dc.SetDeviceClip(clip);
    dc.SetViewportOrg(origin);
    return;
  }
  // Text shown broken at the edit's width.
  const bool focused = focus_ < controls_.size() && &controls_[focus_] == &c;
  dc.FillRect(c.rect, controls::kFaceColour);
  FrameRect(dc, c.rect, focused ? controls::kHighlightColour : controls::kBorderColour);
  if (!font_) return;
  const RECT inside = InflateRect(c.rect, -kInset, -2);
  const std::int32_t width = inside.right - inside.left;
  // A one-pixel surface is enough here, as its DC only carries the font for breaking the lines.
  Surface scratch(1, 1);
  DC measure(scratch);
  measure.SelectFont(font_);
  std::int32_t y = inside.top;
  for (const std::u16string& line : BreakIntoLines(measure, WithoutReturns(TextOf(c)), width)) {
    const std::int32_t w = font_->TextExtent(line).x;
    const std::int32_t x = c.item.centred ? inside.left + (width - w) / 2 : inside.left;
    DrawText(dc, font_, x, y, line, controls::kTextColour, inside);
    y += RowHeight();
  }
}

void DialogFace::PaintButton(DC& dc, const Control& c) const {
  const bool focused = focus_ < controls_.size() && &controls_[focus_] == &c;
  const bool framed = c.item.defaultButton || focused;
  // The border is what remains of this fill once the smaller face is painted over it: 2 wide for a
  // default or focused button, else 1.
  dc.FillRect(c.rect, framed ? controls::kHighlightColour : controls::kButtonFrameColour);
  const std::int32_t inset = framed ? 2 : 1;
  dc.FillRect(InflateRect(c.rect, -inset, -inset),
              pressed_ == c.item.id ? kButtonPushed : controls::kButtonFaceColour);
  if (!font_) return;
  const std::u16string text = TextOf(c);
  const POINT extent = font_->TextExtent(text);
  DrawText(dc, font_, (c.rect.left + c.rect.right - extent.x) / 2,
           (c.rect.top + c.rect.bottom - extent.y) / 2, text, controls::kTextColour, c.rect);
}

void DialogFace::PaintList(DC& dc, const Control& c) const {
  const bool focused = focus_ < controls_.size() && &controls_[focus_] == &c;
  dc.FillRect(c.rect, controls::kWindowColour);
  FrameRect(dc, c.rect, focused ? controls::kHighlightColour : controls::kBorderColour);
  const std::vector<std::u16string>& items = dialog_.GetListItems(c.item.id);
  const std::int32_t selected = dialog_.GetSelection(c.item.id);
  const RECT inside = InflateRect(c.rect, -2, -2);
  for (std::int32_t row = 0; row < Rows(c); ++row) {
    const std::int32_t index = c.top + row;
    if (index >= static_cast<std::int32_t>(items.size())) break;
    const std::int32_t y = inside.top + row * RowHeight();
    // Cut to the inside of the frame, because the one row that is always shown may be taller than
    // the list.
    const RECT line = IntersectRect({inside.left, y, inside.right, y + RowHeight()}, inside);
    const bool chosen = index == selected;
    if (chosen) dc.FillRect(line, controls::kHighlightColour);
    DrawText(dc, font_, inside.left + kInset - 2, y, items[static_cast<std::size_t>(index)],
             chosen ? controls::kHighlightTextColour : controls::kTextColour, line);
  }
}

void DialogFace::PaintSpin(DC& dc, const Control& c) const {
  const std::int32_t middle = (c.rect.top + c.rect.bottom) / 2;
  for (const RECT& half : {RECT{c.rect.left, c.rect.top, c.rect.right, middle},
                           RECT{c.rect.left, middle, c.rect.right, c.rect.bottom}}) {
    dc.FillRect(half, controls::kButtonFrameColour);
    dc.FillRect(InflateRect(half, -1, -1), controls::kButtonFaceColour);
  }
  // An arrow up in the upper half, down in the lower.
  const std::int32_t cx = (c.rect.left + c.rect.right) / 2;
  // Each pass draws one row of both arrows, 2 * i + 1 wide: 1, 3, then 5. The upper arrow widens
  // downward from its tip and the lower one upward.
  for (std::int32_t i = 0; i < 3; ++i) {
    const std::int32_t up = (c.rect.top + middle) / 2 - 1 + i;
    const std::int32_t down = (middle + c.rect.bottom) / 2 + 1 - i;
    dc.FillRect({cx - i, up, cx + i + 1, up + 1}, kArrow);
    dc.FillRect({cx - i, down, cx + i + 1, down + 1}, kArrow);
  }
}

}  // namespace quillon::platform
