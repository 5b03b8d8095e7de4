/*
 * Edits a UTF-16 string in place, with the caret and the selection's other end kept as indexes
 * into it; lines are not stored but found by searching for '\n'. Keys, characters and mouse
 * messages end either in MoveCaret, which only changes the selection, or in ReplaceSelection,
 * which all edits by key or paste share. An edit calls RememberForUndo first, while the old text
 * and indexes still stand. ReplaceSelection then drops the measured layout, scrolls the caret into
 * view and reports through Changed. Drawing, hit testing and scrolling all take positions from
 * Layout, which keeps the measurement of one line.
 */
#include "platform/gui/controls/EditBox.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "platform/gfx/LineLayout.h"
#include "platform/gfx/Rects.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/InputState.h"
#include "platform/text/CodePoints.h"

namespace quillon::platform::controls {

namespace {
constexpr std::int32_t kBorder = 1;
// A control code is its letter's place in the alphabet: A is 1, C is 3, Z is 26.
constexpr std::uint32_t kCtrlA = 1, kCtrlC = 3, kCtrlV = 22, kCtrlX = 24, kCtrlZ = 26;
std::int32_t Size(const std::u16string& s) { return static_cast<std::int32_t>(s.size()); }
bool High(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool Low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Marks that belong to the character before them (combining marks, variation selectors).
bool Mark(char16_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F);
}
bool Blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// A character that typing puts into a box: no control character, no lone surrogate.
bool Typable(char32_t c) {
  return c >= 0x20 && c != 0x7F && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// Pasted text as typing would have put it: a tab becomes a blank; a line break ("\r\n", "\r" or
// "\n") becomes the "\n" that Enter types, and one line ends at the first; any other control
// character is dropped.
std::u16string AsTyped(std::u16string_view text, bool multiLine) {
  std::u16string typed;
  for (std::size_t i = 0; i < text.size();) {
    // NextCodePoint moves i past the character, so `at` keeps its start and the source units can
    // be copied as they stand.
    const std::size_t at = i;
    const char32_t c = NextCodePoint(text, i);
    if (c == u'\r' || c == u'\n') {
      if (!multiLine) break;
      // Takes the '\n' of a "\r\n" along, so that the pair gives one line break and not two.
      if (c == u'\r' && i < text.size() && text[i] == u'\n') ++i;
      typed.push_back(u'\n');
    } else if (c == u'\t') {
      typed.push_back(u' ');
    } else if (Typable(c)) {
      typed.append(text.substr(at, i - at));
    }
  }
  return typed;
}
}  // namespace

void EditBox::Attach(Window* window) {
  ControlCore::Attach(window);
  if (window) window->SetTakesKeys(true);
}

void EditBox::SetMultiLine(bool on, bool wantReturn) {
  multiLine_ = on;
  // Return is never wanted in a single-line box, so Char can test wantReturn_ alone.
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
  layout_.reset();
  // The remembered text and its indexes belong to the text just replaced, so undo does not reach
  // back past a SetText.
  canUndo_ = typing_ = false;
  caret_ = anchor_ = 0;
  scrollX_ = firstLine_ = 0;
  Changed();
}

void EditBox::SetSel(std::int32_t anchor, std::int32_t caret) {
  const std::int32_t n = Size(text_);
  anchor_ = std::clamp(anchor, 0, n);
  caret_ = std::clamp(caret, 0, n);
  // Ends the run of typing: the next typed character starts an undo step of its own.
  typing_ = false;
  OfferSelection();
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

// Counts the line breaks before the index, so the index just after a '\n' already belongs to the
// next line.
std::int32_t EditBox::LineOf(std::int32_t index) const {
  if (!multiLine_) return 0;
  return static_cast<std::int32_t>(
      std::count(text_.begin(), text_.begin() + std::clamp(index, 0, Size(text_)), u'\n'));
}

std::int32_t EditBox::LineCount() const { return LineOf(Size(text_)) + 1; }

RECT EditBox::TextArea() const {
  const RECT c = Client();
  // With a client width of 100 and margins of 4, text runs from x = 5 up to, but not including,
  // 95.
  return {c.left + kBorder + marginLeft_, c.top + kBorder, c.right - kBorder - marginRight_,
          c.bottom - kBorder};
}

std::int32_t EditBox::LineLeft(const Line& line) const {
  const RECT area = TextArea();
  const std::int32_t room = area.right - area.left;
  const std::int32_t width = Layout(line).Width();
  std::int32_t x = area.left;
  // A line that fits keeps its alignment; a longer one scrolls from the left.
  if (align_ == TextAlign::centre && width < room) x += (room - width) / 2;
  if (align_ == TextAlign::right && width < room) x += room - width;
  // Scrolling is taken off last, so the result can lie left of the text area; callers add CaretX
  // to it to get client coordinates.
  return x - scrollX_;
}

// The cache is keyed by font and line bounds, not by content: replacing one letter by another
// leaves the bounds equal, which is why every change of text_ must reset layout_. A returned
// reference holds only until another line or font is asked for, or the text changes.
const LineLayout& EditBox::Layout(const Line& line) const {
  if (layout_ && layoutFont_ == font_ && layoutLine_.start == line.start &&
      layoutLine_.end == line.end)
    return *layout_;
  layoutFont_ = font_;
  layoutLine_ = line;
  return layout_.emplace(font_.get(),
                         std::u16string_view(text_).substr(line.start, line.end - line.start));
}

// The character boundary whose caret stands nearest x (of two as near, the later).
std::int32_t EditBox::IndexInLine(const Line& line, std::int32_t x) const {
  const LineLayout& layout = Layout(line);
  // LineLeft asks Layout for the same line and so hits the cache; `layout` above stays valid.
  const std::int32_t left = LineLeft(line);
  std::int32_t best = line.start;
  std::int32_t nearest = std::numeric_limits<std::int32_t>::max();
  // Looks at every boundary without stopping early, because in right-to-left runs x does not grow
  // with the index. StepForward gives at least 1 before the end of the text, so the loop ends.
  for (std::int32_t i = line.start;; i += StepForward(i)) {
    const std::int32_t distance = std::abs(left + layout.CaretX(i - line.start) - x);
    if (distance <= nearest) best = i, nearest = distance;
    if (i >= line.end) break;
  }
  return best;
}

std::int32_t EditBox::IndexAt(std::int32_t x, std::int32_t y) const {
  // A point above the text counts as the first line shown, and one below the last line as that
  // last line, so a drag may leave the box.
  const std::int32_t row = multiLine_ ? std::max((y - TextArea().top) / LineHeight(), 0) : 0;
  const std::int32_t line = std::min(firstLine_ + row, LineCount() - 1);
  return IndexInLine(LineAt(line), x);
}

POINT EditBox::CaretPoint() const {
  const std::int32_t line = LineOf(caret_);
  const Line l = LineAt(line);
  return {LineLeft(l) + Layout(l).CaretX(caret_ - l.start),
          TextArea().top + (line - firstLine_) * LineHeight()};
}

// Must run after the text, caret and layout are up to date, since it measures the caret's line
// anew. CaretX is taken from the start of the line, without scroll, and so compares directly with
// scrollX_.
void EditBox::ScrollCaret() {
  const RECT area = TextArea();
  const std::int32_t room = std::max(area.right - area.left, 1);
  const Line l = LineAt(LineOf(caret_));
  const std::int32_t x = Layout(l).CaretX(caret_ - l.start);
  // Jumps of a quarter of the width, as the system's edit box scrolls.
  if (x < scrollX_) scrollX_ = std::max(x - room / 4, 0);
  // The caret needs a pixel column of its own, hence >=. With room 100, scrollX_ 0 and x 100, the
  // scroll becomes 25 and the caret stands at 75.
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
    const std::u16string_view shown = std::u16string_view(text_).substr(l.start, l.end - l.start);
    // The whole line is drawn in the normal colour first; each selected span is then filled and
    // the same line drawn again from the same left edge, clipped to the span, so the characters do
    // not shift.
    DrawText(dc, font_, left, y, shown, ToWindowColour(kTextColour), area);
    // A box without the focus shows no selection, though it keeps it.
    if (!focused_ || selStart >= l.end || selEnd <= l.start) continue;
    // The selected characters stand where the line shows them: in right-to-left runs, apart.
    for (const auto& [from, to] : Layout(l).Covered(selStart - l.start, selEnd - l.start)) {
      const RECT span = IntersectRect(area, {left + from, y, left + to, y + h});
      dc.FillRect(span, kHighlightColour);
      DrawText(dc, font_, left, y, shown, ToWindowColour(kHighlightTextColour), span);
    }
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
  typing_ = false;
  // Only an extending move offers text; a plain move leaves the primary selection as it was.
  if (extend) OfferSelection();
  ScrollCaret();
  Redraw();
}

void EditBox::OfferSelection() {
  const auto [a, b] = Selection();
  if (a < b) PutClipboardText(ClipboardWindow(), ClipboardKind::primary, text_.substr(a, b - a));
}

void EditBox::LButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  // Focus first: an owner that selects everything on focus then sees the click place the caret.
  TakeFocus();
  // With the 0x4 flag the old anchor stays and the click extends the selection.
  MoveCaret(IndexAt(x, y), (flags & 0x4) != 0);
  selecting_ = true;
  Capture();
}

void EditBox::MouseMove(std::uint32_t, std::int32_t x, std::int32_t y) {
  if (selecting_ && HasCapture()) MoveCaret(IndexAt(x, y), true);
}

void EditBox::MButtonDown(std::uint32_t, std::int32_t x, std::int32_t y) {
  if (readOnly_) return;
  TakeFocus();
  // Drops the old selection before pasting, so the text goes in at the click and replaces nothing.
  // This move does not offer a selection, which would otherwise take the place of the text about
  // to be pasted.
  MoveCaret(IndexAt(x, y), false);
  Paste(ClipboardKind::primary);
}

void EditBox::LButtonUp(std::uint32_t, std::int32_t, std::int32_t) {
  selecting_ = false;
  Release();
}

void EditBox::KillFocus() {
  // Without this a drag cut short by the loss of focus could go on extending the selection.
  selecting_ = false;
  ControlCore::KillFocus();
}

void EditBox::KeyDown(std::uint32_t key) {
  const std::uint32_t modifiers = Modifiers();
  if (modifiers & kModAlt) return;  // the menus' and the host's
  const bool shift = (modifiers & kModShift) != 0;
  if (modifiers & kModControl) {
    // A key the helper did not act on is not noted as used.
    if (!ControlKey(key, shift)) return;
  } else if (!PlainKey(key, shift)) {
    return;
  }
  NoteKeyUsed();
}

bool EditBox::ControlKey(std::uint32_t key, bool shift) {
  switch (key) {
    case 'A':
      SelectAll();
      return true;
    case 'C':
    case vk::kInsert:
      Copy();
      return true;
    case 'X':
      Cut();
      return true;
    case 'V':
      Paste(ClipboardKind::clipboard);
      return true;
    case 'Z':
      Undo();
      return true;
    case vk::kLeft:
      MoveCaret(WordLeft(), shift);
      return true;
    case vk::kRight:
      MoveCaret(WordRight(), shift);
      return true;
    case vk::kHome:
      MoveCaret(0, shift);
      return true;
    case vk::kEnd:
      MoveCaret(Size(text_), shift);
      return true;
    default:
      return false;
  }
}

bool EditBox::PlainKey(std::uint32_t key, bool shift) {
  const Line l = LineAt(LineOf(caret_));
  switch (key) {
    case vk::kLeft:
      MoveCaret(caret_ - StepBack(caret_), shift);
      return true;
    case vk::kRight:
      MoveCaret(caret_ + StepForward(caret_), shift);
      return true;
    case vk::kHome:
      MoveCaret(l.start, shift);
      return true;
    case vk::kEnd:
      MoveCaret(l.end, shift);
      return true;
    case vk::kUp:
    case vk::kDown: {
      if (!multiLine_) {
        // With one line, up and down move by a character as left and right do.
        MoveCaret(key == vk::kUp ? caret_ - StepBack(caret_) : caret_ + StepForward(caret_), shift);
        return true;
      }
      const std::int32_t line = LineOf(caret_) + (key == vk::kUp ? -1 : 1);
      // The target is sought at the caret's present x, not a remembered column, so passing through
      // a short line loses the old column. On the first or last line nothing moves, but the key
      // still counts as used.
      if (line >= 0 && line < LineCount())
        MoveCaret(IndexInLine(LineAt(line), CaretPoint().x), shift);
      return true;
    }
    case vk::kInsert:
      if (shift) Paste(ClipboardKind::clipboard);
      // Insert without Shift is not the box's key.
      return shift;
    case vk::kDelete:
      if (shift) {
        Cut();
      } else if (!readOnly_) {
        DeleteAround(true);
      }
      return true;
    default:
      return false;
  }
}

// A line break "\r\n", a surrogate pair and the marks after a character are one step each way.
std::int32_t EditBox::StepBack(std::int32_t at) const {
  std::int32_t i = at;
  if (i <= 0) return 0;
  --i;
  if (i > 0 &&
      ((text_[i] == u'\n' && text_[i - 1] == u'\r') || (Low(text_[i]) && High(text_[i - 1]))))
    --i;
  // Goes back over the marks to the character that carries them; if that is a surrogate pair, both
  // halves are taken. For a pair followed by U+FE0F, stepping back from index 3 gives 3.
  while (i > 0 && Mark(text_[i]) && !Blank(text_[i - 1])) {
    --i;
    if (i > 0 && Low(text_[i]) && High(text_[i - 1])) --i;
  }
  return at - i;
}

std::int32_t EditBox::StepForward(std::int32_t at) const {
  const std::int32_t n = Size(text_);
  std::int32_t i = at;
  if (i >= n) return 0;
  const char16_t c = text_[i++];
  if (i < n && ((c == u'\r' && text_[i] == u'\n') || (High(c) && Low(text_[i])))) ++i;
  // A line break does not take the marks after it along.
  if (c != u'\r' && c != u'\n')
    while (i < n && Mark(text_[i])) ++i;
  return i - at;
}

// Skips the blanks before the caret, then the word before them: in "one two" from 7 to 4, then
// from 4 to 0.
std::int32_t EditBox::WordLeft() const {
  std::int32_t i = caret_;
  while (i > 0 && Blank(text_[i - 1])) --i;
  while (i > 0 && !Blank(text_[i - 1])) --i;
  return i;
}

// Skips the rest of the word and then the blanks, landing on the next word's start: in "one two"
// from 0 to 4.
std::int32_t EditBox::WordRight() const {
  const std::int32_t n = Size(text_);
  std::int32_t i = caret_;
  while (i < n && !Blank(text_[i])) ++i;
  while (i < n && Blank(text_[i])) ++i;
  return i;
}

void EditBox::Copy() {
  const auto [a, b] = Selection();
  if (a < b) PutClipboardText(ClipboardWindow(), ClipboardKind::clipboard, text_.substr(a, b - a));
}

void EditBox::Cut() {
  if (readOnly_) return;
  Copy();
  DeleteAround(false);
}

void EditBox::Paste(ClipboardKind kind) {
  if (readOnly_) return;
  pasting_ = PasteClipboardText(ClipboardWindow(), kind, [this](std::u16string text) {
    // The text has come, so the handle of the waiting paste is let go before the text goes in.
    pasting_.reset();
    Insert(std::move(text));
  });
}

void EditBox::Insert(std::u16string text) {
  // Asked again here because the text may come after the box was made read-only.
  if (readOnly_) return;
  text = AsTyped(text, multiLine_);
  const auto [a, b] = Selection();
  // The selected characters make room as well: 32760 characters with 10 of them selected leave
  // 32767 - 32750 = 17.
  const std::int32_t room = kEditTextLimit - (Size(text_) - (b - a));
  if (room < Size(text)) {
    std::int32_t cut = std::max(room, 0);
    // Never keeps the first half of a surrogate pair whose second half is cut off.
    if (cut > 0 && High(text[cut - 1])) --cut;
    text.resize(static_cast<std::size_t>(cut));
  }
  // When nothing is left to insert, the selection and the undo state stay as they are.
  if (text.empty()) return;
  RememberForUndo(false);
  ReplaceSelection(text);
}

void EditBox::RememberForUndo(bool typing) {
  // Within a run of typing the snapshot from its first character is kept, so one undo removes the
  // whole run. Any other edit takes a new snapshot and ends the run.
  if (!(typing && typing_)) {
    undoText_ = text_;
    undoAnchor_ = anchor_;
    undoCaret_ = caret_;
    canUndo_ = true;
  }
  typing_ = typing;
}

// The text before the last edit comes back; a second undo takes the edit back again.
void EditBox::Undo() {
  if (readOnly_ || !canUndo_) return;
  // Swapping, not copying, leaves the edited text in undoText_ for the next call; the indexes are
  // swapped too, since they fit only their own text.
  std::swap(text_, undoText_);
  layout_.reset();
  std::swap(anchor_, undoAnchor_);
  std::swap(caret_, undoCaret_);
  typing_ = false;
  ScrollCaret();
  Changed();
}

void EditBox::Char(std::uint32_t character) {
  // Noted before anything is decided, so characters a read-only box ignores count as used too.
  NoteKeyUsed();
  // The control characters of the editing keys, from backends that send them.
  switch (character) {
    case kCtrlA:
      SelectAll();
      return;
    case kCtrlC:
      Copy();
      return;
    case kCtrlV:
      Paste(ClipboardKind::clipboard);
      return;
    case kCtrlX:
      Cut();
      return;
    case kCtrlZ:
      Undo();
      return;
    default:
      break;
  }
  if (readOnly_) return;
  if (character == vk::kBack) {
    DeleteAround(false);
    return;
  }
  if (character == vk::kReturn) {
    if (wantReturn_) Type(u"\n");
    return;
  }
  if (!Typable(character)) return;
  if (character > 0xFFFF) {
    // U+1F600 gives v = 0xF600 and the pair 0xD83D, 0xDE00. Both halves go to Type in one call, so
    // the limit admits both or neither.
    const std::uint32_t v = character - 0x10000;
    const char16_t pair[2] = {static_cast<char16_t>(0xD800 + (v >> 10)),
                              static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
    Type(std::u16string_view(pair, 2));
    return;
  }
  const char16_t c = static_cast<char16_t>(character);
  Type(std::u16string_view(&c, 1));
}

void EditBox::Type(std::u16string_view text) {
  const auto [a, b] = Selection();
  // Tested before RememberForUndo, so a refused character does not touch the undo state.
  if (Size(text_) - (b - a) + static_cast<std::int32_t>(text.size()) > kEditTextLimit) return;
  RememberForUndo(true);
  ReplaceSelection(text);
}

void EditBox::ReplaceSelection(std::u16string_view with) {
  const auto [a, b] = Selection();
  text_.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a), with);
  // Must come before ScrollCaret, which would otherwise measure with the old text's layout.
  layout_.reset();
  caret_ = anchor_ = a + static_cast<std::int32_t>(with.size());
  ScrollCaret();
  Changed();
}

void EditBox::DeleteAround(bool forward) {
  auto [a, b] = Selection();
  if (a == b) {
    const std::int32_t step = forward ? StepForward(caret_) : StepBack(caret_);
    // At either end of the text there is nothing to delete, and no undo step is made.
    if (step == 0) return;
    forward ? b += step : a -= step;
  }
  // Has to come before the anchor and caret are widened, so that undo brings back the caret where
  // the user had it.
  RememberForUndo(false);
  anchor_ = a;
  caret_ = b;
  ReplaceSelection(u"");
}

// Callers do this last, with text, caret and scroll settled, so onChange sees the finished state.
void EditBox::Changed() {
  Redraw();
  if (onChange) onChange();
}

}  // namespace quillon::platform::controls
