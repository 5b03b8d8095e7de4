#pragma once
// The document of the "Text Entry" module: a text value edited in a box on the panel, with a
// browse button beside it when its "Text Out" leads to a file-name pin. The value is the text in
// the patch parameter behind pin 9, one per program unless the control ignores program changes.
//
// Titled "Program Name", the control offers the programs as an item list: "=0," then each
// program's own text (patches 0 to PatchCount - 1), so a list shows every name, not the current
// one repeated.
//
// Persistent as "Ctl_Text", schema 1: the CUG record, then the panel rectangle.
// GUI thread only.

#include <cstdint>
#include <string>

#include "panel/controls/base/CControl.h"

namespace quillon {

class Ctl_Text : public CControl {
  QUILLON_DECLARE_DYNAMIC(Ctl_Text)

 public:
  static constexpr std::int32_t kValuePin = 9;
  static constexpr char16_t kProgramNameTitle[] = u"Program Name";

  Ctl_Text();
  explicit Ctl_Text(Module_Info* type);

  void Serialize(platform::CArchive& ar) override { SerializeWithRect(ar, true); }
  void BuildPanelView(CVisualOb* panel) override;

  void SetFromText(std::int32_t patch, const std::u16string& text) override;
  std::u16string ValueToText(std::int32_t patch) override;
  void SetDisplayText(const std::u16string& text) override;
  const std::u16string& DisplayText() const { return displayText_; }

  // Titled "Program Name": "=0," and every program's text joined by commas; else empty.
  std::u16string GetListText() override;
  // Titled "Program Name": PatchCount - 1; else the last value of the item list.
  std::int32_t GetEnumLastValue() override;

  // True when the first pin "Text Out" reaches through its wires is a file-name pin.
  bool TextOutIsFileName();
  // The parameter behind pin 9; null outside a structure with patch memory.
  IGuiHostParameter* ValueParameter() { return ParameterOfPlug(kValuePin); }

 private:
  bool IsProgramName() { return GetTitle() == kProgramNameTitle; }

  std::u16string displayText_ = u"xxx";
};

}  // namespace quillon
