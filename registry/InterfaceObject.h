#pragma once
// One pin description of a module type: direction, datatype, name, default text, metadata (enum
// list, file extension or value range), notes, pin flags, index, parameter binding and host
// control. The registry's module type owns one per pin; every plug of every instance shares it,
// and per-plug changes (default, name, index) go into decorators above it, never into it.
// Made at library load and by the project loader (GUI thread); read-only afterwards. A persistent
// object ("InterfaceObject", schema 1) that is only ever read.

#include <cstdint>
#include <string>

#include "platform/archive/CObject.h"
#include "registry/IPlugDescriptionDecorator.h"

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

// A pin of a static registration record; texts may be null (empty).
struct StaticPinRecord {
  const char16_t* name;
  std::int32_t direction;
  std::int32_t datatype;
  const char16_t* defaultText;
  const char16_t* metadata;
  std::uint32_t flags;
  const char16_t* marker;  // "{FT_SHORT_NAME}" binds field 1, "{FT_ENUM_LIST}" field 7
};

class InterfaceObject : public IPlugDescriptionDecorator, public platform::CObject {
  QUILLON_DECLARE_DYNAMIC(InterfaceObject)

 public:
  // Built-in form, from a module class's pin list: the host control is looked up from the name
  // when the pin is host-connected.
  InterfaceObject(void* valueBinding, std::u16string name, std::int32_t direction,
                  std::int32_t datatype, std::u16string defaultText, std::u16string metadata,
                  std::uint32_t flags, std::u16string notes, float** sampleBinding = nullptr);
  // Static-record form: no bindings, no notes, host control -1.
  InterfaceObject(std::int32_t pinIndex, const StaticPinRecord& record);
  // Module-XML form: the host control is looked up from its name.
  InterfaceObject(std::int32_t pinIndex, std::uint32_t flags, std::int32_t direction,
                  std::int32_t datatype, std::u16string name, std::u16string defaultText,
                  std::u16string metadata, const std::u16string& hostControlName);

  void* GetBinding() const { return valueBinding_; }
  float** GetSampleBinding() const { return sampleBinding_; }
  std::int32_t GetDirection() const { return direction_; }
  std::int32_t GetDatatype() const { return datatype_; }
  std::uint32_t GetFlags() const { return flags_; }
  std::int32_t GetPinIndex() const { return pinIndex_; }
  const std::u16string& NameRef() const { return name_; }
  const std::u16string& MetadataRef() const { return metadata_; }
  const std::u16string& DefaultRef() const { return default_; }
  bool IsNotLinearInput() const { return !(flags_ & kPinLinearInput); }

  // Set by the registry when it numbers and scans a type's pins, and by the XML reader.
  void SetPinIndexField(std::int32_t index) { pinIndex_ = index; }
  void AddFlags(std::uint32_t flags) { flags_ |= flags; }
  void SetParameterBinding(std::int32_t id, std::int32_t field) {
    parameterId_ = id;
    parameterField_ = field;
  }
  std::int32_t ParameterId() const { return parameterId_; }
  std::int32_t ParameterField() const { return parameterField_; }
  // Forgets the module variables the description pointed into (their object is gone).
  void ClearBindings() {
    valueBinding_ = nullptr;
    sampleBinding_ = nullptr;
  }

  // Reads the archived record (load only: a storing archive raises its write-only error). From
  // file version 120260 the host control is stored by id, before by name. The audio-input rule
  // is not applied: stored flags stand as they are.
  void Serialize(platform::CArchive& ar) override;

  // The range from a metadata text of exactly four comma-separated numbers, else the defaults.
  static PinRange ParseRange(const std::u16string& metadata);

