#pragma once
// A document plug: one pin of a module instance, where wires attach, and the head of the pin's
// description chain (the plug's own decorator part forwards to the chain's top). Most answers
// come from the chain; the plug keeps its owner, its wires in the order added and the hidden
// byte. Auto-duplicating pins keep exactly one spare plug: wiring the spare makes the next one,
// and a plug that becomes spare again is removed.
//
// A plug owns its decorators, never the module type's shared description, its wires or its
// owner. Deleting it frees its decorators only; unwiring happens through DisconnectAll and the
// owner's RemovePlug.
//
// CPlug4 and CPlugSdk2Dynamic are persistent (schema 1): the description reference, then from
// file version 119080 an int32 count and that many wire references, earlier a list of wires.
// GUI thread only.

#include <cstdint>
#include <string>

#include "document/plugs/IPlug.h"
#include "document/plugs/PlugDescriptionDecorator.h"
#include "engine/notify/Notifier.h"

namespace quillon {

class PlugDocumentServices;

// A plug answers each question about itself from its description chain; the chain's overloads
// take the plug as their argument and are hidden here on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
class CPlug4 : public IPlug, public PlugDescriptionDecorator, public Notifier {
  QUILLON_DECLARE_DYNAMIC(CPlug4)

 public:
  CPlug4() = default;
  CPlug4(CUG* owner, IPlugDescriptionDecorator* description);
  ~CPlug4() override;

  void Serialize(platform::CArchive& ar) override;

  bool UsesDefaultValue() override { return Top()->UsesDefaultValue(*this); }
  bool HasAdoptedName() override { return Top()->HasAdoptedName(*this); }
  bool AcceptsAnotherLine() override { return Top()->AcceptsAnotherLine(*this); }
  bool IsRemovableSpare() override { return Top()->IsRemovableSpare(*this); }
  bool ReservedTest() override { return Top()->ReservedTest(*this); }
  bool NeedsValueSource() override { return Top()->NeedsValueSource(*this); }
  bool IgnoresPatchChange() override { return Top()->IgnoresPatchChange(*this); }
  bool IsVisible() override { return Top()->IsVisible(*this); }
  bool IsFilename() override { return Top()->IsFilename(*this); }
  bool IsSpare() override { return Top()->IsSpare(*this); }
  bool HasPinFlag40() override { return Top()->HasPinFlag40(*this); }
  bool AutoRenames() override { return Top()->AutoRenames(*this); }
  bool IsParameterPin() override { return Top()->IsParameterPin(*this); }
  bool IsHostConnected() override { return Top()->IsHostConnected(*this); }
  bool IsPolyphonic() override { return Top()->IsPolyphonic(*this); }
  bool HasPinFlag800000() override { return Top()->HasPinFlag800000(*this); }
  bool HasPinFlag4000000() override { return Top()->HasPinFlag4000000(*this); }
  std::int32_t GetParameterId() override { return Top()->GetParameterId(*this); }
  std::int32_t GetParameterField() override { return Top()->GetParameterField(*this); }
  std::int32_t GetHostControlId() override { return Top()->GetHostControlId(*this); }
  bool IsGuiPin() override { return Top()->IsGuiPin(*this); }
  bool IsBuiltInGuiPin() override { return Top()->IsBuiltInGuiPin(*this); }
  bool HasPinFlags8400() override { return Top()->HasPinFlags8400(*this); }
  bool IsMinimised() override { return Top()->IsMinimised(*this); }
  bool AutoConfiguresParameter() override { return Top()->AutoConfiguresParameter(*this); }
  bool IsIoPlug() override { return Top()->IsIoPlug(*this); }
  bool IsIdleIoPlug() override { return Top()->IsIdleIoPlug(*this); }
  bool AdoptsInputDefault() override { return Top()->AdoptsInputDefault(*this); }
  bool HasPinFlag8000000() override { return Top()->HasPinFlag8000000(*this); }
  bool IsHidden() override { return hidden_ != 0; }
  bool AutoDuplicates() override { return Top()->AutoDuplicates(*this); }
  bool RequiresMatchingList() override { return Top()->RequiresMatchingList(*this); }
  bool IsPrivate() override { return Top()->IsPrivate(*this); }
  bool HasAutoEnumList() override { return Top()->HasAutoEnumList(*this); }
  bool IsConnectedTo(IPlug* other) override;
  CUG* GetOwner() override { return owner_; }
  IPlug* GetFirstConnectedPlug() override;
  std::u16string GetValueText() override { return Top()->GetValueText(*this); }
  std::u16string GetName() override { return Top()->GetName(*this); }
  std::int32_t GetDatatype() override { return Top()->GetDatatype(*this); }
  std::u16string GetNotes() override { return Top()->GetNotes(*this); }
  std::u16string GetFileExtension() override { return Top()->GetFileExtension(*this); }
  std::int32_t GetLineCount() override { return static_cast<std::int32_t>(lines_.size()); }
  bool HasLineToEnabledModule() override;
  std::u16string GetDefault() override { return Top()->GetDefault(*this); }
  std::u16string GetListText() override;
  std::int32_t GetDirection() override { return Top()->GetDirection(*this); }
  UPlug* GetDspPlug() override { return Top()->GetDspPlug(*this); }
  std::u16string GetDescriptionText() override { return Top()->GetDescriptionText(*this); }
  PinRange GetRange() override { return Top()->GetRange(*this); }
  std::u16string GetUnitText() override { return Top()->GetUnitText(*this); }
  const LineList& GetLines() const override { return lines_; }
  void SetHidden(bool hidden) override { hidden_ = hidden ? 1 : 0; }
  void SetDefault(const std::u16string& text) override;
  void SetDefaultQuietly(const std::u16string& text) override;
  void SetName(const std::u16string& text) override { Top()->SetName(*this, text); }
  void ReservedHook(std::int32_t value) override { Top()->ReservedHook(*this, value); }
  void SetOwner(CUG* owner) override { owner_ = owner; }
  void AddLine(ILine* line) override;
  void OnPlugRemoving() override { Top()->OnPlugRemoving(*this); }
  void DetachGuiControl() override { Top()->DetachGuiControl(*this); }
  void ConnectParameter(bool flag) override;
  void RemoveLine(ILine* line) override;
  void OnLineRemoved(ILine* line) override;
  void DisconnectAll() override;
  void NotifyLines(std::int32_t code, void* data) override;
  void NotifyUpstream(IPlug* from, std::int32_t code) override;
  void NotifyDownstream(IPlug* from, std::int32_t code) override;
  void ConnectGuiLinks() override { Top()->ConnectGuiLinks(*this); }
  IPlug* CreateDuplicate() override;
  IPlugDescriptionDecorator* InsertDecorator(IPlugDescriptionDecorator* decorator) override;
  void RemoveDecorator(IPlugDescriptionDecorator* decorator) override;
  void NotifyObservers(std::int32_t code, void* data) override;
  std::int32_t GetPinIndex() override { return Top()->GetPinIndex(*this); }
  void SetPinIndex(std::int32_t index) override { Top()->SetPinIndex(*this, index); }
  IPlug* FindPlugInDirection(std::int32_t direction) override;
  void* GetGuiVariable() override { return Top()->GetGuiVariable(*this); }
  void* GetGuiControl() override { return Top()->GetGuiControl(*this); }
  platform::CObject* AsObject() override { return this; }

