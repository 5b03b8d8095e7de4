/*
 * Places child controls in a grid and keeps that grid in step with their sizes. Adding a member
 * records its row and column; CalcSize asks the members for their sizes, and SetRect turns the
 * sizes they have stored into row heights, column widths and member rects. Both passes rewrite the
 * same rowHeights_ and columnWidths_, which PaintSelf later reads for the grid lines. Members must
 * be sized before SetRect, which measures with GetCalcSize and requests no new sizes. In an
 * auto-size group a member's own change comes back through OnChildRectChanged, which runs both
 * passes again.
 */
#include "panel/groups/CGroup.h"

#include <algorithm>

#include "platform/gfx/DC.h"
#include "platform/gui/InputState.h"

namespace quillon {

namespace {

// Lengthens the vector with zeros and never shortens it: index 2 on one entry gives three. The
// index must be 0 or more, since callers subscript with it right after.
void Grow(std::vector<std::int32_t>& sizes, std::int32_t index) {
  if (static_cast<std::int32_t>(sizes.size()) <= index) sizes.resize(index + 1, 0);
}
}  // namespace

bool FocusByTabIndex(it_visual_ob& members) {
  const bool highest = (platform::Modifiers() & platform::kModShift) != 0;
  CVisualOb* best = nullptr;
  for (members.First(); !members.IsDone(); members.Next()) {
    CVisualOb* member = members.Current();
    const std::int32_t index = member->GetTabIndex();
    if (index < 0) continue;
    // The comparison is strict, so the first of equal indexes wins: of 3, 1, 1 the second member
    // is taken, or the first with Shift.
    if (!best || (highest ? index > best->GetTabIndex() : index < best->GetTabIndex()))
      best = member;
  }
  if (!best) return false;
  best->SetFocus();
  return true;
}

CGroup::CGroup(CDocOb* model) : CGroup(false, model) {}

CGroup::CGroup(bool fixedColumns, CDocOb* model)
    : CPaintObject(model), fixedColumns_(fixedColumns) {
  SetFlags(vflag::kAutoSize | vflag::kMenuToParent, true);
}

CVisualOb* CGroup::MemberAt(std::int32_t row, std::int32_t column) const {
  for (const GridItem& item : items_)
    if (item.row == row && item.column == column) return item.member;
  return nullptr;
}

CVisualOb* CGroup::AddMember(CVisualOb* member, std::int32_t row, std::int32_t column) {
  // Not the virtual AddChild: a stack's AddChild comes back here.
  CPaintObject::AddChild(member);
  items_.push_back({member, row, column});
  highestRow_ = std::max(highestRow_, row);
  return member;
}

CVisualOb* CGroup::InsertMemberFirst(CVisualOb* member) {
  CPaintObject::AddChild(member);
  // Rows 0 to 2 become 1 to 3 and highestRow_ goes from 2 to 3. In a group that never had a member
  // it goes from -1 to 0.
  for (GridItem& item : items_) ++item.row;
  items_.insert(items_.begin(), {member, 0, 0});
  // The record follows the move, so NextRow answers a free row.
  highestRow_ = items_.size() > 1 ? highestRow_ + 1 : std::max(highestRow_, 0);
  return member;
}

// Only stores the gaps; they take effect at the next CalcSize, or the next SetRect that brings a
// new size.
void CGroup::SetSpacing(std::int32_t columnGap, std::int32_t rowGap) {
  columnGap_ = columnGap;
  rowGap_ = rowGap;
}

void CGroup::SetGridLines(bool rows, bool columns) {
  rowLines_ = rows;
  columnLines_ = columns;
}

// A row without items below the highest used one counts as height 0 but keeps its gap: members 20
// high in rows 0 and 2 with gap 4 total 20+4+0+4+20+4 = 52.
template <class SizeOf>
CGroup::Grid CGroup::Measure(SizeOf sizeOf) {
  Grid grid;
  rowHeights_.clear();
  if (!fixedColumns_) columnWidths_.clear();
  for (const GridItem& item : items_) {
    if (item.member->TestFlags(vflag::kFillColumn) && !fixedColumns_)
      grid.stretchColumn = item.column;
    if (item.member->TestFlags(vflag::kFillRow)) grid.stretchRow = item.row;
    const VisualSize size = sizeOf(item.member);
    Grow(rowHeights_, item.row);
    // With fixed columns this only adds missing entries at width 0; widths already set stay,
    // whatever the members need.
    Grow(columnWidths_, item.column);
    rowHeights_[item.row] = std::max(rowHeights_[item.row], size.cy);
    if (!fixedColumns_) columnWidths_[item.column] = std::max(columnWidths_[item.column], size.cx);
  }
  return grid;
}

std::int32_t CGroup::RowStart(std::int32_t row) const {
  std::int32_t y = 0;
  for (std::int32_t r = 0; r < row; ++r) y += rowHeights_[r] + rowGap_;
  return y;
}

std::int32_t CGroup::ColumnStart(std::int32_t column) const {
  std::int32_t x = 0;
  for (std::int32_t c = 0; c < column; ++c) x += columnWidths_[c] + columnGap_;
  return x;
}

VisualSize CGroup::CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) {
  const Grid grid = Measure([&](CVisualOb* m) { return m->CalcSize(maxWidth, maxHeight); });
  std::int32_t height = TotalHeight();
  std::int32_t width = TotalWidth();
  if (height > maxHeight && grid.stretchRow >= 0) {
    std::int32_t& row = rowHeights_[grid.stretchRow];
    // Takes the whole excess from the stretch row. Rows of 100 (stretch) and 40 with gap 4 total
    // 148; under a limit of 120 the target is 72. If a member there still answers 80, the row
    // becomes 80 and the height 128, so the result can exceed the limit.
    const std::int32_t target = row - (height - maxHeight);
    std::int32_t answer = target;
    for (const GridItem& item : items_)
      if (item.row == grid.stretchRow)
        answer = std::max(answer, item.member->CalcSize(columnWidths_[item.column], target).cy);
    height += answer - row;
    row = answer;
  }
  if (width > maxWidth && grid.stretchColumn >= 0) {
    // Runs after the row step, so members are asked again with the row heights already reduced.
    // Fixed columns never get here, as Measure leaves their stretchColumn at -1.
    std::int32_t& column = columnWidths_[grid.stretchColumn];
    const std::int32_t target = column - (width - maxWidth);
    std::int32_t answer = target;
    for (const GridItem& item : items_)
      if (item.column == grid.stretchColumn)
        answer = std::max(answer, item.member->CalcSize(target, rowHeights_[item.row]).cx);
    width += answer - column;
    column = answer;
  }
  StoreCalcSize({width, height});
  return {width, height};
}

