#pragma once
// One pin description of a module type (PinDescription) as the registry keeps and archives it,
// with the rules the document asks of a pin. The registry's module type owns one per pin; every
// plug of every instance shares it, and per-plug changes (default, name, index) go into decorators
// above it, never into it.
// Made at library load and by the project loader (GUI thread); read-only afterwards. A persistent
// object ("InterfaceObject", schema 1) that is only ever read.

#include <cstdint>
#include <string>

#include "engine/module/PinDescription.h"
#include "platform/archive/CObject.h"
#include "registry/IPlugDescriptionDecorator.h"

namespace quillon {

// A pin of a static registration record; texts may be null (empty).
struct StaticPinRecord {
  const char16_t* name;
  std::int32_t direction;
  std::int32_t datatype;
  const char16_t* defaultText;
  const char16_t* metadata;
  PinFlags flags;
  const char16_t* marker;  // "{FT_SHORT_NAME}" binds field 1, "{FT_ENUM_LIST}" field 7
};

class InterfaceObject : public PinDescription,
                        public IPlugDescriptionDecorator,
                        public platform::CObject {
  QUILLON_DECLARE_DYNAMIC(InterfaceObject)

 public:
  // Built-in form, from a module class's pin list (PinList.h): the host control is looked up
  // from the name when the pin is host-connected.
  explicit InterfaceObject(const PinDescription& pin);
  // Static-record form: no bindings, no notes, host control -1.
  InterfaceObject(std::int32_t pinIndex, const StaticPinRecord& record);
  // Module-XML form: the host control is looked up from its name.
  InterfaceObject(std::int32_t pinIndex, PinFlags flags, std::int32_t direction,
                  std::int32_t datatype, std::u16string name, std::u16string defaultText,
                  std::u16string metadata, const std::u16string& hostControlName);

  using PinDescription::GetDatatype;
  using PinDescription::GetDirection;
  using PinDescription::GetPinIndex;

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
  bool IgnoresPatchChange(IPlug&) override { return Has(PinFlag::ignorePatchChange); }
  bool IsVisible(IPlug& plug) override;
  bool IsFilename(IPlug&) override { return Has(PinFlag::filename); }
  bool IsSpare(IPlug& plug) override { return IsRemovableSpare(plug); }
  bool HasPinFlag40(IPlug&) override { return Has(PinFlag::fromPlug); }
  bool AutoRenames(IPlug&) override { return Has(PinFlag::autoRename); }
  bool IsParameterPin(IPlug&) override {
    return Has(PinFlag::invertedParameter | PinFlag::parameter);
  }
  bool IsHostConnected(IPlug&) override { return Has(PinFlag::hostConnected); }
  bool IsPolyphonic(IPlug&) override { return Has(PinFlag::polyphonic); }
  bool HasPinFlag800000(IPlug&) override { return Has(PinFlag::polyphonicGate); }
  bool HasPinFlag4000000(IPlug&) override { return Has(PinFlag::sdkFlag); }
  std::int32_t GetParameterId(IPlug&) override { return parameterId_; }
  std::int32_t GetParameterField(IPlug&) override { return parameterField_; }
  std::int32_t GetHostControlId(IPlug&) override { return hostControlId_; }
  bool IsGuiPin(IPlug&) override { return Has(PinFlag::gui); }
  bool IsBuiltInGuiPin(IPlug&) override { return Has(PinFlag::builtInGui); }
  bool HasPinFlags8400(IPlug&) override {
    return flags_.HasAll(PinFlag::invertedParameter | PinFlag::gui);
  }
  bool IsMinimised(IPlug&) override { return Has(PinFlag::minimised); }
  bool AutoConfiguresParameter(IPlug&) override { return Has(PinFlag::autoConfigureParameter); }
  bool IsIoPlug(IPlug&) override { return false; }
  bool IsIdleIoPlug(IPlug&) override { return false; }
  bool AdoptsInputDefault(IPlug&) override { return Has(PinFlag::adoptsInputDefault); }
  bool HasPinFlag8000000(IPlug&) override { return Has(PinFlag::reserved8000000); }
  bool AutoDuplicates(IPlug&) override { return Has(PinFlag::autoDuplicate); }
  bool RequiresMatchingList(IPlug&) override { return !Has(PinFlag::listsNeedNotMatch); }
  bool IsPrivate(IPlug&) override { return Has(PinFlag::isPrivate); }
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

  void ApplyAudioInputRule();
  enum class Notice { sent, quiet };
  void InsertDefaultDecorator(IPlug& plug, const std::u16string& text, Notice notice);
};

}  // namespace quillon
