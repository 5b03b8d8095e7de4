#pragma once
// The edit of a document control's parameter: shows the parameter's value text, writes the typed
// text back (SetValueText) when it loses the focus after an edit, follows the parameter's access
// (read-only when it is not writable) and shows its hint. Sized for 6 characters of
// "control_edit" on a text parameter, 4 on any other, unless a width is set. Without a parameter
// (or once it went away) typing changes nothing. GUI thread only.

#include "panel/controls/ParamWatcher.h"
#include "panel/controls/native/CEditBase.h"

namespace quillon {

class CMyEdit final : public CEditBase, public ParamWatcher {
 public:
  // `mode` is the kind until a parameter is attached (1: text).
  explicit CMyEdit(std::int32_t mode = 0);

  void Attach(generic_parameter* parameter) override;
  void OnParameterChanged() override;
  void OnAccessChanged() override;
  std::u16string GetHintText() override;
  void Show() override;
  VisualSize GetMinimumSize() override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  std::int32_t Kind() const { return kind_; }

 private:
  void Commit(const std::u16string& text) override;

  std::int32_t kind_;
};

}  // namespace quillon
