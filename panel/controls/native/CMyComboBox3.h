#pragma once
// The drop-down list on GUI pins: 0 "Value" (int), 1 "List of Values" (an enum list: its entries'
// texts with their values as item data), 2 "Style" (a text style, read at Show), 3 menu items,
// 4 menu selection, 5 hint. The item whose value equals "Value" is selected (item 0 when none is),
// without a notification; only the user's choice writes "Value". A list is filled with at most
// kMaxComboItems entries, so that a project's "range 0,1000000" neither hangs the editor nor
// takes its memory (the menu items likewise). The window's list opens 100 pixels below the field. With delete-on-kill-focus
// set, the parent deletes it once the message that took its focus has returned.
// GUI thread only.

#include <cstdint>
#include <string>

#include "panel/controls/native/CNativeControl.h"
#include "panel/pins/GuiPinIn.h"
#include "panel/pins/HasGuiPins.h"
#include "platform/gui/controls/ComboBox.h"
#include "platform/gui/controls/MessageScope.h"

namespace quillon {

inline constexpr std::int32_t kMaxComboItems = 10000;

class CMyComboBox3 final : public CNativeControl, public HasGuiPins {
 public:
  CMyComboBox3();

  void OnGuiPinUpdate(std::int32_t index, std::int32_t voice) override;
  std::u16string GetHintText() override { return hint.GetValue(); }
  void Show() override;
  void SetRect(const RECT& rect) override;
  // The parent's items, then one per entry of the menu-items pin; a chosen entry sets the
  // menu-selection pin to its value and back to 0.
  void BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x, std::int32_t y) override;
  void OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y) override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  void SetDeleteOnKillFocus(bool on) { deleteOnKillFocus_ = on; }
  platform::controls::ComboBox& Combo() { return combo_; }

  GuiPinIn<std::int32_t> value;
  GuiPinIn<std::u16string> listOfValues;
  GuiPinIn<std::u16string> style;
  GuiPinIn<std::u16string> menuItems;
  GuiPinIn<std::int32_t> menuSelection;
  GuiPinIn<std::u16string> hint;

 private:
  void Fill();
  void SelectByValue();
  void OnUserChoice();
  void MsgLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void MsgChar(std::uint32_t character) override;
  void MsgKillFocus() override;
  void MsgPanelFocusLost() override { EndInPlace(); }
  void EndInPlace();

  platform::controls::ComboBox combo_;
  bool deleteOnKillFocus_ = false;
  platform::controls::DeferredAction deleter_;
};

}  // namespace quillon
