/*
 * Keeps the items, the selection and the first visible row in the field's object; the pop-up list
 * paints from them and passes its presses and wheel turns back. A press in the list closes it
 * before selecting, while the arrow keys select directly; both end in Select, which reports a
 * changed index through onSelChange. A non-null list_ means the list is open, and a closed one
 * waits in closing_ until a posted action destroys it.
 */
#include "platform/gui/controls/ComboBox.h"

#include <algorithm>

namespace quillon::platform::controls {

namespace {
constexpr std::int32_t kArrowWidth = 16;
constexpr std::int32_t kTextInset = 3;
// ItemText returns a reference, so an index out of range needs an empty string that outlives the
// call.
const std::u16string kNoText;
}  // namespace

// The open list: its own window under the field; presses choose, the wheel scrolls.
class ComboBox::DropList final : public WindowHandler {
 public:
  DropList(ComboBox& owner, Window* parent, const RECT& rect)
      : owner_(owner), window_(CreateChildWindow(parent, rect, *this)) {
    window_->Raise();
  }
  Window& Wnd() { return *window_; }

  void WmPaint(DC& dc) override { owner_.PaintList(dc, window_->ClientRect()); }
  // On the press: a backend that moves its keyboard focus to the pressed window would close the
  // list (the field's focus loss) before the release.
  void WmLButtonDown(std::uint32_t, std::int32_t x, std::int32_t y) override {
    MessageScope scope;
    const RECT c = window_->ClientRect();
    if (x < c.left || x >= c.right || y < c.top || y >= c.bottom) return;
    // With rows 16 high and top_ at 3, a press at y = 40 gives 3 + 2, item 5. An empty list still
    // has one blank row, whose index Choose rejects after closing.
    owner_.Choose(owner_.top_ + y / owner_.RowHeight());
  }
  void WmMouseWheel(ScrollBar, std::int32_t delta) override {
    MessageScope scope;
    owner_.MouseWheel(delta);
  }

 private:
  ComboBox& owner_;
  std::unique_ptr<Window> window_;
};

ComboBox::ComboBox() = default;
ComboBox::~ComboBox() = default;

void ComboBox::Attach(Window* window) {
  // The list can be a child of listParent_ rather than of the field, so it would stay open without
  // its field if it were not closed here.
  if (!window) ShowDropDown(false);
  ControlCore::Attach(window);
}

std::int32_t ComboBox::FieldHeight() const { return LineHeight() + 2 * kEdge + 2; }

Window* ComboBox::ListWindow() const { return list_ ? &list_->Wnd() : nullptr; }

void ComboBox::ResetContent() {
  items_.clear();
  current_ = -1;
  top_ = 0;
  Redraw();
  if (list_) list_->Wnd().InvalidateAll(true);
}

std::int32_t ComboBox::AddString(std::u16string text) {
  items_.push_back({std::move(text), 0});
  return Count() - 1;
}

void ComboBox::SetItemData(std::int32_t index, std::int64_t data) {
  if (index >= 0 && index < Count()) items_[static_cast<std::size_t>(index)].data = data;
}

std::int64_t ComboBox::GetItemData(std::int32_t index) const {
  return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)].data : 0;
}

const std::u16string& ComboBox::ItemText(std::int32_t index) const {
  return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)].text : kNoText;
}

void ComboBox::SetCurSel(std::int32_t index) {
  current_ = index >= 0 && index < Count() ? index : -1;
  Redraw();
  if (list_) list_->Wnd().InvalidateAll(true);
}

std::int32_t ComboBox::VisibleRows() const {
  // The drop height includes the field: 120 with a field 22 high leaves 98, which is 6 full rows
  // of 16. A smaller drop height still gives one row.
  const std::int32_t listHeight = std::max(dropHeight_ - Client().bottom, LineHeight());
  return std::max(listHeight / LineHeight(), 1);
}

void ComboBox::ScrollTo(std::int32_t top) {
  top_ = std::clamp(top, 0, std::max(Count() - VisibleRows(), 0));
  if (list_) list_->Wnd().InvalidateAll(true);
}

