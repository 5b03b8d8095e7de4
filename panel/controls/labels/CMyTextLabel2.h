#pragma once
// A multi-line text field whose values live in features its owner binds: "Text", "Style" (the
// skin's numbered style categories), "Mode" ("Normal,Read-Only") and "Multiline". It draws the
// text word-broken inside a 3-pixel margin in the chosen style (its background, alignment and
// font). Its natural size is the extent of "8888.8" in that style, 6 pixels more each way on the
// plug-in panel, kept within the width it is offered and never below 10 x 10. A change of
// "Text", "Style" or "Multiline" repaints it. Flags 0x1B2 (owned, keep width and height, fill the
// group column).
// A click or Enter opens an in-place editor over it (one at a time) on the same features; the
// editor writes "Text" when it loses the focus and is then deleted. In "Read-Only" mode the label
// opens no editor and takes no focus. GUI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "document/features/FeatureAddins.h"
#include "panel/window/CPaintObject.h"

namespace quillon {

class CMyTextLabel2 : public CPaintObject, public has_features {
 public:
  static constexpr std::uint32_t kInitialFlags = 0x1B2;
  static constexpr std::int32_t kMargin = 3;
  static constexpr std::int32_t kPanelExtra = 6;
  static constexpr std::int32_t kSmallestSide = 10;
  static constexpr std::int16_t kModeReadOnly = 1;

  CMyTextLabel2();
  ~CMyTextLabel2() override { DeleteOwnedChildren(); }

  bool DescribeFeature(std::int32_t index, FeatureDescription& out) override;
  void OnControlValueChanged(generic_control* control) override;

  VisualSize GetMinimumSize() override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  void PaintSelf(platform::DC& dc) override;
  std::unique_ptr<it_visual_ob> CreateChildIterator() override {
    return std::make_unique<it_visual_ob_single>(editor_);
  }
  bool CanTakeFocus() override { return IsEditable(); }
  void HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  // The release of a press on the label opens the editor.
  void HandleLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  // Enter opens the editor; other characters move the focus as on every panel object.
  void HandleChar(std::uint32_t character, std::uint32_t repeat, std::uint32_t flags) override;

  // False in "Read-Only" mode.
  virtual bool IsEditable();
  // Opens the in-place editor over the label and gives it the focus; nothing while one is open.
  virtual void BeginEdit();
  CVisualOb* Editor() const { return editor_; }

  // Bound by the owner; the label reads them and never writes them itself.
  control_addin<std::u16string, MetaData_none> text{this};
  control_addin<std::int16_t, MetaData_enum> style{this};
  control_addin<std::int16_t, MetaData_enum> mode{this};
  control_addin<bool, MetaData_none> multiline{this};

 private:
  CVisualOb* editor_ = nullptr;  // the in-place editor while one is open; owned
};

}  // namespace quillon
