#include "platform/gui/controls/EditBox.h"

#include <algorithm>

#include "platform/gui/InputState.h"

namespace quillon::platform::controls {

namespace {
constexpr std::int32_t kBorder = 1;
constexpr std::uint32_t kSelectAll = 1;  // Ctrl+A as a character
std::int32_t Size(const std::u16string& s) { return static_cast<std::int32_t>(s.size()); }
}  // namespace

void EditBox::SetMultiLine(bool on, bool wantReturn) {
  multiLine_ = on;
  wantReturn_ = on && wantReturn;
  Redraw();
}

void EditBox::SetReadOnly(bool on) {
  readOnly_ = on;
  Redraw();
}

void EditBox::SetAlign(TextAlign align) {
  align_ = align;
  Redraw();
}

void EditBox::SetMargins(std::int32_t left, std::int32_t right) {
  marginLeft_ = std::max(left, 0);
  marginRight_ = std::max(right, 0);
  Redraw();
}

void EditBox::SetText(std::u16string text) {
  text_ = std::move(text);
  caret_ = anchor_ = 0;
  scrollX_ = firstLine_ = 0;
  Changed();
}

void EditBox::SetSel(std::int32_t anchor, std::int32_t caret) {
  const std::int32_t n = Size(text_);
  anchor_ = std::clamp(anchor, 0, n);
  caret_ = std::clamp(caret, 0, n);
  ScrollCaret();
  Redraw();
}

std::pair<std::int32_t, std::int32_t> EditBox::Selection() const {
  return {std::min(anchor_, caret_), std::max(anchor_, caret_)};
}

EditBox::Line EditBox::LineAt(std::int32_t lineNumber) const {
  if (!multiLine_) return {0, Size(text_)};
  std::int32_t start = 0;
  for (std::int32_t i = 0; i < lineNumber; ++i) {
    const auto nl = text_.find(u'\n', static_cast<std::size_t>(start));
    if (nl == std::u16string::npos) break;
    start = static_cast<std::int32_t>(nl) + 1;
  }
  const auto nl = text_.find(u'\n', static_cast<std::size_t>(start));
  std::int32_t end = nl == std::u16string::npos ? Size(text_) : static_cast<std::int32_t>(nl);
  if (end > start && text_[end - 1] == u'\r') --end;
  return {start, end};
}

std::int32_t EditBox::LineOf(std::int32_t index) const {
  if (!multiLine_) return 0;
  return static_cast<std::int32_t>(
      std::count(text_.begin(), text_.begin() + std::clamp(index, 0, Size(text_)), u'\n'));
}

std::int32_t EditBox::LineCount() const { return LineOf(Size(text_)) + 1; }

std::int32_t EditBox::Width(std::int32_t from, std::int32_t to) const {
  if (!font_ || to <= from) return 0;
  return font_->TextExtent(std::u16string_view(text_).substr(from, to - from)).x;
}

RECT EditBox::TextArea() const {
  const RECT c = Client();
  return {c.left + kBorder + marginLeft_, c.top + kBorder, c.right - kBorder - marginRight_,
          c.bottom - kBorder};
}

std::int32_t EditBox::LineLeft(const Line& line) const {
  const RECT area = TextArea();
  const std::int32_t room = area.right - area.left;
  const std::int32_t width = Width(line.start, line.end);
  std::int32_t x = area.left;
  // A line that fits keeps its alignment; a longer one scrolls from the left.
  if (align_ == TextAlign::centre && width < room) x += (room - width) / 2;
  if (align_ == TextAlign::right && width < room) x += room - width;
  return x - scrollX_;
}

std::int32_t EditBox::IndexInLine(const Line& line, std::int32_t x) const {
  const std::int32_t left = LineLeft(line);
  std::int32_t best = line.start;
  for (std::int32_t i = line.start; i <= line.end; ++i) {
    const std::int32_t here = left + Width(line.start, i);
    if (here > x) {
      const std::int32_t before = left + Width(line.start, i - 1);
      return x - before < here - x ? i - 1 : i;
    }
    best = i;
  }
  return best;
}

std::int32_t EditBox::IndexAt(std::int32_t x, std::int32_t y) const {
  const std::int32_t row = multiLine_ ? std::max((y - TextArea().top) / LineHeight(), 0) : 0;
  const std::int32_t line = std::min(firstLine_ + row, LineCount() - 1);
  return IndexInLine(LineAt(line), x);
}

POINT EditBox::CaretPoint() const {
  const std::int32_t line = LineOf(caret_);
  const Line l = LineAt(line);
  return {LineLeft(l) + Width(l.start, caret_),
          TextArea().top + (line - firstLine_) * LineHeight()};
}

void EditBox::ScrollCaret() {
  const RECT area = TextArea();
  const std::int32_t room = std::max(area.right - area.left, 1);
  const Line l = LineAt(LineOf(caret_));
  const std::int32_t x = Width(l.start, caret_);
  // Jumps of a quarter of the width, as the system's edit box scrolls.
  if (x < scrollX_) scrollX_ = std::max(x - room / 4, 0);
  if (x >= scrollX_ + room) scrollX_ = x - room + room / 4;
  if (multiLine_) {
    const std::int32_t rows = std::max((area.bottom - area.top) / LineHeight(), 1);
    const std::int32_t line = LineOf(caret_);
    if (line < firstLine_) firstLine_ = line;
    if (line >= firstLine_ + rows) firstLine_ = line - rows + 1;
  }
}

void EditBox::Paint(DC& dc) {
  const RECT c = Client();
  const std::uint32_t background = readOnly_ ? kFaceColour : kWindowColour;
  dc.FillRect(c, background);
  FrameRect(dc, c, kBorderColour);
  const RECT area = TextArea();
  const auto [selStart, selEnd] = Selection();
  const std::int32_t h = LineHeight();
  const std::int32_t lines = LineCount();
  for (std::int32_t n = firstLine_, y = area.top; n < lines && y < area.bottom; ++n, y += h) {
    const Line l = LineAt(n);
    const std::int32_t left = LineLeft(l);
    const std::int32_t a = std::clamp(selStart, l.start, l.end);
    const std::int32_t b = std::clamp(selEnd, l.start, l.end);
    if (focused_ && a < b)
      dc.FillRect({left + Width(l.start, a), y, left + Width(l.start, b), y + h}, kHighlightColour);
    const std::u16string_view view(text_);
    DrawText(dc, font_, left, y, view.substr(l.start, a - l.start), ToWindowColour(kTextColour),
             area);
    DrawText(dc, font_, left + Width(l.start, a), y, view.substr(a, b - a),
             ToWindowColour(focused_ ? kHighlightTextColour : kTextColour), area);
    DrawText(dc, font_, left + Width(l.start, b), y, view.substr(b, l.end - b),
             ToWindowColour(kTextColour), area);
  }
  if (focused_ && selStart == selEnd) {
    const POINT p = CaretPoint();
    if (p.x >= area.left && p.x < area.right)
      dc.FillRect({p.x, p.y, p.x + 1, p.y + h}, kTextColour);
  }
}

void EditBox::MoveCaret(std::int32_t index, bool extend) {
  caret_ = std::clamp(index, 0, Size(text_));
  if (!extend) anchor_ = caret_;
  ScrollCaret();
  Redraw();
}

void EditBox::LButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  // Focus first: an owner that selects everything on focus then sees the click place the caret.
  TakeFocus();
  MoveCaret(IndexAt(x, y), (flags & 0x4) != 0);
  selecting_ = true;
  Capture();
}

