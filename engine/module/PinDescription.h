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

#include "engine/module/ParameterDescription.h"
#include "engine/module/PinDatatype.h"

namespace quillon {

// Pin flags.
inline constexpr std::uint32_t kPinAudioInputMark = 0x1;
inline constexpr std::uint32_t kPinIgnorePatchChange = 0x2;
inline constexpr std::uint32_t kPinAutoRename = 0x4;
inline constexpr std::uint32_t kPinAutoDuplicate = 0x8;
inline constexpr std::uint32_t kPinFilename = 0x10;
inline constexpr std::uint32_t kPinAdoptsInputDefault = 0x20;
inline constexpr std::uint32_t kPinFromPlug = 0x40;
inline constexpr std::uint32_t kPinAdderInput = 0x80;
inline constexpr std::uint32_t kPinPrivate = 0x100;
inline constexpr std::uint32_t kPinLinearInput = 0x200;
inline constexpr std::uint32_t kPinGui = 0x400;
inline constexpr std::uint32_t kPinGuiAutoEnumList = 0x800;
inline constexpr std::uint32_t kPinHiddenWithSpareOption = 0x1000;
inline constexpr std::uint32_t kPinNoAutomation = 0x2000;
inline constexpr std::uint32_t kPinListsNeedNotMatch = 0x4000;
inline constexpr std::uint32_t kPinInvertedParameter = 0x8000;
inline constexpr std::uint32_t kPinParameter = 0x10000;
inline constexpr std::uint32_t kPinParameterPrivate = 0x20000;
inline constexpr std::uint32_t kPinMinimised = 0x40000;
inline constexpr std::uint32_t kPinStructureBoundary = 0x80000;
inline constexpr std::uint32_t kPinBuiltInGui = 0x100000;
inline constexpr std::uint32_t kPinHostConnected = 0x200000;
inline constexpr std::uint32_t kPinPolyphonic = 0x400000;
inline constexpr std::uint32_t kPinPolyphonicGate = 0x800000;
inline constexpr std::uint32_t kPinAutoConfigureParameter = 0x2000000;
inline constexpr std::uint32_t kPinSdkFlag = 0x4000000;
inline constexpr std::uint32_t kPinReserved8000000 = 0x8000000;

// The flags a parameter made for a pin takes from it: the pin's bits of the same meaning (ignores
// patch change, private, host-connected, polyphonic, polyphonic gate).
inline ParameterFlags ParameterFlagsOfPin(std::uint32_t pinFlags) {
  constexpr std::uint32_t kShared = kPinIgnorePatchChange | kPinParameterPrivate | kPinHostConnected |
                                    kPinPolyphonic | kPinPolyphonicGate;
  return ParameterFlags::FromBits(static_cast<std::int32_t>(pinFlags & kShared));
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
  std::uint32_t GetFlags() const { return flags_; }
  std::int32_t GetPinIndex() const { return pinIndex_; }
  const std::u16string& NameRef() const { return name_; }
  const std::u16string& MetadataRef() const { return metadata_; }
  const std::u16string& DefaultRef() const { return default_; }
  const std::u16string& NotesRef() const { return notes_; }
  std::int32_t ParameterId() const { return parameterId_; }
  std::int32_t ParameterField() const { return parameterField_; }
  std::int32_t HostControlId() const { return hostControlId_; }
  bool IsNotLinearInput() const { return !(flags_ & kPinLinearInput); }

  void SetDefaultText(std::u16string text) { default_ = std::move(text); }
  void SetMetadata(std::u16string text) { metadata_ = std::move(text); }
  void SetNotes(std::u16string text) { notes_ = std::move(text); }
  void AddFlags(std::uint32_t flags) { flags_ |= flags; }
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
  bool Has(std::uint32_t bits) const { return (flags_ & bits) != 0; }

  std::int32_t direction_ = kDirIn;
  std::u16string notes_;
  std::u16string name_;
  std::u16string default_;
  std::u16string metadata_;
  std::uint32_t flags_ = 0;
  std::int32_t datatype_ = 0;
  void* valueBinding_ = nullptr;
  float** sampleBinding_ = nullptr;
  std::int32_t pinIndex_ = -1;
  std::int32_t parameterId_ = -1;
  std::int32_t parameterField_ = 0;
  std::int32_t hostControlId_ = -1;
};

}  // namespace quillon
