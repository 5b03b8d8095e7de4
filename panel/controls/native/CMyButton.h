#pragma once
// The push button of a parameter and of the feature "Position": a press (mouse or space bar)
// writes 1 to both, the release 0. The caption is the label in "control_edit". GUI thread only.

#include <string>

#include "document/features/FeatureAddins.h"
#include "panel/controls/ParamWatcher.h"
#include "panel/controls/native/CNativeControl.h"
#include "platform/gui/controls/PushButton.h"

namespace quillon {

class CMyButton final : public CNativeControl, public ParamWatcher, public has_features {
 public:
  explicit CMyButton(std::u16string label = {});

  bool DescribeFeature(std::int32_t index, FeatureDescription& out) override;
  void OnParameterChanged() override {}
  void Show() override;
  VisualSize GetMinimumSize() override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  platform::controls::PushButton& Button() { return button_; }

  control_addin<float, MetaData_ranged<float>> position{this};

 private:
  void MsgLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void MsgLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void MsgKeyDown(std::uint32_t key) override;
  void MsgKeyUp(std::uint32_t key) override;
  void MsgChar(std::uint32_t character) override;
  void MsgSetFocus() override;
  void Write(float value);

  platform::controls::PushButton button_;
  std::u16string label_;
};

}  // namespace quillon
