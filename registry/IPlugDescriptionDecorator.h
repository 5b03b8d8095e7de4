/*
 * The contract that lets one description of a pin serve many plugs. The plug comes in as an
 * argument with each question, so a shared description needs no state of any one plug, and what
 * differs per plug lives in a decorator linked to the next description by GetInner and SetInner.
 * An implementation that needs another property of the pin should ask the plug, not itself,
 * because asking itself would miss what the decorators above it override.
 */
#pragma once
// The interface of pin descriptions. A document plug sees its pin through a chain: the module
// type's shared description at the bottom (InterfaceObject), zero or more per-plug decorators
// above it (lowest rank outermost). Operations about a pin take the plug first, so a description
// can answer from the plug's state. GUI thread.

#include <cstdint>
#include <string>

#include "registry/PinRange.h"

namespace quillon {

namespace platform {
class CObject;
}
class ILine;
class IPlug;
class UPlug;

// Shared descriptions and per-plug decorators have the same interface, so a caller can't tell from
// the type whether a setter changes one plug or many. InterfaceObject keeps its setters harmless
// to other plugs by inserting a decorator instead of changing its own fields.
class IPlugDescriptionDecorator {
 public:
  virtual bool UsesDefaultValue(IPlug& plug) = 0;
  virtual bool HasAdoptedName(IPlug& plug) = 0;
  virtual bool AcceptsAnotherLine(IPlug& plug) = 0;
  virtual bool IsRemovableSpare(IPlug& plug) = 0;
  virtual bool ReservedTest(IPlug& plug) = 0;
  virtual bool NeedsValueSource(IPlug& plug) = 0;
  virtual bool IgnoresPatchChange(IPlug& plug) = 0;
  virtual bool IsVisible(IPlug& plug) = 0;
  virtual bool IsFilename(IPlug& plug) = 0;
  virtual bool IsSpare(IPlug& plug) = 0;
  virtual bool HasPinFlag40(IPlug& plug) = 0;
  virtual bool AutoRenames(IPlug& plug) = 0;
  virtual bool IsParameterPin(IPlug& plug) = 0;
  virtual bool IsHostConnected(IPlug& plug) = 0;
  virtual bool IsPolyphonic(IPlug& plug) = 0;
  virtual bool HasPinFlag800000(IPlug& plug) = 0;
  virtual bool HasPinFlag4000000(IPlug& plug) = 0;
  virtual std::int32_t GetParameterId(IPlug& plug) = 0;
  virtual std::int32_t GetParameterField(IPlug& plug) = 0;
  virtual std::int32_t GetHostControlId(IPlug& plug) = 0;
  virtual bool IsGuiPin(IPlug& plug) = 0;
  // Reverses the side that takes a default: InterfaceObject uses the default of an output for such
  // a pin, and of an input for other pins.
  virtual bool IsBuiltInGuiPin(IPlug& plug) = 0;
  virtual bool HasPinFlags8400(IPlug& plug) = 0;
  virtual bool IsMinimised(IPlug& plug) = 0;
  virtual bool AutoConfiguresParameter(IPlug& plug) = 0;
  virtual bool IsIoPlug(IPlug& plug) = 0;
  virtual bool IsIdleIoPlug(IPlug& plug) = 0;
  virtual bool AdoptsInputDefault(IPlug& plug) = 0;
  virtual bool HasPinFlag8000000(IPlug& plug) = 0;
  virtual bool AutoDuplicates(IPlug& plug) = 0;
  virtual bool RequiresMatchingList(IPlug& plug) = 0;
  virtual bool IsPrivate(IPlug& plug) = 0;
  virtual bool HasAutoEnumList(IPlug& plug) = 0;
  // This test, like ReservedTest3 and the numbered hooks below, has no operation of the same name
  // in IPlug.
  virtual bool ReservedTest2(IPlug& plug) = 0;
  virtual bool ReservedTest3(IPlug& plug) = 0;
  virtual std::u16string GetValueText(IPlug& plug) = 0;
  virtual std::u16string GetName(IPlug& plug) = 0;
  virtual std::int32_t GetDatatype(IPlug& plug) = 0;
  virtual std::u16string GetNotes(IPlug& plug) = 0;
  virtual std::u16string GetFileExtension(IPlug& plug) = 0;
  virtual std::u16string GetDefault(IPlug& plug) = 0;
  // Raw text whose meaning depends on the pin. InterfaceObject parses four comma-separated numbers
  // from it as a range, and compares it with {AUTO} for an enum pin that is not a GUI pin.
  virtual std::u16string GetMetadata(IPlug& plug) = 0;
  virtual std::int32_t GetDirection(IPlug& plug) = 0;
  virtual UPlug* GetDspPlug(IPlug& plug) = 0;
  virtual std::u16string GetDescriptionText(IPlug& plug) = 0;
  virtual PinRange GetRange(IPlug& plug) = 0;
  virtual std::u16string GetUnitText(IPlug& plug) = 0;
  // On the shared description this inserts a decorator and repeats the call on it, so an
  // implementation must expect to be called right after it has joined the chain.
  virtual void SetDefault(IPlug& plug, const std::u16string& text) = 0;
  // Same effect on the value as SetDefault; the separate entry lets the quiet choice travel down
  // to the decorator that finally stores the text.
  virtual void SetDefaultQuietly(IPlug& plug, const std::u16string& text) = 0;
  virtual void SetName(IPlug& plug, const std::u16string& text) = 0;
  virtual void ReservedHook(IPlug& plug, std::int32_t value) = 0;
  virtual void ReservedHook2(IPlug& plug, std::int32_t value) = 0;
  virtual void OnLineAdded(IPlug& plug, ILine* line) = 0;
  virtual void OnPlugRemoving(IPlug& plug) = 0;
  virtual void DetachGuiControl(IPlug& plug) = 0;
  // Releases what lies below and, for a decorator, deletes it; the shared description stays.
  virtual void Release(IPlug& plug) = 0;
  virtual void OnConnectParameter(IPlug& plug, bool flag) = 0;
  virtual void ReservedHook3(IPlug& plug, std::int32_t value) = 0;
  virtual void ReservedHook4(IPlug& plug, std::int32_t value) = 0;
  virtual void ReservedHook5(IPlug& plug) = 0;
  virtual void ReservedHook6(IPlug& plug, std::int32_t value, std::int32_t value2) = 0;
  virtual void ConnectGuiLinks(IPlug& plug) = 0;
  virtual std::int32_t GetPinIndex(IPlug& plug) = 0;
  // Unlike the name and default setters, InterfaceObject passes the index to the maker of the
  // decorator and doesn't repeat this call on it.
  virtual void SetPinIndex(IPlug& plug, std::int32_t index) = 0;
  virtual void* GetGuiVariable(IPlug& plug) = 0;
  virtual void* GetGuiControl(IPlug& plug) = 0;
  virtual platform::CObject* AsObject() = 0;
  // 20 name, 30 GUI binding, 40 default, 50 index, 100 a type's description.
  virtual std::int32_t GetRank() { return 100; }
  // Virtual, since decorators are handled and may be deleted through this base type.
  virtual ~IPlugDescriptionDecorator() = default;
  virtual IPlugDescriptionDecorator* GetInner() = 0;
  // Changes the link to the next description below; it says nothing about ownership, which Release
  // settles.
  virtual void SetInner(IPlugDescriptionDecorator* inner) = 0;
};

}  // namespace quillon
