/*
 * Gives test code an IPlug that carries no changeable state. The setters drop their arguments and
 * the getters return constants, so nothing set through one call can be read back through another:
 * after SetPinIndex(3), GetPinIndex still answers -1. A fake that needs a value to stick must
 * override both the setter and each getter that should reflect it, because no method here calls
 * another.
 */
#pragma once
// A document plug that answers every question neutrally (false, 0, -1 for ids and the pin index, empty texts, no
// lines, no owner) and ignores every change. Test fakes derive from it and override what their
// test needs. Test thread only.

#include "registry/IPlug.h"

namespace quillon::test {

class PlugStub : public IPlug {
 public:
  bool UsesDefaultValue() override { return false; }
  bool HasAdoptedName() override { return false; }
  bool AcceptsAnotherLine() override { return false; }
  bool IsRemovableSpare() override { return false; }
  bool ReservedTest() override { return false; }
  bool NeedsValueSource() override { return false; }
  bool IgnoresPatchChange() override { return false; }
  bool IsVisible() override { return false; }
  bool IsFilename() override { return false; }
  bool IsSpare() override { return false; }
  bool HasPinFlag40() override { return false; }
  bool AutoRenames() override { return false; }
  bool IsParameterPin() override { return false; }
  bool IsHostConnected() override { return false; }
  bool IsPolyphonic() override { return false; }
  bool HasPinFlag800000() override { return false; }
  bool HasPinFlag4000000() override { return false; }
  // Not 0, which the plain number getters here return, so a fake that overrides only
  // GetParameterField still has no parameter id.
  std::int32_t GetParameterId() override { return -1; }
  std::int32_t GetParameterField() override { return 0; }
  std::int32_t GetHostControlId() override { return -1; }
  bool IsGuiPin() override { return false; }
  bool IsBuiltInGuiPin() override { return false; }
  bool HasPinFlags8400() override { return false; }
  bool IsMinimised() override { return false; }
  bool AutoConfiguresParameter() override { return false; }
  bool IsIoPlug() override { return false; }
  bool IsIdleIoPlug() override { return false; }
  bool AdoptsInputDefault() override { return false; }
  bool HasPinFlag8000000() override { return false; }
  bool IsHidden() override { return false; }
  bool AutoDuplicates() override { return false; }
  bool RequiresMatchingList() override { return false; }
  bool IsPrivate() override { return false; }
  bool HasAutoEnumList() override { return false; }
  bool IsConnectedTo(IPlug*) override { return false; }
  // Stays null even after SetOwner, so code under test that follows the owner needs a fake that
  // overrides this.
  CUG* GetOwner() override { return nullptr; }
  IPlug* GetFirstConnectedPlug() override { return nullptr; }
  std::u16string GetValueText() override { return {}; }
  std::u16string GetName() override { return {}; }
  std::int32_t GetDatatype() override { return 0; }
  std::u16string GetNotes() override { return {}; }
  std::u16string GetFileExtension() override { return {}; }
  // Fixed at 0 and not derived from GetLines. A fake with lines must override both, along with
  // IsConnectedTo and GetFirstConnectedPlug where the test asks them, or the answers disagree.
  std::int32_t GetLineCount() override { return 0; }
  bool HasLineToEnabledModule() override { return false; }
  std::u16string GetDefault() override { return {}; }
  std::u16string GetListText() override { return {}; }
  std::int32_t GetDirection() override { return 0; }
  UPlug* GetDspPlug() override { return nullptr; }
  std::u16string GetDescriptionText() override { return {}; }
  PinRange GetRange() override { return {}; }
  std::u16string GetUnitText() override { return {}; }
  // Returns a reference, so the empty list has to be a member that outlives the call; the
  // reference holds as long as this stub does.
  const LineList& GetLines() const override { return noLines_; }
  void SetHidden(bool) override {}
  void SetDefault(const std::u16string&) override {}
  void SetDefaultQuietly(const std::u16string&) override {}
  void SetName(const std::u16string&) override {}
  void ReservedHook(std::int32_t) override {}
  void SetOwner(CUG*) override {}
  // The pointer is neither stored nor freed, so the line stays the caller's and RemoveLine has
  // nothing to undo.
  void AddLine(ILine*) override {}
  void OnPlugRemoving() override {}
  void DetachGuiControl() override {}
  void ConnectParameter(bool) override {}
  void RemoveLine(ILine*) override {}
  void OnLineRemoved(ILine*) override {}
  void DisconnectAll() override {}
  // The untyped argument is never read, so whatever a caller passes is accepted here.
  void NotifyLines(std::int32_t, void*) override {}
  void NotifyUpstream(IPlug*, std::int32_t) override {}
  void NotifyDownstream(IPlug*, std::int32_t) override {}
  void ConnectGuiLinks() override {}
  IPlug* CreateDuplicate() override { return nullptr; }
  // Null tells the caller nothing was inserted; the decorator is not kept, and it remains the
  // caller's to release.
  IPlugDescriptionDecorator* InsertDecorator(IPlugDescriptionDecorator*) override {
    return nullptr;
  }
  void RemoveDecorator(IPlugDescriptionDecorator*) override {}
  void NotifyObservers(std::int32_t, void*) override {}
  std::int32_t GetPinIndex() override { return -1; }
  void SetPinIndex(std::int32_t) override {}
  IPlug* FindPlugInDirection(std::int32_t) override { return nullptr; }
  void* GetGuiVariable() override { return nullptr; }
  void* GetGuiControl() override { return nullptr; }
  platform::CObject* AsObject() override { return nullptr; }

 private:
  // Private and never written after construction, so a derived fake can't fill it: it holds its
  // own list and overrides GetLines.
  LineList noLines_;
};

}  // namespace quillon::test
