#pragma once
// "ListEntry3" and "QN Popup Menu": windowless pickers of one entry of an enum list on GUI pins
// (all inputs): 0 "Choice", 1 "Item List", 2 "Style", 3 "Writeable", 4 "Greyed", 5 "Hint",
// 6 "Menu Items", 7 "Menu Selection", and for the popup menu 8 "Heading", 9 "Momentary".
// The list entry shows the chosen entry's text and, when it takes the focus while writeable,
// opens an in-place combo box on the same values (dropped open when a click started it). The
// popup menu shows its heading and on a press (or Return, Space, Up, Down) tracks a menu of the
// first 899 entries, the chosen one checked; picking one writes its value to "Choice" (then 0
// when "Momentary"). Both add "Menu Items" to their context menu; choosing one writes its value
// to "Menu Selection" and then 0. As in the saved projects, a popup menu's "Menu Items" value
// of 100 or more lands in the item-list range and picks an entry. GUI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "panel/pins/GuiPinIn.h"
#include "panel/pins/HasGuiPins.h"
#include "panel/visual/it_visual_ob.h"
#include "panel/window/CPaintObject.h"

namespace quillon {

struct StaticPinRecord;

namespace list_entry_pin {
inline constexpr std::int32_t kChoice = 0;
inline constexpr std::int32_t kItemList = 1;
inline constexpr std::int32_t kStyle = 2;
inline constexpr std::int32_t kWriteable = 3;
inline constexpr std::int32_t kGreyed = 4;
inline constexpr std::int32_t kHint = 5;
inline constexpr std::int32_t kMenuItems = 6;
inline constexpr std::int32_t kMenuSelection = 7;
inline constexpr std::int32_t kHeading = 8;
inline constexpr std::int32_t kMomentary = 9;
}  // namespace list_entry_pin

// Pins 0..7 and what both pickers do with them.
class ChoiceEntryBase : public CPaintObject, public HasGuiPins {
 public:
  // Owned, keep width and height, tooltip, can take the focus.
  static constexpr std::uint32_t kInitialFlags = 0x149B2;

  std::u16string GetHintText() override { return hint_->GetValue(); }
  bool IsMouseTarget() override { return true; }
  void BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x, std::int32_t y) override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  void OnGuiPinUpdate(std::int32_t index, std::int32_t voice) override;

  virtual bool IsWriteable() { return writeable_->GetValue(); }
  // The label of the "Item List" entry with the "Choice" value; empty when none has it.
  std::u16string ChoiceText();
  virtual void BeginEdit() = 0;

  GuiPinIn<std::int32_t>& ChoicePin() { return *choice_; }
  GuiPinIn<std::u16string>& ItemListPin() { return *itemList_; }
  GuiPinIn<std::u16string>& StylePin() { return *style_; }
  GuiPinIn<bool>& WriteablePin() { return *writeable_; }
  GuiPinIn<bool>& GreyedPin() { return *greyed_; }
  GuiPinIn<std::u16string>& HintPin() { return *hint_; }
  GuiPinIn<std::u16string>& MenuItemsPin() { return *menuItems_; }
  GuiPinIn<std::int32_t>& MenuSelectionPin() { return *menuSelection_; }

 protected:
  ChoiceEntryBase();
  void PaintText(platform::DC& dc, std::u16string_view text);
  // The context-menu item commands; false for others.
  bool RunMenuItem(std::int32_t command);

 private:
  GuiPinIn<std::int32_t>* choice_;
  GuiPinIn<std::u16string>* itemList_;
  GuiPinIn<std::u16string>* style_;
  GuiPinIn<bool>* writeable_;
  GuiPinIn<bool>* greyed_;
  GuiPinIn<std::u16string>* hint_;
  GuiPinIn<std::u16string>* menuItems_;
  GuiPinIn<std::int32_t>* menuSelection_;
};

class ui_list_entry3 final : public ChoiceEntryBase {
 public:
  ~ui_list_entry3() override { DeleteOwnedChildren(); }

  std::unique_ptr<it_visual_ob> CreateChildIterator() override {
    return std::make_unique<it_visual_ob_single>(editor_);
  }
  void SetFocus() override;
  void OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y) override;
  void PaintSelf(platform::DC& dc) override;
  void HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  // Opens the combo box over the entry; nothing while one is open.
  void BeginEdit() override;
  CVisualOb* Editor() const { return editor_; }

 private:
  CVisualOb* editor_ = nullptr;  // the open combo box; owned
  bool pressing_ = false;
};

class ui_menu_popup final : public ChoiceEntryBase {
 public:
  // Entries offered in the menu, and where their ids start.
  static constexpr std::int32_t kMostEntries = 899;
  static constexpr std::int32_t kFirstEntryId = 100;

  ui_menu_popup();

  void OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y) override;
  void HandleKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  void PaintSelf(platform::DC& dc) override;
  void HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  // Tracks the menu of entries at the object's top-left corner.
  void BeginEdit() override;

  GuiPinIn<std::u16string>& HeadingPin() { return *heading_; }
  GuiPinIn<bool>& MomentaryPin() { return *momentary_; }

 private:
  GuiPinIn<std::u16string>* heading_;
  GuiPinIn<bool>* momentary_;
};

}  // namespace quillon