void CGroup::SetRect(const RECT& rect) {
  const RECT old = GetRect();
  if (rect.right - rect.left != old.right - old.left ||
      rect.bottom - rect.top != old.bottom - old.top) {
    const Grid grid = Measure([](CVisualOb* m) { return m->GetCalcSize(); });
    // Negative when the rect is smaller than the grid; the stretch row or column then shrinks by
    // that amount.
    const std::int32_t spareWidth = (rect.right - rect.left) - TotalWidth();
    const std::int32_t spareHeight = (rect.bottom - rect.top) - TotalHeight();
    // The owner's widths of a table stay as set.
    if (spareWidth != 0 && !fixedColumns_) {
      // A lone column takes the spare width even without the fill flag, while a lone row needs its
      // flag to take spare height.
      if (columnWidths_.size() == 1)
        columnWidths_[0] += spareWidth;
      else if (grid.stretchColumn >= 0)
        columnWidths_[grid.stretchColumn] += spareWidth;
    }
    if (spareHeight != 0 && grid.stretchRow >= 0) rowHeights_[grid.stretchRow] += spareHeight;
    LayOut();
  }
  CPaintObject::SetRect(rect);
}

void CGroup::LayOut() {
  // SetRect on a member can report back through OnChildRectChanged; this flag keeps that report
  // from starting another layout inside the loop.
  layingOut_ = true;
  for (const GridItem& item : items_) {
    CVisualOb* m = item.member;
    const VisualSize natural = m->GetCalcSize();
    const std::int32_t columnWidth = columnWidths_[item.column];
    const std::int32_t rowHeight = rowHeights_[item.row];
    const std::int32_t w = m->TestFlags(vflag::kFillColumn) ? columnWidth : natural.cx;
    const std::int32_t h = m->TestFlags(vflag::kFillRow) ? rowHeight : natural.cy;
    std::int32_t x = ColumnStart(item.column);
    // A member 20 wide in a column of 50 moves right by 15. The offset turns negative when the
    // member is wider than its column.
    if (m->TestFlags(vflag::kCentreInColumn)) x += (columnWidth - w) / 2;
    std::int32_t y = RowStart(item.row);
    if (!m->TestFlags(vflag::kFillRow)) y += (rowHeight - h) / 2;
    m->SetRect({x, y, x + w, y + h});
  }
  layingOut_ = false;
}

void CGroup::OnChildRectChanged(CVisualOb* child) {
  if (!TestFlags(vflag::kAutoSize) || layingOut_) return;
  // Without limits neither shrinking step of CalcSize applies, so this is the natural size; the
  // top left corner stays put.
  const VisualSize size = CalcSize(kUnbounded, kUnbounded);
  const RECT r = GetRect();
  SetRect({r.left, r.top, r.left + size.cx, r.top + size.cy});
}

void CGroup::SetFocus() {
  // The temporary iterator lives until the whole condition is evaluated, long enough for the walk
  // over the members.
  if (!FocusByTabIndex(*CreateChildIterator())) CPaintObject::SetFocus();
}

void CGroup::OnNotify(Notifier* source, std::int32_t code, std::int32_t data) {
  CPaintObject::OnNotify(source, code, data);
  if (code != group_code::kMemberGone) return;
  if (auto* member = dynamic_cast<CVisualOb*>(source))
    std::erase_if(items_, [member](const GridItem& item) { return item.member == member; });
}

void CGroup::RemoveChild(CVisualOb* child) {
  CPaintObject::RemoveChild(child);
  // Items hold plain pointers that the next measuring pass would follow, so they must go with the
  // child. highestRow_ is not lowered, so a stack's next child still gets a row after the highest
  // one used.
  std::erase_if(items_, [child](const GridItem& item) { return item.member == child; });
}

void CGroup::PaintSelf(platform::DC& dc) {
  if (!rowLines_ && !columnLines_) return;
  const RECT client = GetClientRect();
  const std::int32_t start = -(rowGap_ / 2);
  if (rowLines_) {
    // Starting half a gap early puts each line in the middle of the gap below its row: heights 20
    // and 30 with gap 4 give lines at 22 and 56.
    std::int32_t y = start;
    for (std::int32_t height : rowHeights_) {
      y += height + rowGap_;
      dc.MoveTo(0, y);
      dc.LineTo(client.right, y, kGridLineColour);
    }
  }
  if (columnLines_) {
    std::int32_t x = start;
    for (std::int32_t width : columnWidths_) {
      x += width + columnGap_;
      dc.MoveTo(x, 0);
      dc.LineTo(x, client.bottom, kGridLineColour);
    }
  }
}

void CTableGroup::SetColumnWidth(std::int32_t column, std::int32_t width) {
  Grow(ColumnWidths(), column);
  ColumnWidths()[column] = width;
}

}  // namespace quillon