  // The module type's description at the bottom of the chain.
  IPlugDescriptionDecorator* Innermost();
  // Replaces the bottom of the chain (an owned bottom is deleted).
  void ReplaceInnermost(IPlugDescriptionDecorator* description);

 protected:
  IPlugDescriptionDecorator* Top() { return GetInner(); }
  // The other end of a line as seen from this plug.
  IPlug* OtherEnd(const ILine* line);
  // Reads the description and the wires (the part every plug record starts with).
  void SerializePlug(platform::CArchive& ar);

 private:
  CUG* owner_ = nullptr;
  LineList lines_;
  std::uint8_t hidden_ = 0;
};
#pragma GCC diagnostic pop

// A plug made at run time by an older-SDK module's GUI part; archived and behaving as CPlug4.
class CPlugSdk2Dynamic final : public CPlug4 {
  QUILLON_DECLARE_DYNAMIC(CPlugSdk2Dynamic)

 public:
  CPlugSdk2Dynamic() = default;
  CPlugSdk2Dynamic(CUG* owner, IPlugDescriptionDecorator* description)
      : CPlug4(owner, description) {}
};

// The order a module keeps its plugs in: ordinary before IO plugs; on types that are not built
// in, GUI pins first; then by pin index.
bool PlugLessThan(IPlug* a, IPlug* b);

// What the shared pin descriptions ask of the document (PlugDocumentServices::Install).
PlugDocumentServices& DocumentPlugServices();

}  // namespace quillon