  bool UsesDefaultValue(IPlug& plug) override;
  bool HasAdoptedName(IPlug& plug) override;
  bool AcceptsAnotherLine(IPlug& plug) override;
  bool IsRemovableSpare(IPlug& plug) override;
  bool ReservedTest(IPlug&) override { return false; }
  bool NeedsValueSource(IPlug& plug) override;
  bool IgnoresPatchChange(IPlug&) override { return Has(kPinIgnorePatchChange); }
  bool IsVisible(IPlug& plug) override;
  bool IsFilename(IPlug&) override { return Has(kPinFilename); }
  bool IsSpare(IPlug& plug) override { return IsRemovableSpare(plug); }
  bool HasPinFlag40(IPlug&) override { return Has(kPinFromPlug); }
  bool AutoRenames(IPlug&) override { return Has(kPinAutoRename); }
  bool IsParameterPin(IPlug&) override { return Has(kPinInvertedParameter | kPinParameter); }
  bool IsHostConnected(IPlug&) override { return Has(kPinHostConnected); }
  bool IsPolyphonic(IPlug&) override { return Has(kPinPolyphonic); }
  bool HasPinFlag800000(IPlug&) override { return Has(kPinPolyphonicGate); }
  bool HasPinFlag4000000(IPlug&) override { return Has(kPinSdkFlag); }
  std::int32_t GetParameterId(IPlug&) override { return parameterId_; }
  std::int32_t GetParameterField(IPlug&) override { return parameterField_; }
  std::int32_t GetHostControlId(IPlug&) override { return hostControlId_; }
  bool IsGuiPin(IPlug&) override { return Has(kPinGui); }
  bool IsBuiltInGuiPin(IPlug&) override { return Has(kPinBuiltInGui); }
  bool HasPinFlags8400(IPlug&) override {
    return (flags_ & (kPinInvertedParameter | kPinGui)) == (kPinInvertedParameter | kPinGui);
  }
  bool IsMinimised(IPlug&) override { return Has(kPinMinimised); }
  bool AutoConfiguresParameter(IPlug&) override { return Has(kPinAutoConfigureParameter); }
  bool IsIoPlug(IPlug&) override { return false; }
  bool IsIdleIoPlug(IPlug&) override { return false; }
  bool AdoptsInputDefault(IPlug&) override { return Has(kPinAdoptsInputDefault); }
  bool HasPinFlag8000000(IPlug&) override { return Has(kPinReserved8000000); }
  bool AutoDuplicates(IPlug&) override { return Has(kPinAutoDuplicate); }
  bool RequiresMatchingList(IPlug&) override { return !Has(kPinListsNeedNotMatch); }
  bool IsPrivate(IPlug&) override { return Has(kPinPrivate); }
  bool HasAutoEnumList(IPlug& plug) override;
  bool ReservedTest2(IPlug&) override { return false; }
  bool ReservedTest3(IPlug&) override { return false; }
  std::u16string GetValueText(IPlug& plug) override;
  std::u16string GetName(IPlug&) override { return name_; }
  std::int32_t GetDatatype(IPlug&) override { return datatype_; }
  std::u16string GetNotes(IPlug&) override { return notes_; }
  std::u16string GetFileExtension(IPlug& plug) override;
  std::u16string GetDefault(IPlug&) override { return default_; }
  std::u16string GetMetadata(IPlug&) override { return metadata_; }
  std::int32_t GetDirection(IPlug&) override { return direction_; }
  UPlug* GetDspPlug(IPlug& plug) override;
  std::u16string GetDescriptionText(IPlug&) override { return notes_; }
  PinRange GetRange(IPlug&) override { return ParseRange(metadata_); }
  std::u16string GetUnitText(IPlug& plug) override;
  void SetDefault(IPlug& plug, const std::u16string& text) override;
  void SetDefaultQuietly(IPlug& plug, const std::u16string& text) override;
  void SetName(IPlug& plug, const std::u16string& text) override;
  void ReservedHook(IPlug&, std::int32_t) override {}
  void ReservedHook2(IPlug&, std::int32_t) override {}
  void OnLineAdded(IPlug&, ILine*) override {}
  void OnPlugRemoving(IPlug&) override {}
  void DetachGuiControl(IPlug&) override {}
  void Release(IPlug&) override {}
  void OnConnectParameter(IPlug&, bool) override {}
  void ReservedHook3(IPlug&, std::int32_t) override {}
  void ReservedHook4(IPlug&, std::int32_t) override {}
  void ReservedHook5(IPlug&) override {}
  void ReservedHook6(IPlug&, std::int32_t, std::int32_t) override {}
  void ConnectGuiLinks(IPlug&) override {}
  std::int32_t GetPinIndex(IPlug&) override { return pinIndex_; }
  void SetPinIndex(IPlug& plug, std::int32_t index) override;
  void* GetGuiVariable(IPlug&) override { return nullptr; }
  void* GetGuiControl(IPlug&) override { return nullptr; }
  platform::CObject* AsObject() override { return this; }
  IPlugDescriptionDecorator* GetInner() override { return nullptr; }
  void SetInner(IPlugDescriptionDecorator*) override {}

 private:
  // The archive's factory: all texts empty, pin index -1.
  InterfaceObject() = default;

  bool Has(std::uint32_t bits) const { return (flags_ & bits) != 0; }
  void ApplyAudioInputRule();
  void InsertDefaultDecorator(IPlug& plug, const std::u16string& text, bool quietly);

  float** sampleBinding_ = nullptr;
  std::int32_t direction_ = 0;
  std::u16string notes_;
  std::u16string name_;
  std::u16string default_;
  std::u16string metadata_;
  std::uint32_t flags_ = 0;
  std::int32_t datatype_ = 0;
  void* valueBinding_ = nullptr;
  std::int32_t pinIndex_ = -1;
  std::int32_t parameterId_ = -1;
  std::int32_t parameterField_ = 0;
  std::int32_t hostControlId_ = -1;
};

}  // namespace quillon
