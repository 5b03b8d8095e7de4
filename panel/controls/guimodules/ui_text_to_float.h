#pragma once
// "Text To Float": shows the float wired to "Value" as "Text" with "Decimal Places" decimals
// ("<auto>", -1: three significant digits), and writes a typed text back as a number (text that
// reads as no number gives 0). The typed text is not rewritten by its own write. GUI thread only.

#include "panel/controls/guimodules/GuiModule.h"

namespace quillon {

class ui_text_to_float final : public GuiModule {
  QUILLON_DECLARE_DYNAMIC(ui_text_to_float)

 public:
  ui_text_to_float();
  explicit ui_text_to_float(Module_Info* type);

  void OnControlValueChanged(generic_control* control) override;
  void OnFeatureChanged(generic_feature* feature) override;

 private:
  void Setup();
  void ShowValue();

  FloatControl value_{this};
  TextVariable text_{this};
  EnumVariable decimals_{this};
  bool busy_ = false;
};

}  // namespace quillon
