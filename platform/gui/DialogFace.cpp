#include "platform/gui/DialogFace.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "platform/gfx/Rects.h"
#include "platform/gui/InputState.h"
#include "platform/gui/controls/ControlCore.h"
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
  return {std::max((extent.x / 26 + 1) / 2, 1), std::max<std::int32_t>(extent.y, 1)};
}

std::int32_t Length(const std::u16string& text) { return static_cast<std::int32_t>(text.size()); }

std::u16string WithoutReturns(std::u16string text) {
  std::erase(text, u'\r');
  return text;
}

}  // namespace

std::shared_ptr<Font> DialogFace::DialogFont() { return Font::Create({"DejaVu Sans", 12}); }

DialogFace::DialogFace(ModalDialog& dialog) : dialog_(dialog), font_(DialogFont()) {
  const DialogTemplate layout = dialog.Template();
  const DialogUnits units = UnitsOf(font_);
  size_ = {std::max(units.X(layout.width), 1), std::max(units.Y(layout.height), 1)};
  for (const DialogControl& item : layout.controls) controls_.push_back({item, units.Rect(item)});
  focus_ = controls_.size();
  MoveFocus(false);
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

void DialogFace::MoveFocus(bool back) {
  const std::size_t n = controls_.size();
  for (std::size_t step = 1; step <= n; ++step) {
    const std::size_t from = focus_ < n ? focus_ : (back ? 0 : n - 1);
    const std::size_t i = back ? (from + n - step % n) % n : (from + step) % n;
    if (TakesFocus(controls_[i])) {
      focus_ = i;
      return;
    }
  }
  focus_ = n;
}

void DialogFace::Press(const Control& button) { dialog_.OnCommand(button.item.id); }

void DialogFace::Cancel() {
  dialog_.OnCommand(IDCANCEL);
  if (!dialog_.HasEnded()) dialog_.EndDialog(IDCANCEL);
}

// ---- Input ----

void DialogFace::LButtonDown(std::int32_t x, std::int32_t y) {
  Control* c = At(x, y);
  pressed_ = 0;
  if (!c) return;
  if (TakesFocus(*c)) focus_ = static_cast<std::size_t>(c - controls_.data());
  switch (c->item.kind) {
    case DialogControlKind::button:
      pressed_ = c->item.id;
      break;
    case DialogControlKind::edit: {
      // The caret goes to the character boundary nearest the press (single lines).
      const std::u16string text = TextOf(*c);
      std::int32_t best = Length(text);
      if (font_ && !c->item.multiLine) {
        const std::int32_t at = x - c->rect.left - kInset;
        std::int32_t bestDistance = std::numeric_limits<std::int32_t>::max();
        for (std::int32_t i = 0; i <= Length(text); ++i) {
          const std::int32_t d =
              std::abs(font_->TextExtent(std::u16string_view(text).substr(0, i)).x - at);
          if (d < bestDistance) bestDistance = d, best = i;
        }
      }
      c->caret = best;
      break;
    }
    case DialogControlKind::list: {
      const std::int32_t row = c->top + (y - c->rect.top - 2) / RowHeight();
      const std::uint32_t now = TickMs();
      const bool twice =
          lastClickId_ == c->item.id && lastClickRow_ == row && now - lastClickMs_ < kDoubleClickMs;
      Select(*c, row);
      lastClickId_ = c->item.id;
      lastClickRow_ = twice ? -1 : row;  // a third press starts over
      lastClickMs_ = now;
      if (twice && dialog_.GetSelection(c->item.id) == row) dialog_.OnDoubleClick(c->item.id);
      break;
    }
    case DialogControlKind::spin:
      Step(*c, y < (c->rect.top + c->rect.bottom) / 2 ? 1 : -1);
      break;
    case DialogControlKind::label:
      break;
  }
}

void DialogFace::LButtonUp(std::int32_t x, std::int32_t y) {
  const std::int32_t pressed = std::exchange(pressed_, 0);
  const Control* c = At(x, y);
  if (pressed && c && c->item.id == pressed) Press(*c);
}

void DialogFace::KeyDown(std::uint32_t key, bool shift) {
  if (key == vk::kTab) {
    MoveFocus(shift);
    return;
  }
  if (key == vk::kEscape) {
    Cancel();
    return;
  }
  Control* focused = Focused();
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
    for (const Control& c : controls_)
      if (c.item.kind == DialogControlKind::spin && c.item.buddy == edit.item.id && Shown(c)) {
        Step(c, key == vk::kUp ? 1 : -1);
        return;
      }
  }
  const std::u16string text = TextOf(edit);
  const std::int32_t caret = Caret(edit);
  switch (key) {
    case vk::kLeft:
      edit.caret = std::max(caret - 1, 0);
      break;
    case vk::kRight:
      edit.caret = std::min(caret + 1, Length(text));
      break;
    case vk::kHome:
      edit.caret = 0;
      break;
    case vk::kEnd:
      edit.caret = Length(text);
      break;
    case vk::kBack:
      if (!edit.item.readOnly && caret > 0)
        SetText(edit,
                text.substr(0, static_cast<std::size_t>(caret - 1)) +
                    text.substr(static_cast<std::size_t>(caret)),
                caret - 1);
      break;
    case vk::kDelete:
      if (!edit.item.readOnly && caret < Length(text))
        SetText(edit,
                text.substr(0, static_cast<std::size_t>(caret)) +
                    text.substr(static_cast<std::size_t>(caret) + 1),
                caret);
      break;
    default:
      break;
  }
}

void DialogFace::ListKey(Control& list, std::uint32_t key) {
  const auto count = static_cast<std::int32_t>(dialog_.GetListItems(list.item.id).size());
  const std::int32_t current = dialog_.GetSelection(list.item.id);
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
  if (count > 0) Select(list, std::clamp(row, 0, count - 1));
}

