/*
 * Ends a plug's description chain with plain data: calls forwarded down the chain stop here and
 * are answered from pin_ or a fixed value. Serialize, the constructor, SetName and SetPinIndex
 * change that data in place. Defaults are the exception: there is no field for them, so both
 * setters go through InsertDefault, which adds a layer over the plug instead. GUI hooks do nothing
 * and GUI getters return null, which leaves the binding to a layer above.
 */
#pragma once
// A pin description that carries its own data instead of pointing at a module type: what an
// older-SDK module declares at run time for each of its pins. It answers from {pin index,
// minimised, name, datatype, direction} and constants (range (10, 0, 10, 0), ids -1, GUI pin),
// and sits at the bottom of its plug's chain, owned by that chain.
//
// Persistent as "PlugDescriptionSelfContained", schema 1: int32 pin index, byte minimised, wide
// name, int32 datatype, int32 direction. GUI thread only.

#include <cstdint>
#include <string>

#include "platform/archive/CObject.h"
#include "registry/IPlugDescriptionDecorator.h"

namespace quillon {

struct SelfContainedPin {
  // Stays -1 until an index is read, passed in or set.
  std::int32_t pinIndex = -1;
  std::u16string name;
  std::int32_t datatype = 6;
  std::int32_t direction = 0;
  bool minimised = false;
};

class PlugDescriptionSelfContained final : public IPlugDescriptionDecorator,
                                           public platform::CObject {
  QUILLON_DECLARE_DYNAMIC(PlugDescriptionSelfContained)

 public:
  PlugDescriptionSelfContained() = default;
  // Takes the pin by value and moves it, so a caller's temporary costs no second string copy.
  explicit PlugDescriptionSelfContained(SelfContainedPin pin) : pin_(std::move(pin)) {}
  void Serialize(platform::CArchive& ar) override;

  // Depends on the stored direction alone: 1 gives true, any other value false.
  bool UsesDefaultValue(IPlug&) override { return pin_.direction == 1; }
  bool HasAdoptedName(IPlug&) override { return false; }
  // Sets no limit on the number of wires; a layer above may still answer otherwise.
  bool AcceptsAnotherLine(IPlug&) override { return true; }
  bool IsRemovableSpare(IPlug&) override { return false; }
  bool ReservedTest(IPlug&) override { return false; }
  bool NeedsValueSource(IPlug&) override { return false; }
  bool IgnoresPatchChange(IPlug&) override { return false; }
  // The exact opposite of IsMinimised, as both read the same flag.
  bool IsVisible(IPlug&) override { return !pin_.minimised; }
  bool IsFilename(IPlug&) override { return false; }
  bool IsSpare(IPlug&) override { return false; }
  bool HasPinFlag40(IPlug&) override { return false; }
  bool AutoRenames(IPlug&) override { return false; }
  bool IsParameterPin(IPlug&) override { return false; }
  bool IsHostConnected(IPlug&) override { return false; }
  bool IsPolyphonic(IPlug&) override { return false; }
  bool HasPinFlag800000(IPlug&) override { return false; }
  bool HasPinFlag4000000(IPlug&) override { return false; }
  // Negative means no parameter: Plug_decorator_sdk2 tests for id >= 0 before it substitutes an id
  // of its own, so -1 passes through it unchanged.
  std::int32_t GetParameterId(IPlug&) override { return -1; }
  std::int32_t GetParameterField(IPlug&) override { return -1; }
  std::int32_t GetHostControlId(IPlug&) override { return -1; }
  bool IsGuiPin(IPlug&) override { return true; }
  bool IsBuiltInGuiPin(IPlug&) override { return true; }
  bool HasPinFlags8400(IPlug&) override { return false; }
  bool IsMinimised(IPlug&) override { return pin_.minimised; }
  bool AutoConfiguresParameter(IPlug&) override { return false; }
  bool IsIoPlug(IPlug&) override { return false; }
  bool IsIdleIoPlug(IPlug&) override { return false; }
  bool AdoptsInputDefault(IPlug&) override { return false; }
  bool HasPinFlag8000000(IPlug&) override { return false; }
  bool AutoDuplicates(IPlug&) override { return false; }
  bool RequiresMatchingList(IPlug&) override { return false; }
  bool IsPrivate(IPlug&) override { return false; }
  bool HasAutoEnumList(IPlug&) override { return false; }
  bool ReservedTest2(IPlug&) override { return false; }
  bool ReservedTest3(IPlug&) override { return false; }
  std::u16string GetValueText(IPlug&) override { return {}; }
  std::u16string GetName(IPlug&) override { return pin_.name; }
  std::int32_t GetDatatype(IPlug&) override { return pin_.datatype; }
  std::u16string GetNotes(IPlug&) override { return {}; }
  std::u16string GetFileExtension(IPlug&) override { return {}; }
  // Always empty, which is why InsertDefault can ignore an empty text: the answer already matches.
  std::u16string GetDefault(IPlug&) override { return {}; }
  std::u16string GetMetadata(IPlug&) override { return {}; }
  std::int32_t GetDirection(IPlug&) override { return pin_.direction; }
  UPlug* GetDspPlug(IPlug&) override { return nullptr; }
  std::u16string GetDescriptionText(IPlug&) override { return {}; }
  PinRange GetRange(IPlug&) override { return {10, 0, 10, 0}; }
  std::u16string GetUnitText(IPlug&) override { return {}; }
  // A text other than the (empty) default puts a default decorator over the plug.
  void SetDefault(IPlug& plug, const std::u16string& text) override {
    InsertDefault(plug, text, false);
  }
  void SetDefaultQuietly(IPlug& plug, const std::u16string& text) override {
    InsertDefault(plug, text, true);
  }
  // Renames this pin's own data, so no decorator is needed to hold the name.
  void SetName(IPlug&, const std::u16string& text) override { pin_.name = text; }
  void ReservedHook(IPlug&, std::int32_t) override {}
  void ReservedHook2(IPlug&, std::int32_t) override {}
  void OnLineAdded(IPlug&, ILine*) override {}
  void OnPlugRemoving(IPlug&) override {}
  void DetachGuiControl(IPlug&) override {}
  // The object must come from new, and neither it nor pin_ may be touched after the call.
  void Release(IPlug&) override { delete this; }
  void OnConnectParameter(IPlug&, bool) override {}
  void ReservedHook3(IPlug&, std::int32_t) override {}
  void ReservedHook4(IPlug&, std::int32_t) override {}
  void ReservedHook5(IPlug&) override {}
  void ReservedHook6(IPlug&, std::int32_t, std::int32_t) override {}
  void ConnectGuiLinks(IPlug&) override {}
  std::int32_t GetPinIndex(IPlug&) override { return pin_.pinIndex; }
  void SetPinIndex(IPlug&, std::int32_t index) override { pin_.pinIndex = index; }
  // Null here; when a Plug_decorator_sdk2 lies above, it answers with the value it bound.
  void* GetGuiVariable(IPlug&) override { return nullptr; }
  void* GetGuiControl(IPlug&) override { return nullptr; }
  platform::CObject* AsObject() override { return this; }
  // Null ends a walk down the chain; SetInner accordingly discards its argument and takes no
  // ownership.
  IPlugDescriptionDecorator* GetInner() override { return nullptr; }
  void SetInner(IPlugDescriptionDecorator*) override {}

 private:
  // Does nothing for an empty text; quietly selects SetDefaultQuietly on the inserted decorator
  // instead of SetDefault.
  void InsertDefault(IPlug& plug, const std::u16string& text, bool quietly);
  SelfContainedPin pin_;
};

}  // namespace quillon
