#pragma once
// "TextEntry3": a windowless text on GUI pins 0 "Text", 1 "Style", 2 "Multiline", 3 "Writeable",
// 4 "Greyed", 5 "Hint", 6 "Menu Items", 7 "Menu Selection" (inputs) and 8 "Mouse Down" (output,
// true from a press to its release). When it takes the focus while writeable it opens an in-place
// edit box on the same text, extended downwards when the box needs more height. Its "Menu Items"
// are offered in the context menu as the list entry's are. In label mode (set by its creator) it
// takes no presses, draws in its full rectangle and is exactly as wide as its text.
// GUI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "panel/pins/GuiPinIn.h"
#include "panel/pins/GuiPinOut.h"
#include "panel/pins/HasGuiPins.h"
#include "panel/visual/it_visual_ob.h"
#include "panel/window/CPaintObject.h"

namespace quillon {

namespace text_entry_pin {
inline constexpr std::int32_t kText = 0;
inline constexpr std::int32_t kStyle = 1;
inline constexpr std::int32_t kMultiline = 2;
inline constexpr std::int32_t kWriteable = 3;
inline constexpr std::int32_t kGreyed = 4;
inline constexpr std::int32_t kHint = 5;
inline constexpr std::int32_t kMenuItems = 6;
inline constexpr std::int32_t kMenuSelection = 7;
inline constexpr std::int32_t kMouseDown = 8;
}  // namespace text_entry_pin

class ui_text_entry3 final : public CPaintObject, public HasGuiPins {
 public:
  static constexpr std::uint32_t kInitialFlags = 0x149B2;
  ui_text_entry3();
  ~ui_text_entry3() override { DeleteOwnedChildren(); }

  std::u16string GetHintText() override { return hint_->GetValue(); }
  std::unique_ptr<it_visual_ob> CreateChildIterator() override {
    return std::make_unique<it_visual_ob_single>(editor_);
  }
  bool IsMouseTarget() override { return !labelMode; }
  void SetFocus() override;
  void BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x, std::int32_t y) override;
  void OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y) override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  void PaintSelf(platform::DC& dc) override;
  void HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void OnGuiPinUpdate(std::int32_t, std::int32_t) override { Invalidate(false); }

  virtual bool IsWriteable() { return writeable_->GetValue(); }
  // Opens the edit box over the entry; nothing while one is open.
  virtual void BeginEdit();
  CVisualOb* Editor() const { return editor_; }

  GuiPinIn<std::u16string>& TextPin() { return *text_; }
  GuiPinIn<std::u16string>& StylePin() { return *style_; }
  GuiPinIn<bool>& MultilinePin() { return *multiline_; }
  GuiPinIn<bool>& WriteablePin() { return *writeable_; }
  GuiPinIn<bool>& GreyedPin() { return *greyed_; }
  GuiPinIn<std::u16string>& MenuItemsPin() { return *menuItems_; }
  GuiPinIn<std::int32_t>& MenuSelectionPin() { return *menuSelection_; }
  GuiPinOut<bool>& MouseDownPin() { return *mouseDown_; }

  // Set by a creator that shows the entry as a read-only label.
  bool labelMode = false;

 private:
  GuiPinIn<std::u16string>* text_;
  GuiPinIn<std::u16string>* style_;
  GuiPinIn<bool>* multiline_;
  GuiPinIn<bool>* writeable_;
  GuiPinIn<bool>* greyed_;
  GuiPinIn<std::u16string>* hint_;
  GuiPinIn<std::u16string>* menuItems_;
  GuiPinIn<std::int32_t>* menuSelection_;
  GuiPinOut<bool>* mouseDown_;
  CVisualOb* editor_ = nullptr;  // the open edit box; owned
};

}  // namespace quillon
