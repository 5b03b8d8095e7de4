#pragma once
// The document of a panel-control module: a module (CUG) that also offers its one value as a
// generic_parameter, so that faces on the panel read and write it as a value, a normalised
// position or a text. The generic_parameter part has its own observers (faces through
// ParamWatcher: code 31 when the value changed, data 0 after an edit, 1 when republished); the
// module's own notifier serves its frames and owner-drawn faces.
//
// Controls exist only because a project names their class: the module types they belong to
// have no document factory. The base holds the panel rectangle, the datatype of the value (3,
// float, unless a subclass sets another) and the patch-count field (128; 1 for display-only
// controls). The value itself lives where each subclass keeps it.
//
// Persistent as "CControl", schema 1, reading nothing; subclasses read their own forms.
// GUI thread only. Writing a control: docs/panel-controls.md.

#include <cstdint>
#include <string>

#include "document/features/generic_parameter.h"
#include "document/modules/CUG.h"
#include "engine/module/PinDatatype.h"
#include "panel/controls/base/IPanelControl.h"
#include "panel/controls/base/PanelRect.h"

namespace quillon {

class IGuiHostParameter;

class CControl : public CUG, public generic_parameter, public IPanelControl {
  QUILLON_DECLARE_DYNAMIC(CControl)

 public:
  static constexpr std::int32_t kPatchCount = 128;
  // The voice a control reads and writes its parameter's fields on.
  static constexpr std::int32_t kVoice = 0;
  static constexpr char16_t kUnsupportedText[] = u"UnSupported Datatype";

  CControl();
  explicit CControl(Module_Info* type);
  ~CControl() override;

  void Serialize(platform::CArchive& ar) override {}
  platform::RECT GetRect(std::int32_t viewKind) override;
  // Panel view: an equal rectangle does nothing, another one notifies 35 with 128.
  void SetRect(std::int32_t viewKind, const platform::RECT& rect) override;
  // The title changes, then the face is rebuilt (NotifyParentAndRefresh).
  void SetTitle(const std::u16string& text) override;
  // True without a "Show Title On Panel" plug, else when it reads "1".
  bool ShowTitleOnPanel() override;
  // A plug's value changed (the plug tells its owner through ListProperties).
  void ListProperties(IPlug* plug) override;
  void BuildPanelView(CVisualOb* panel) override {}

  // "Appearance", "Show Readout", "Show Title On Panel" or "Hint": the face is rebuilt. Other
  // plugs are ignored.
  virtual void OnPropertyChanged(IPlug& plug);
  // Code 31 to the value's observers: data 0 when `edited`, 1 when republished.
  virtual void NotifyFlag31(bool edited);
  virtual void SetIntValue(std::int32_t patch, std::int32_t value) {}
  virtual void SetFloatValue(std::int32_t patch, float value) {}
  // Datatype 0: a decimal integer to SetIntValue; 3 and 6: a float to SetFloatValue; others
  // ignore the text. Unparsable text reads as 0.
  virtual void SetFromText(std::int32_t patch, const std::u16string& text);
  virtual float GetFloatValue(std::int32_t patch) { return 0.0f; }
  virtual std::int32_t GetIntValue(std::int32_t patch) { return 0; }
  // Datatype 0: the decimal integer; 3 and 6: the float with |x| < 0.001 as 0, 4 significant
  // digits in the default notation; others "UnSupported Datatype".
  virtual std::u16string ValueToText(std::int32_t patch);
  virtual void SetDisplayText(const std::u16string& text) {}
  // Every watcher re-reads the value: NotifyFlag31(false).
  virtual void RefreshFace();

  // 1 without an "Ignore Program Change" plug or when it reads "1", else the patch-count field.
  std::int32_t PatchCount();
  // The parent structure's current program when PatchCount is above 1, else 0.
  std::int32_t CurrentPatch();
  void SetDatatype(std::int32_t code) { datatype_ = code; }
  void SetPatchCountField(std::int32_t count) { patchCount_ = count; }
  void SetFromTextFirstPatch(const std::u16string& text);
  // Code 25 (with the control) to the parent structure, then RefreshFace.
  void NotifyParentAndRefresh();
  // The value text of the plug of that name; empty without one.
  std::u16string PlugText(const std::u16string& name) const;
  // The fields of the patch parameter behind the plug with that pin index (parameter 0 when the
  // plug names none); null outside a structure with patch memory (ControlParameter.h).
  IGuiHostParameter* ParameterOfPlug(std::int32_t pinIndex);

  // ---- generic_parameter ----
  std::u16string GetValueText() override { return ValueToText(-1); }
  void SetValueText(const std::u16string& text) override { SetFromText(-1, text); }
  std::int32_t GetDatatype() override { return datatype_; }
  std::u16string GetListText() override { return {}; }
  bool UsesPrograms() { return PatchCount() > 1; }
  std::u16string GetName() { return GetTitle(); }
  void SetName(const std::u16string& name) { SetTitle(name); }
  // The "Hint" plug's value text, empty without one.
  std::u16string GetHintText() override { return PlugText(u"Hint"); }

  // The value's observers (faces); the module's own are CDocOb's.
  generic_parameter& Parameter() { return *this; }

 protected:
  // Reads the CUG record, then the panel rectangle.
  void SerializeWithRect(platform::CArchive& ar, bool withRect);

 private:
  std::int32_t patchCount_ = kPatchCount;
  std::int32_t datatype_ = kDtDouble;
  PanelRect panelRect_;
};

}  // namespace quillon
