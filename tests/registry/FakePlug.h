/*
 * Queries about the description are passed to the decorator at the top of a chain, with the plug
 * itself as an argument, so a rule down the chain can ask the same plug about its wiring. Line
 * count, hidden state and the enabled-module answer come from plain fields that a test sets
 * directly. An inserted decorator becomes the new top and receives the former top as its inner
 * one, so later queries reach the newest first. The chain consists of raw pointers, so the bottom
 * description and the inserted decorators must outlive the plug's use.
 */
#pragma once
// A document plug reduced to what pin descriptions ask of it: its line count, hidden state and
// enabled-module line, a description chain it forwards to, and the decorators inserted into it.
// Everything else is the stub's neutral answer.

#include <memory>
#include <vector>

#include "registry/IPlugDescriptionDecorator.h"
#include "tests/support/PlugStub.h"

namespace quillon::test {

class FakePlug : public PlugStub {
 public:
  // The reference is kept as a pointer, so the description has to stay at the same address for as
  // long as the plug is queried.
  explicit FakePlug(IPlugDescriptionDecorator& bottom) : top_(&bottom) {}

  // Assigned by tests in place of real wiring; 0 stands for an unconnected plug.
  std::int32_t lines = 0;
  bool hidden = false;
  bool lineToEnabledModule = false;
  // Keeps the insertion order without owning anything, so the last element is also the current
  // top.
  std::vector<IPlugDescriptionDecorator*> inserted;

  bool UsesDefaultValue() override { return top_->UsesDefaultValue(*this); }
  bool HasAdoptedName() override { return top_->HasAdoptedName(*this); }
  bool AcceptsAnotherLine() override { return top_->AcceptsAnotherLine(*this); }
  bool IsRemovableSpare() override { return top_->IsRemovableSpare(*this); }
  bool ReservedTest() override { return top_->ReservedTest(*this); }
  bool NeedsValueSource() override { return top_->NeedsValueSource(*this); }
  bool IgnoresPatchChange() override { return top_->IgnoresPatchChange(*this); }
  bool IsVisible() override { return top_->IsVisible(*this); }
  bool IsFilename() override { return top_->IsFilename(*this); }
  bool IsSpare() override { return top_->IsSpare(*this); }
  bool HasPinFlag40() override { return top_->HasPinFlag40(*this); }
  bool AutoRenames() override { return top_->AutoRenames(*this); }
  bool IsParameterPin() override { return top_->IsParameterPin(*this); }
  bool IsHostConnected() override { return top_->IsHostConnected(*this); }
  bool IsPolyphonic() override { return top_->IsPolyphonic(*this); }
  bool HasPinFlag800000() override { return top_->HasPinFlag800000(*this); }
  bool HasPinFlag4000000() override { return top_->HasPinFlag4000000(*this); }
  std::int32_t GetParameterId() override { return top_->GetParameterId(*this); }
  std::int32_t GetParameterField() override { return top_->GetParameterField(*this); }
  std::int32_t GetHostControlId() override { return top_->GetHostControlId(*this); }
  bool IsGuiPin() override { return top_->IsGuiPin(*this); }
  bool IsBuiltInGuiPin() override { return top_->IsBuiltInGuiPin(*this); }
  bool HasPinFlags8400() override { return top_->HasPinFlags8400(*this); }
  bool IsMinimised() override { return top_->IsMinimised(*this); }
  bool AutoConfiguresParameter() override { return top_->AutoConfiguresParameter(*this); }
  bool IsIoPlug() override { return top_->IsIoPlug(*this); }
  bool IsIdleIoPlug() override { return top_->IsIdleIoPlug(*this); }
  bool AdoptsInputDefault() override { return top_->AdoptsInputDefault(*this); }
  bool HasPinFlag8000000() override { return top_->HasPinFlag8000000(*this); }
  // Answered from the field, unlike IsVisible, which the chain works out. Setting hidden is enough
  // to change both.
  bool IsHidden() override { return hidden; }
  bool AutoDuplicates() override { return top_->AutoDuplicates(*this); }
  bool RequiresMatchingList() override { return top_->RequiresMatchingList(*this); }
  bool IsPrivate() override { return top_->IsPrivate(*this); }
  bool HasAutoEnumList() override { return top_->HasAutoEnumList(*this); }
  std::u16string GetValueText() override { return top_->GetValueText(*this); }
  std::u16string GetName() override { return top_->GetName(*this); }
  std::int32_t GetDatatype() override { return top_->GetDatatype(*this); }
  std::u16string GetNotes() override { return top_->GetNotes(*this); }
  std::u16string GetFileExtension() override { return top_->GetFileExtension(*this); }
  std::int32_t GetLineCount() override { return lines; }
  bool HasLineToEnabledModule() override { return lineToEnabledModule; }
  std::u16string GetDefault() override { return top_->GetDefault(*this); }
  // The list text is the description's metadata, so the method name changes on the way into the
  // chain.
  std::u16string GetListText() override { return top_->GetMetadata(*this); }
  std::int32_t GetDirection() override { return top_->GetDirection(*this); }
  UPlug* GetDspPlug() override { return top_->GetDspPlug(*this); }
  std::u16string GetDescriptionText() override { return top_->GetDescriptionText(*this); }
  PinRange GetRange() override { return top_->GetRange(*this); }
  std::u16string GetUnitText() override { return top_->GetUnitText(*this); }
  void SetHidden(bool h) override { hidden = h; }
  // The description may react by calling InsertDecorator on this plug, so top_ can be a different
  // decorator once the call returns.
  void SetDefault(const std::u16string& text) override { top_->SetDefault(*this, text); }
  void SetDefaultQuietly(const std::u16string& text) override {
    top_->SetDefaultQuietly(*this, text);
  }
  void SetName(const std::u16string& text) override { top_->SetName(*this, text); }
  // The former top has to be handed to d before top_ is overwritten, or the chain below would be
  // lost. With bottom B, inserting D1 and then D2 gives D2, D1, B from the top down. d must not be
  // null, and a decorator already in the chain must not be inserted again, as that would close a
  // loop.
  IPlugDescriptionDecorator* InsertDecorator(IPlugDescriptionDecorator* d) override {
    d->SetInner(top_);
    top_ = d;
    inserted.push_back(d);
    return d;
  }
  std::int32_t GetPinIndex() override { return top_->GetPinIndex(*this); }
  void SetPinIndex(std::int32_t index) override { top_->SetPinIndex(*this, index); }
  void* GetGuiVariable() override { return top_->GetGuiVariable(*this); }
  void* GetGuiControl() override { return top_->GetGuiControl(*this); }

 private:
  // Not owned.
  IPlugDescriptionDecorator* top_;
};

}  // namespace quillon::test
