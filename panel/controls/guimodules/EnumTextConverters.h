#pragma once
// The two document-side converters between an enum and its parts:
// "Sdk2 Enum To IntText" (`ui_conv_enum_int_text`) shows the enum it is wired to as its value
// ("Choice") and its item list ("Item List"); a Choice written back sets the enum.
// "Sdk2 IntText to Enum" (`ui_conv_int_text_enum`) makes an enum of its own from a wired int and
// item-list text; the enum written back sets the int. Values pass as 16-bit enum values (an int
// beyond that range keeps its low 16 bits). GUI thread only.

#include "panel/controls/guimodules/GuiModule.h"

namespace quillon {

class ui_conv_enum_int_text final : public GuiModule {
  QUILLON_DECLARE_DYNAMIC(ui_conv_enum_int_text)

 public:
  ui_conv_enum_int_text();
  explicit ui_conv_enum_int_text(Module_Info* type);

  void ConnectParameters(bool connect) override;
  void OnControlValueChanged(generic_control* control) override;
  void OnControlMetadataChanged(generic_control* control) override;
  void OnFeatureChanged(generic_feature* feature) override;

 private:
  void MapPins();

  EnumControl value_{this};
  IntVariable choice_{this};
  TextVariable itemList_{this};
};

class ui_conv_int_text_enum final : public GuiModule {
  QUILLON_DECLARE_DYNAMIC(ui_conv_int_text_enum)

 public:
  ui_conv_int_text_enum();
  explicit ui_conv_int_text_enum(Module_Info* type);

  void ConnectParameters(bool connect) override;
  void OnControlValueChanged(generic_control* control) override;
  void OnFeatureChanged(generic_feature* feature) override;

 private:
  void MapPins();
  void TakeChoice();
  void TakeItemList();

  IntControl choice_{this};
  TextControl itemList_{this};
  EnumVariable value_{this};
};

}  // namespace quillon
