#pragma once
// The edits on features. CMyEdit2 (the in-place editor of text labels): features "Text" and
// "Style" (a style category by number), and a multi-line switch; text in the category's font.
// CMyEdit3 (text entry modules): a text, a style name and a multi-line switch, which its creator
// connects; text centred or right-aligned as the style says, the window above its siblings. Both
// put a changed text feature into the window (not an edit) and write the window's text into the
// text feature when they lose the focus after an edit. GUI thread only.

#include "document/features/FeatureAddins.h"
#include "panel/controls/native/CEditBase.h"

namespace quillon {

class CMyEdit2 final : public CEditBase, public has_features {
 public:
  CMyEdit2();

  bool DescribeFeature(std::int32_t index, FeatureDescription& out) override;
  void OnControlValueChanged(generic_control* control) override;
  std::u16string GetHintText() override { return {}; }
  void Show() override;
  VisualSize GetMinimumSize() override;

  control_addin<std::u16string, MetaData_none> text{this};
  control_addin<std::int16_t, MetaData_enum> style{this};
  control_addin<bool, MetaData_none> multiLine{this};

 private:
  void Commit(const std::u16string& value) override { text.SetValue(value); }
  bool MultiLine() override { return multiLine.GetValue(); }
  std::function<void(const std::u16string&)> LateCommit() override;
};

class CMyEdit3 final : public CEditBase, public has_features {
 public:
  CMyEdit3();

  void OnControlValueChanged(generic_control* control) override;
  std::u16string GetHintText() override { return {}; }
  void Show() override;
  VisualSize GetMinimumSize() override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;

  control_addin<std::u16string, MetaData_none> text{this};
  control_addin<std::u16string, MetaData_none> styleName{this};
  control_addin<bool, MetaData_none> multiLine{this};

 private:
  void Commit(const std::u16string& value) override { text.SetValue(value); }
  bool MultiLine() override { return multiLine.GetValue(); }
  std::function<void(const std::u16string&)> LateCommit() override;
};

}  // namespace quillon
