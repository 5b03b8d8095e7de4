#pragma once
// The drop-down list: a field showing the selected item and an arrow; items of text with an
// integer of data each. A press on the field or F4 opens the list under the field in a
// window of its own (a child of the list parent, above its siblings), as tall as the drop height
// less the field; a press on an item chooses it and closes the list, Escape, Enter, a press elsewhere or
// the focus leaving closes it. Up and Down move the selection while the list is closed too, as the
// system's drop-down list does. onSelChange hears only the user's choices, never SetCurSel.
// Only the rows in view are drawn. GUI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/controls/ControlCore.h"
#include "platform/gui/controls/MessageScope.h"

namespace quillon::platform::controls {

class ComboBox : public ControlCore {
 public:
  ComboBox();
  ~ComboBox() override;

  std::function<void()> onSelChange;

  void Attach(Window* window) override;
  // The window the list opens in (the field window's parent).
  void SetListParent(Window* parent) { listParent_ = parent; }
  // Field and list together, as the control's creator gives its height.
  void SetDropHeight(std::int32_t height) { dropHeight_ = height; }
  // The field's height for the font: a row and the edges.
  std::int32_t FieldHeight() const;

  void ResetContent();
  // Answers the new item's index.
  std::int32_t AddString(std::u16string text);
  void SetItemData(std::int32_t index, std::int64_t data);
  std::int64_t GetItemData(std::int32_t index) const;
  const std::u16string& ItemText(std::int32_t index) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  // -1 selects nothing; an index out of range too.
  void SetCurSel(std::int32_t index);
  std::int32_t GetCurSel() const { return current_; }
  void ShowDropDown(bool show);
  bool DroppedDown() const { return list_ != nullptr; }
  // The list's window and its first row shown (tests; null when closed).
  Window* ListWindow() const;
  std::int32_t TopIndex() const { return top_; }
  std::int32_t RowHeight() const { return LineHeight(); }

  void Paint(DC& dc) override;
  void LButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void KeyDown(std::uint32_t key) override;
  void MouseWheel(std::int32_t delta) override;
  void KillFocus() override;

 private:
  class DropList;
  struct Item {
    std::u16string text;
    std::int64_t data = 0;
  };
  void Choose(std::int32_t index);
  void Select(std::int32_t index);
  std::int32_t VisibleRows() const;
  void ScrollTo(std::int32_t top);
  void PaintList(DC& dc, const RECT& client);

  std::vector<Item> items_;
  std::int32_t current_ = -1;
  std::int32_t top_ = 0;
  std::int32_t dropHeight_ = 0;
  Window* listParent_ = nullptr;
  std::unique_ptr<DropList> list_;
  std::vector<std::unique_ptr<DropList>> closing_;
  DeferredAction closer_;
};

}  // namespace quillon::platform::controls