void ComboBox::ShowDropDown(bool show) {
  if (show == DroppedDown()) return;
  if (!show || !window_) {
    // A list closes from its own press: its window goes once that message has returned.
    closing_.push_back(std::move(list_));
    closer_.Post([this] { closing_.clear(); });
    return;
  }
  const RECT field = Client();
  // The row count also steers the scrolling below: with 6 rows, top_ at 0 and item 8 chosen, 8 - 6
  // + 1 makes row 3 the top, so item 8 comes last in view.
  const std::int32_t rows = std::min(VisibleRows(), std::max(Count(), 1));
  POINT at{0, field.bottom};
  if (listParent_) {
    // A child's rect is in its parent's client coordinates, so the field's corner is converted
    // through the screen: a field at (300, 200), 22 high, in a parent at (280, 150) puts the list
    // at (20, 72).
    const POINT mine = window_->ScreenOrigin();
    const POINT theirs = listParent_->ScreenOrigin();
    at = {mine.x - theirs.x, mine.y - theirs.y + field.bottom};
  }
  // The chosen row in view.
  if (current_ >= 0)
    ScrollTo(current_ - rows + 1 > top_ ? current_ - rows + 1 : std::min(top_, current_));
  list_ = std::make_unique<DropList>(
      *this, listParent_ ? listParent_ : window_,
      RECT{at.x, at.y, at.x + field.right, at.y + rows * LineHeight() + 2});
  Redraw();
}

void ComboBox::Choose(std::int32_t index) {
  ShowDropDown(false);
  if (index >= 0 && index < Count()) Select(index);
}

void ComboBox::Select(std::int32_t index) {
  // Compared before SetCurSel overwrites current_; choosing the same item again repaints but
  // reports nothing.
  const bool changed = index != current_;
  SetCurSel(index);
  if (changed && onSelChange) onSelChange();
}

void ComboBox::Paint(DC& dc) {
  const RECT c = Client();
  dc.FillRect(c, focused_ ? kHighlightColour : kWindowColour);
  FrameRect(dc, c, kBorderColour);
  const RECT arrow{c.right - kArrowWidth, c.top + 1, c.right - 1, c.bottom - 1};
  dc.FillRect(arrow, kFaceColour);
  // A small downward triangle in the arrow box.
  const std::int32_t cx = (arrow.left + arrow.right) / 2, cy = (arrow.top + arrow.bottom) / 2 - 1;
  for (std::int32_t i = 0; i < 4; ++i)
    dc.FillRect({cx - 3 + i, cy + i, cx + 4 - i, cy + i + 1}, kTextColour);
  const RECT textArea{c.left + kTextInset, c.top + 1, arrow.left - 1, c.bottom - 1};
  const std::int32_t y = (c.top + c.bottom - LineHeight()) / 2;
  DrawText(dc, font_, textArea.left, y, ItemText(current_),
           ToWindowColour(focused_ ? kHighlightTextColour : kTextColour), textArea);
}

void ComboBox::PaintList(DC& dc, const RECT& client) {
  dc.FillRect(client, kWindowColour);
  FrameRect(dc, client, kBorderColour);
  const std::int32_t h = LineHeight();
  const RECT inner{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
  for (std::int32_t i = top_, y = inner.top; i < Count() && y < inner.bottom; ++i, y += h) {
    const bool chosen = i == current_;
    if (chosen) dc.FillRect({inner.left, y, inner.right, y + h}, kHighlightColour);
    DrawText(dc, font_, inner.left + kTextInset - 1, y, items_[static_cast<std::size_t>(i)].text,
             ToWindowColour(chosen ? kHighlightTextColour : kTextColour), inner);
  }
}

void ComboBox::LButtonDown(std::uint32_t, std::int32_t, std::int32_t) {
  TakeFocus();
  ShowDropDown(!DroppedDown());
}

void ComboBox::KeyDown(std::uint32_t key) {
  switch (key) {
    case vk::kF4:
      ShowDropDown(!DroppedDown());
      return;
    // Closing does not undo the arrow keys: their selection has already been made and reported.
    case vk::kEscape:
      ShowDropDown(false);
      return;
    case vk::kReturn:
      ShowDropDown(false);
      return;
    case vk::kUp:
    case vk::kDown: {
      // With nothing selected, Down goes from -1 to item 0, while Up gives -2 and is ignored.
      const std::int32_t next = current_ + (key == vk::kUp ? -1 : 1);
      if (next < 0 || next >= Count()) return;
      Select(next);
      // Scrolls just far enough: with 6 rows from top_ 0, moving to item 6 makes row 1 the top.
      if (next < top_ || next >= top_ + VisibleRows())
        ScrollTo(next < top_ ? next : next - VisibleRows() + 1);
      return;
    }
    default:
      return;
  }
}

void ComboBox::MouseWheel(std::int32_t delta) {
  if (DroppedDown()) ScrollTo(top_ - delta / kWheelNotch * 3);
}

void ComboBox::KillFocus() {
  ShowDropDown(false);
  ControlCore::KillFocus();
}

}  // namespace quillon::platform::controls
