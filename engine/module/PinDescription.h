#pragma once
// One pin as a module class declares it and as the module type keeps it: name, direction,
// datatype, default text, metadata (enum list, file extension or value range), notes, pin flags,
// the module variables it is bound to, pin index and its binding to a patch parameter or host
// control. A plain value: module classes list their pins as these (PinList.h); the registry's
// archived pin record extends it. Built while a module type or graph is built (GUI thread); read
// only afterwards.

#include <cstdint>
#include <string>
#include <utility>

#include "engine/module/FlagSet.h"
#include "engine/module/ParameterDescription.h"
#include "engine/module/PinDatatype.h"

namespace quillon {

// Pin flags (the flags word of a pin description).
enum class PinFlag : std::uint32_t {
  audioInputMark = 0x1,
  ignorePatchChange = 0x2,
  autoRename = 0x4,
  autoDuplicate = 0x8,
  filename = 0x10,
  adoptsInputDefault = 0x20,
  fromPlug = 0x40,
  adderInput = 0x80,
  isPrivate = 0x100,
  linearInput = 0x200,
  gui = 0x400,
  guiAutoEnumList = 0x800,
  hiddenWithSpareOption = 0x1000,
  noAutomation = 0x2000,
  listsNeedNotMatch = 0x4000,
  invertedParameter = 0x8000,
  parameter = 0x10000,
  parameterPrivate = 0x20000,
  minimised = 0x40000,
  structureBoundary = 0x80000,
  builtInGui = 0x100000,
  hostConnected = 0x200000,
  polyphonic = 0x400000,
  polyphonicGate = 0x800000,
  autoConfigureParameter = 0x2000000,
  sdkFlag = 0x4000000,
  reserved8000000 = 0x8000000,
};
template <>
inline constexpr bool kIsFlagSet<PinFlag> = true;
using PinFlags = FlagSet<PinFlag>;

// The flags a parameter made for a pin takes from it: the pin's bits of the same meaning (ignores
// patch change, private, host-connected, polyphonic, polyphonic gate).
inline ParameterFlags ParameterFlagsOfPin(PinFlags pinFlags) {
  constexpr PinFlags kShared = PinFlag::ignorePatchChange | PinFlag::parameterPrivate |
                               PinFlag::hostConnected | PinFlag::polyphonic |
                               PinFlag::polyphonicGate;
  return ParameterFlags::FromBits(static_cast<std::int32_t>((pinFlags & kShared).Bits()));
}

class PinDescription {
 public:
  PinDescription() = default;
  PinDescription(std::u16string name, std::int32_t direction, std::int32_t datatype,
                 void* valueBinding = nullptr, float** sampleBinding = nullptr)
      : direction_(direction),
        name_(std::move(name)),
        datatype_(datatype),
        valueBinding_(valueBinding),
        sampleBinding_(sampleBinding) {}

  void* GetBinding() const { return valueBinding_; }
  float** GetSampleBinding() const { return sampleBinding_; }
  std::int32_t GetDirection() const { return direction_; }
  std::int32_t GetDatatype() const { return datatype_; }
  PinFlags GetFlags() const { return flags_; }
  std::int32_t GetPinIndex() const { return pinIndex_; }
  const std::u16string& NameRef() const { return name_; }
  const std::u16string& MetadataRef() const { return metadata_; }
  const std::u16string& DefaultRef() const { return default_; }
  const std::u16string& NotesRef() const { return notes_; }
  std::int32_t ParameterId() const { return parameterId_; }
  std::int32_t ParameterField() const { return parameterField_; }
  std::int32_t HostControlId() const { return hostControlId_; }
  bool IsNotLinearInput() const { return !flags_.Has(PinFlag::linearInput); }

  void SetDefaultText(std::u16string text) { default_ = std::move(text); }
  void SetMetadata(std::u16string text) { metadata_ = std::move(text); }
  void SetNotes(std::u16string text) { notes_ = std::move(text); }
  void AddFlags(PinFlags flags) { flags_ |= flags; }
  void SetPinIndexField(std::int32_t index) { pinIndex_ = index; }
  void SetParameterBinding(std::int32_t id, std::int32_t field) {
    parameterId_ = id;
    parameterField_ = field;
  }
  void SetHostControlId(std::int32_t id) { hostControlId_ = id; }
  // Forgets the module variables the description pointed into (their object is gone).
  void ClearBindings() {
    valueBinding_ = nullptr;
    sampleBinding_ = nullptr;
  }

 protected:
  bool Has(PinFlags flags) const { return flags_.Has(flags); }

  std::int32_t direction_ = kDirIn;
  std::u16string notes_;
  std::u16string name_;
  std::u16string default_;
  std::u16string metadata_;
  PinFlags flags_;
  std::int32_t datatype_ = 0;
  void* valueBinding_ = nullptr;
  float** sampleBinding_ = nullptr;
  std::int32_t pinIndex_ = -1;
  std::int32_t parameterId_ = -1;
  std::int32_t parameterField_ = 0;
  std::int32_t hostControlId_ = -1;
};

}  // namespace quillon
