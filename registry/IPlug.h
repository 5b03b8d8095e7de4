/*
 * An abstract view of one pin instance, through which other code asks about the pin, edits it and
 * manages its wires. Calls run in both directions: a question put to the plug can reach a
 * description, which then puts further questions to the same plug, so the answers of outer
 * decorators and the plug's own wire state both count. InterfaceObject relies on this, for example
 * when its value text is simply the plug's current default. Wires and owner belong to the plug
 * alone, while names, defaults and pin indexes can be overridden per plug by inserted decorators.
 */
#pragma once
// The interface of a document plug: one pin of a module instance in the document, the head of its
// description chain. Most operations pass the plug to the description of the same name at the top
// of its chain. Declared here, below the document, because pin descriptions answer from it; the
// document's plugs implement it (wires: ILine, document/plugs/IPlug.h). GUI thread.

#include <cstdint>
#include <list>
#include <string>

#include "registry/PinRange.h"

namespace quillon {

namespace platform {
class CObject;
}
class CUG;
class ILine;
class IPlugDescriptionDecorator;
class UPlug;

// Every wire attached to a plug, in the order they were added.
using LineList = std::list<ILine*>;

// Most questions here have a twin in IPlugDescriptionDecorator that takes the plug as first
// argument, so a change to one signature usually needs the same change in the other. Operations
// without a twin, such as GetLineCount, GetOwner and IsHidden, must be answered by the plug
// itself.
class IPlug {
 public:
  virtual bool UsesDefaultValue() = 0;
  virtual bool HasAdoptedName() = 0;
  virtual bool AcceptsAnotherLine() = 0;
  virtual bool IsRemovableSpare() = 0;
  virtual bool ReservedTest() = 0;
  // With InterfaceObject this is true for an input that has no line to an enabled module, and also
  // for a pin that has the 8400 flags or adopts an input default, even when it is wired.
  virtual bool NeedsValueSource() = 0;
  virtual bool IgnoresPatchChange() = 0;
  virtual bool IsVisible() = 0;
  virtual bool IsFilename() = 0;
  virtual bool IsSpare() = 0;
  virtual bool HasPinFlag40() = 0;
  virtual bool AutoRenames() = 0;
  virtual bool IsParameterPin() = 0;
  virtual bool IsHostConnected() = 0;
  virtual bool IsPolyphonic() = 0;
  virtual bool HasPinFlag800000() = 0;
  virtual bool HasPinFlag4000000() = 0;
  virtual std::int32_t GetParameterId() = 0;
  virtual std::int32_t GetParameterField() = 0;
  virtual std::int32_t GetHostControlId() = 0;
  virtual bool IsGuiPin() = 0;
  virtual bool IsBuiltInGuiPin() = 0;
  virtual bool HasPinFlags8400() = 0;
  virtual bool IsMinimised() = 0;
  virtual bool AutoConfiguresParameter() = 0;
  virtual bool IsIoPlug() = 0;
  virtual bool IsIdleIoPlug() = 0;
  virtual bool AdoptsInputDefault() = 0;
  virtual bool HasPinFlag8000000() = 0;
  // Has no twin in the description interface. A hidden plug never uses its default value in
  // InterfaceObject, yet it still counts as visible there while a line is attached.
  virtual bool IsHidden() = 0;
  virtual bool AutoDuplicates() = 0;
  virtual bool RequiresMatchingList() = 0;
  virtual bool IsPrivate() = 0;
  virtual bool HasAutoEnumList() = 0;
  virtual bool IsConnectedTo(IPlug* other) = 0;
  virtual CUG* GetOwner() = 0;
  virtual IPlug* GetFirstConnectedPlug() = 0;
  virtual std::u16string GetValueText() = 0;
  virtual std::u16string GetName() = 0;
  virtual std::int32_t GetDatatype() = 0;
  virtual std::u16string GetNotes() = 0;
  virtual std::u16string GetFileExtension() = 0;
  // Zero has meaning for several answers of InterfaceObject: a first line is then accepted on any
  // pin, and an auto-duplicating plug becomes a removable spare.
  virtual std::int32_t GetLineCount() = 0;
  virtual bool HasLineToEnabledModule() = 0;
  virtual std::u16string GetDefault() = 0;
  virtual std::u16string GetListText() = 0;
  virtual std::int32_t GetDirection() = 0;
  virtual UPlug* GetDspPlug() = 0;
  virtual std::u16string GetDescriptionText() = 0;
  virtual PinRange GetRange() = 0;
  virtual std::u16string GetUnitText() = 0;
  virtual const LineList& GetLines() const = 0;
  virtual void SetHidden(bool hidden) = 0;
  virtual void SetDefault(const std::u16string& text) = 0;
  virtual void SetDefaultQuietly(const std::u16string& text) = 0;
  virtual void SetName(const std::u16string& text) = 0;
  virtual void ReservedHook(std::int32_t value) = 0;
  virtual void SetOwner(CUG* owner) = 0;
  virtual void AddLine(ILine* line) = 0;
  virtual void OnPlugRemoving() = 0;
  virtual void DetachGuiControl() = 0;
  virtual void ConnectParameter(bool flag) = 0;
  virtual void RemoveLine(ILine* line) = 0;
  virtual void OnLineRemoved(ILine* line) = 0;
  virtual void DisconnectAll() = 0;
  virtual void NotifyLines(std::int32_t code, void* data) = 0;
  virtual void NotifyUpstream(IPlug* from, std::int32_t code) = 0;
  virtual void NotifyDownstream(IPlug* from, std::int32_t code) = 0;
  virtual void ConnectGuiLinks() = 0;
  virtual IPlug* CreateDuplicate() = 0;
  // InterfaceObject calls this in the middle of an edit, with a decorator made for this plug
  // alone, and sets the new value on that decorator afterwards.
  virtual IPlugDescriptionDecorator* InsertDecorator(IPlugDescriptionDecorator* decorator) = 0;
  virtual void RemoveDecorator(IPlugDescriptionDecorator* decorator) = 0;
  virtual void NotifyObservers(std::int32_t code, void* data) = 0;
  virtual std::int32_t GetPinIndex() = 0;
  virtual void SetPinIndex(std::int32_t index) = 0;
  virtual IPlug* FindPlugInDirection(std::int32_t direction) = 0;
  virtual void* GetGuiVariable() = 0;
  virtual void* GetGuiControl() = 0;
  virtual platform::CObject* AsObject() = 0;
  virtual ~IPlug() = default;
};

}  // namespace quillon
