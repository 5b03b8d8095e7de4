#pragma once
// Windowless groups that place their members. CGroup lays its members out in a grid of rows and
// columns: each row as high as its tallest member and each column as wide as its widest, every
// row and column followed by its gap (the last one too); one stretch row (the last member with
// 0x800) and one stretch column (the last with 0x10) absorb spare or missing space. Members with
// 0x10 fill their column, 0x4 centre in it, 0x800 fill their row, others centre vertically.
// CGroupStack puts each added child in a new row; CTableGroup keeps the column widths its owner
// sets. GUI thread only.

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "panel/window/CPaintObject.h"

namespace quillon {

namespace group_code {
// A member going away: its grid item is dropped.
inline constexpr std::int32_t kMemberGone = 8;
}  // namespace group_code

// Gives the focus to the member with the lowest tab index (the highest while Shift is held);
// answers false when no member is a tab stop.
bool FocusByTabIndex(it_visual_ob& members);

class CGroup : public CPaintObject {
 public:
  static constexpr std::int32_t kDefaultRowGap = 4;
  static constexpr std::int32_t kDefaultColumnGap = 2;
  static constexpr std::uint32_t kGridLineColour = 0xC8C8C8;

  // Flags 0x202000: auto-size, context menus to the parent.
  explicit CGroup(CDocOb* model = nullptr);

  // Adds the member as a child at (row, column); answers it.
  CVisualOb* AddMember(CVisualOb* member, std::int32_t row, std::int32_t column);
  // Adds the member at (0, 0) before every item, which all move one row down.
  CVisualOb* InsertMemberFirst(CVisualOb* member);
  void SetSpacing(std::int32_t columnGap, std::int32_t rowGap);
  void SetGridLines(bool rows, bool columns);
  std::int32_t HighestRow() const { return highestRow_; }
  // The first member added at (row, column); null when none stands there.
  CVisualOb* MemberAt(std::int32_t row, std::int32_t column) const;

  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  // Lays the members out only when the size changes.
  void SetRect(const RECT& rect) override;
  // With 0x200000, outside a layout pass: the group takes its natural size.
  void OnChildRectChanged(CVisualOb* child) override;
  void SetFocus() override;
  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;
  void PaintSelf(platform::DC& dc) override;
  // A member that leaves takes its grid item with it.
  void RemoveChild(CVisualOb* child) override;
  std::unique_ptr<it_visual_ob> CreateChildIterator() override {
    return std::make_unique<it_visual_ob_list>(members_);
  }

 protected:
  explicit CGroup(bool fixedColumns, CDocOb* model);
  std::vector<std::int32_t>& ColumnWidths() { return columnWidths_; }

 private:
  struct GridItem {
    CVisualOb* member;
    std::int32_t row;
    std::int32_t column;
  };
  struct Grid {
    std::int32_t stretchRow = -1;
    std::int32_t stretchColumn = -1;
  };
  // Row heights and (unless fixed) column widths from the members' sizes; notes the stretches.
  template <class SizeOf>
  Grid Measure(SizeOf sizeOf);
  std::int32_t RowStart(std::int32_t row) const;
  std::int32_t ColumnStart(std::int32_t column) const;
  std::int32_t TotalHeight() const {
    return RowStart(static_cast<std::int32_t>(rowHeights_.size()));
  }
  std::int32_t TotalWidth() const {
    return ColumnStart(static_cast<std::int32_t>(columnWidths_.size()));
  }
  void LayOut();

  bool fixedColumns_;
  std::list<CVisualOb*> members_;
  std::int32_t highestRow_ = -1;
  std::int32_t rowGap_ = kDefaultRowGap;
  std::int32_t columnGap_ = kDefaultColumnGap;
  bool rowLines_ = false;
  bool columnLines_ = false;
  std::vector<GridItem> items_;
  std::vector<std::int32_t> columnWidths_;
  std::vector<std::int32_t> rowHeights_;
  bool layingOut_ = false;
};

class CGroupStack : public CGroup {
 public:
  using CGroup::CGroup;
  std::int32_t NextRow() const { return HighestRow() + 1; }
  // A new row for each child.
  void AddChild(CVisualOb* child) override { AddMember(child, NextRow(), 0); }
};

class CTableGroup : public CGroup {
 public:
  explicit CTableGroup(CDocOb* model = nullptr) : CGroup(true, model) {}
  void SetColumnWidth(std::int32_t column, std::int32_t width);
};

}  // namespace quillon