void DialogFace::Char(std::uint32_t character) {
  Control* edit = Focused();
  if (!edit || edit->item.kind != DialogControlKind::edit || edit->item.readOnly) return;
  if (character < 0x20 || character == 0x7F || character > 0xFFFF) return;
  const std::u16string text = TextOf(*edit);
  const std::int32_t caret = Caret(*edit);
  std::u16string typed = text.substr(0, static_cast<std::size_t>(caret));
  typed += static_cast<char16_t>(character);
  typed += text.substr(static_cast<std::size_t>(caret));
  SetText(*edit, std::move(typed), caret + 1);
}

void DialogFace::Wheel(std::int32_t delta) {
  Control* list = Focused();
  if (!list || list->item.kind != DialogControlKind::list) return;
  const auto count = static_cast<std::int32_t>(dialog_.GetListItems(list->item.id).size());
  const std::int32_t rows = delta / kWheelNotch * kWheelRows;
  list->top = std::clamp(list->top - rows, 0, std::max(count - Rows(*list), 0));
}

void DialogFace::Select(Control& list, std::int32_t row) {
  const auto count = static_cast<std::int32_t>(dialog_.GetListItems(list.item.id).size());
  if (row < 0 || row >= count) return;
  if (row < list.top) list.top = row;
  if (row >= list.top + Rows(list)) list.top = row - Rows(list) + 1;
  if (dialog_.GetSelection(list.item.id) == row) return;
  dialog_.SetSelection(list.item.id, row);
  dialog_.OnCommand(list.item.id);
}

void DialogFace::Step(const Control& spin, std::int32_t delta) {
  Control* edit = Find(spin.item.buddy);
  if (!edit) return;
  const std::string text = Utf16ToUtf8(TextOf(*edit));
  const auto [low, high] = dialog_.GetRange(spin.item.id);
  std::int32_t n = low;  // an edit without a number steps from the low end
  std::from_chars(text.data(), text.data() + text.size(), n);
  const std::int32_t stepped = std::clamp(n + delta, std::min(low, high), std::max(low, high));
  const std::string number = std::to_string(stepped);
  SetText(*edit, std::u16string(number.begin(), number.end()), -1);
}

void DialogFace::SetText(Control& edit, std::u16string text, std::int32_t caret) {
  edit.caret = caret;
  dialog_.SetItemText(edit.item.id, std::move(text));
  dialog_.OnCommand(edit.item.id);  // the edit's change notification
}

std::int32_t DialogFace::Caret(const Control& edit) const {
  const std::int32_t length = Length(TextOf(edit));
  return edit.caret < 0 ? length : std::min(edit.caret, length);
}

std::int32_t DialogFace::RowHeight() const {
  return font_ ? std::max(font_->Ascent() + font_->Descent(), 1) : 16;
}

std::int32_t DialogFace::Rows(const Control& list) const {
  return std::max((list.rect.bottom - list.rect.top - 4) / RowHeight(), 1);
}

std::u16string DialogFace::TextOf(const Control& c) const {
  const std::u16string text = dialog_.GetItemText(c.item.id);
  return text.empty() && c.item.kind != DialogControlKind::edit ? c.item.text : text;
}

// ---- Painting ----

void DialogFace::Paint(DC& dc) const {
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
  const bool focused = focus_ < controls_.size() && &controls_[focus_] == &c;
  dc.FillRect(c.rect, c.item.readOnly ? controls::kFaceColour : controls::kWindowColour);
  FrameRect(dc, c.rect, focused ? controls::kHighlightColour : controls::kBorderColour);
  const RECT inside = InflateRect(c.rect, -kInset, -2);
  const std::u16string text = TextOf(c);
  if (!font_) return;
  const std::int32_t width = inside.right - inside.left;
  if (c.item.multiLine) {
    Surface scratch(1, 1);
    DC measure(scratch);
    measure.SelectFont(font_);
    std::int32_t y = inside.top;
    for (const std::u16string& line : BreakIntoLines(measure, WithoutReturns(text), width)) {
      const std::int32_t w = font_->TextExtent(line).x;
      const std::int32_t x = c.item.centred ? inside.left + (width - w) / 2 : inside.left;
      DrawText(dc, font_, x, y, line, controls::kTextColour, inside);
      y += RowHeight();
    }
    return;
  }
  const std::int32_t y = inside.top + (inside.bottom - inside.top - RowHeight()) / 2;
  // A long line scrolls left so that the caret stays in view.
  const std::int32_t caretX =
      font_->TextExtent(std::u16string_view(text).substr(0, static_cast<std::size_t>(Caret(c)))).x;
  const std::int32_t shift = std::max(caretX - width + 1, 0);
  DrawText(dc, font_, inside.left - shift, y, text, controls::kTextColour, inside);
  if (focused && !c.item.readOnly)
    dc.FillRect(
        {inside.left + caretX - shift, y, inside.left + caretX - shift + 1, y + RowHeight()},
        controls::kTextColour);
}

void DialogFace::PaintButton(DC& dc, const Control& c) const {
  const bool focused = focus_ < controls_.size() && &controls_[focus_] == &c;
  const bool framed = c.item.defaultButton || focused;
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
  for (std::int32_t i = 0; i < 3; ++i) {
    const std::int32_t up = (c.rect.top + middle) / 2 - 1 + i;
    const std::int32_t down = (middle + c.rect.bottom) / 2 + 1 - i;
    dc.FillRect({cx - i, up, cx + i + 1, up + 1}, kArrow);
    dc.FillRect({cx - i, down, cx + i + 1, down + 1}, kArrow);
  }
}

}  // namespace quillon::platform