void EditBox::MouseMove(std::uint32_t, std::int32_t x, std::int32_t y) {
  if (selecting_ && HasCapture()) MoveCaret(IndexAt(x, y), true);
}

void EditBox::LButtonUp(std::uint32_t, std::int32_t, std::int32_t) {
  selecting_ = false;
  Release();
}

void EditBox::KillFocus() {
  selecting_ = false;
  ControlCore::KillFocus();
}

void EditBox::KeyDown(std::uint32_t key) {
  const bool shift = (Modifiers() & kModShift) != 0;
  const Line l = LineAt(LineOf(caret_));
  switch (key) {
    case vk::kLeft:
      MoveCaret(caret_ - StepBack(), shift);
      break;
    case vk::kRight:
      MoveCaret(caret_ + StepForward(), shift);
      break;
    case vk::kHome:
      MoveCaret(l.start, shift);
      break;
    case vk::kEnd:
      MoveCaret(l.end, shift);
      break;
    case vk::kUp:
    case vk::kDown: {
      if (!multiLine_) {
        MoveCaret(key == vk::kUp ? caret_ - 1 : caret_ + 1, shift);
        break;
      }
      const std::int32_t line = LineOf(caret_) + (key == vk::kUp ? -1 : 1);
      if (line < 0 || line >= LineCount()) break;
      MoveCaret(IndexInLine(LineAt(line), CaretPoint().x), shift);
      break;
    }
    case vk::kDelete:
      if (!readOnly_) DeleteAround(true);
      break;
    default:
      break;
  }
}

// A line break "\r\n" is one step.
std::int32_t EditBox::StepBack() const {
  if (caret_ <= 0) return 0;
  return caret_ >= 2 && text_[caret_ - 1] == u'\n' && text_[caret_ - 2] == u'\r' ? 2 : 1;
}

std::int32_t EditBox::StepForward() const {
  if (caret_ >= Size(text_)) return 0;
  return caret_ + 1 < Size(text_) && text_[caret_] == u'\r' && text_[caret_ + 1] == u'\n' ? 2 : 1;
}

void EditBox::Char(std::uint32_t character) {
  if (character == kSelectAll) {
    SelectAll();
    return;
  }
  if (readOnly_) return;
  if (character == vk::kBack) {
    DeleteAround(false);
    return;
  }
  if (character == vk::kReturn) {
    if (wantReturn_) ReplaceSelection(u"\n");
    return;
  }
  if (character < 0x20 || character == 0x7F) return;
  if (character > 0xFFFF) {
    const std::uint32_t v = character - 0x10000;
    const char16_t pair[2] = {static_cast<char16_t>(0xD800 + (v >> 10)),
                              static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
    ReplaceSelection(std::u16string_view(pair, 2));
    return;
  }
  const char16_t c = static_cast<char16_t>(character);
  ReplaceSelection(std::u16string_view(&c, 1));
}

void EditBox::ReplaceSelection(std::u16string_view with) {
  const auto [a, b] = Selection();
  if (Size(text_) - (b - a) + static_cast<std::int32_t>(with.size()) > kEditTextLimit) return;
  text_.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a), with);
  caret_ = anchor_ = a + static_cast<std::int32_t>(with.size());
  ScrollCaret();
  Changed();
}

void EditBox::DeleteAround(bool forward) {
  auto [a, b] = Selection();
  if (a == b) {
    const std::int32_t step = forward ? StepForward() : StepBack();
    if (step == 0) return;
    forward ? b += step : a -= step;
  }
  anchor_ = a;
  caret_ = b;
  ReplaceSelection(u"");
}

void EditBox::Changed() {
  Redraw();
  if (onChange) onChange();
}

}  // namespace quillon::platform::controls
