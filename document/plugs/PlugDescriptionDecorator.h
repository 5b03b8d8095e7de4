#pragma once
// The base of every per-plug layer of a pin description chain (the four decorators and the plug
// itself): it forwards every description operation to the description below it (its inner).
// A decorator owns what lies below it unless that is a module type's shared description
// (InterfaceObject), which it never deletes or adopts: deleting a decorator deletes the owned
// part of the chain below it, and touches nothing else.
//
// Persistent as "PlugDescriptionDecorator", schema 1: the inner description as an object
// reference; a record whose inner is missing or is no description is refused. GUI thread only.

#include <cstdint>
#include <string>

#include "platform/archive/CObject.h"
#include "registry/IPlugDescriptionDecorator.h"

namespace quillon {

// The chain ranks (lowest outermost).
inline constexpr std::int32_t kRankNamable = 20;
inline constexpr std::int32_t kRankSdk2 = 30;
inline constexpr std::int32_t kRankDefault = 40;
inline constexpr std::int32_t kRankAutoduplicate = 50;
inline constexpr std::int32_t kRankBottom = 100;

// True for a module type's shared description, which no plug owns.
bool IsSharedDescription(IPlugDescriptionDecorator* description);

class PlugDescriptionDecorator : public IPlugDescriptionDecorator, public platform::CObject {
  QUILLON_DECLARE_DYNAMIC(PlugDescriptionDecorator)

 public:
  PlugDescriptionDecorator() = default;
  ~PlugDescriptionDecorator() override;
  // Reads the inner reference; the decorator adopts an owned inner.
  void Serialize(platform::CArchive& ar) override;

#define QUILLON_FORWARD_(Ret, Name) \
  Ret Name(IPlug& plug) override { return inner_->Name(plug); }
  QUILLON_FORWARD_(bool, UsesDefaultValue)
  QUILLON_FORWARD_(bool, HasAdoptedName)
  QUILLON_FORWARD_(bool, AcceptsAnotherLine)
  QUILLON_FORWARD_(bool, IsRemovableSpare)
  QUILLON_FORWARD_(bool, ReservedTest)
  QUILLON_FORWARD_(bool, NeedsValueSource)
  QUILLON_FORWARD_(bool, IgnoresPatchChange)
  QUILLON_FORWARD_(bool, IsVisible)
  QUILLON_FORWARD_(bool, IsFilename)
  QUILLON_FORWARD_(bool, IsSpare)
  QUILLON_FORWARD_(bool, HasPinFlag40)
  QUILLON_FORWARD_(bool, AutoRenames)
  QUILLON_FORWARD_(bool, IsParameterPin)
  QUILLON_FORWARD_(bool, IsHostConnected)
  QUILLON_FORWARD_(bool, IsPolyphonic)
  QUILLON_FORWARD_(bool, HasPinFlag800000)
  QUILLON_FORWARD_(bool, HasPinFlag4000000)
  QUILLON_FORWARD_(std::int32_t, GetParameterId)
  QUILLON_FORWARD_(std::int32_t, GetParameterField)
  QUILLON_FORWARD_(std::int32_t, GetHostControlId)
  QUILLON_FORWARD_(bool, IsGuiPin)
  QUILLON_FORWARD_(bool, IsBuiltInGuiPin)
  QUILLON_FORWARD_(bool, HasPinFlags8400)
  QUILLON_FORWARD_(bool, IsMinimised)
  QUILLON_FORWARD_(bool, AutoConfiguresParameter)
  QUILLON_FORWARD_(bool, IsIoPlug)
  QUILLON_FORWARD_(bool, IsIdleIoPlug)
  QUILLON_FORWARD_(bool, AdoptsInputDefault)
  QUILLON_FORWARD_(bool, HasPinFlag8000000)
  QUILLON_FORWARD_(bool, AutoDuplicates)
  QUILLON_FORWARD_(bool, RequiresMatchingList)
  QUILLON_FORWARD_(bool, IsPrivate)
  QUILLON_FORWARD_(bool, HasAutoEnumList)
  QUILLON_FORWARD_(bool, ReservedTest2)
  QUILLON_FORWARD_(bool, ReservedTest3)
  QUILLON_FORWARD_(std::u16string, GetValueText)
  QUILLON_FORWARD_(std::u16string, GetName)
  QUILLON_FORWARD_(std::int32_t, GetDatatype)
  QUILLON_FORWARD_(std::u16string, GetNotes)
  QUILLON_FORWARD_(std::u16string, GetFileExtension)
  QUILLON_FORWARD_(std::u16string, GetDefault)
  QUILLON_FORWARD_(std::u16string, GetMetadata)
  QUILLON_FORWARD_(std::int32_t, GetDirection)
  QUILLON_FORWARD_(UPlug*, GetDspPlug)
  QUILLON_FORWARD_(std::u16string, GetDescriptionText)
  QUILLON_FORWARD_(PinRange, GetRange)
  QUILLON_FORWARD_(std::u16string, GetUnitText)
  QUILLON_FORWARD_(std::int32_t, GetPinIndex)
  QUILLON_FORWARD_(void*, GetGuiVariable)
  QUILLON_FORWARD_(void*, GetGuiControl)
  QUILLON_FORWARD_(void, OnPlugRemoving)
  QUILLON_FORWARD_(void, DetachGuiControl)
  QUILLON_FORWARD_(void, ReservedHook5)
  QUILLON_FORWARD_(void, ConnectGuiLinks)
#undef QUILLON_FORWARD_
  void SetDefault(IPlug& plug, const std::u16string& text) override {
    inner_->SetDefault(plug, text);
  }
  void SetDefaultQuietly(IPlug& plug, const std::u16string& text) override {
    inner_->SetDefaultQuietly(plug, text);
  }
  void SetName(IPlug& plug, const std::u16string& text) override { inner_->SetName(plug, text); }
  void ReservedHook(IPlug& plug, std::int32_t v) override { inner_->ReservedHook(plug, v); }
  void ReservedHook2(IPlug& plug, std::int32_t v) override { inner_->ReservedHook2(plug, v); }
  void OnLineAdded(IPlug& plug, ILine* line) override { inner_->OnLineAdded(plug, line); }
  void OnConnectParameter(IPlug& plug, bool flag) override {
    inner_->OnConnectParameter(plug, flag);
  }
  void ReservedHook3(IPlug& plug, std::int32_t v) override { inner_->ReservedHook3(plug, v); }
  void ReservedHook4(IPlug& plug, std::int32_t v) override { inner_->ReservedHook4(plug, v); }
  void ReservedHook6(IPlug& plug, std::int32_t a, std::int32_t b) override {
    inner_->ReservedHook6(plug, a, b);
  }
  void SetPinIndex(IPlug& plug, std::int32_t index) override { inner_->SetPinIndex(plug, index); }

  // Deletes this decorator and the owned chain below it.
  void Release(IPlug&) override { delete this; }
  platform::CObject* AsObject() override { return this; }
  std::int32_t GetRank() override { return kRankBottom; }
  IPlugDescriptionDecorator* GetInner() override { return inner_; }
  void SetInner(IPlugDescriptionDecorator* inner) override;

  // Forgets the inner without deleting it (it was handed on).
  void DropInner() {
    inner_ = nullptr;
    innerOwned_ = false;
  }

 private:
  IPlugDescriptionDecorator* inner_ = nullptr;
  bool innerOwned_ = false;
};

// The inner of a decorator or plug record: an object reference that must be a description, else
// the archive's bad-class exception.
IPlugDescriptionDecorator* ReadDescriptionReference(platform::CArchive& ar);

}  // namespace quillon
