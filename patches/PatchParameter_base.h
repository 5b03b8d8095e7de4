#pragma once
// The editor-side half of one automatable parameter: a value per voice (128 when polyphonic, else
// one) and per patch (one when single-patch, else 128), a name, flags, a MIDI-controller
// assignment and the link to its DSP-side twin, reached only by handle through the GUI-to-DSP
// queue. Everything a GUI object, the host list or the patch memory reads or writes goes through
// numbered fields (patch_field, document/patchlink/PatchFields.h).
//
// A change of field 0 goes to the DSP twin as "ppc" (only while an engine exists and unless it
// came from the twin), then to the patch manager's GUI clients and the plug-in object. Values
// coming back from the twin ("ppc", "lern", "ppca") are stored without an echo. Voice 0's value
// in each patch keeps the number of the change that made it (ChangeStamp.h): a change made here
// takes the plug-in's next number, one from the host or the twin brings its own, and a value
// whose number is older than the one held is dropped.
//
// Voice and patch numbers from callers are checked: an out-of-range one stores and reads nothing.
// Patch -1 means the current patch (0 when single-patch, else the manager's program).
//
// GUI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/docob/ui_msg_target.h"
#include "document/patchlink/IPatchManager.h"
#include "document/patchlink/PatchFields.h"
#include "engine/patch/ChangeStamp.h"
#include "engine/patch/PatchStorage.h"
#include "engine/patch/PersistanceRegister.h"
#include "patches/IGuiHost.h"

namespace quillon {

namespace platform {
class CArchive;
}
class CDocOb;
class CPatchManager;
class IPlug;
class dsp_patch_parameter_base;
class my_output_stream;
struct ParameterDescription;

class PatchParameter_base : public ui_msg_target,
                            public IPatchParameter,
                            public IGuiHostParameter,
                            public PersistentObject {
 public:
  static constexpr std::int32_t kVoices = 128;
  static constexpr std::int32_t kPatches = 128;
  // The MIDI-learn menu of field 3.
  static constexpr char16_t kLearnMenu[] = u"Learn=1, UnLearn, Edit...";

  PatchParameter_base();
  // Flags, automation, id and name from the description; the owner is the module.
  PatchParameter_base(const ParameterDescription& description, CDocOb* owner);
  ~PatchParameter_base() override;
  PatchParameter_base(const PatchParameter_base&) = delete;
  PatchParameter_base& operator=(const PatchParameter_base&) = delete;

  // ---- IPatchParameter ----
  std::int32_t GetHandle() const override { return UniqueSnowflake::GetHandle(); }
  // Field 0 of voice 0 in the current patch.
  std::int32_t GetIntValue() override { return GetIntField(patch_field::kValue, 0, -1); }
  // Field 7 of voice 0 in the current patch.
  void SetEnumList(const std::u16string& list) override;
  std::u16string GetValueText() override { return ValueText(); }
  bool SetValueText(const std::u16string& text) override;
  IGuiHostParameter* GuiParameter() override { return this; }

  // ---- Per class ----
  virtual bool HasDspTwin() const { return true; }
  // The code of the parameter's block in the patch memory (0, 1, 4, 6, 8, 10; -1 none).
  virtual std::int32_t Datatype() const = 0;
  // Persistence id of the DSP twin's class.
  virtual std::int32_t DspClassId() const = 0;
  virtual bool IsVariableSize() const = 0;
  // Bytes of a fixed-size value; 0 for text and blob.
  virtual std::int32_t ValueSize() const = 0;

  // ---- Fields ----
  void SetField(std::int32_t field, const void* data, std::int32_t size, std::int32_t voice,
                std::int32_t patch) override;
  FieldBytes GetField(std::int32_t field, std::int32_t voice, std::int32_t patch) override;
  // -1 for a field without a fixed size that the parameter does not hold.
  virtual std::int32_t GetFieldSize(std::int32_t field, std::int32_t voice, std::int32_t patch);
  // Datatype of a field; -1 where the class has none to give.
  std::int32_t GetFieldDatatype(std::int32_t field) const override;
  // Reads the field and hands it to the patch manager's OnParameterChanged.
  void NotifyFieldChanged(std::int32_t field, std::int32_t voice);

  // ---- Values ----
  virtual void SetNormalized(float) {}
  // The value of one patch from a normalised one (of the current patch only, unless the class
  // says otherwise). Without `toDsp` it is stored and announced, not sent to the twin: the twin
  // gets it by another road (the host's parameter ring), which it cannot then overtake.
  // With a number, the change is the one that number gives (the host's call).
  void SetNormalizedIn(std::int32_t patch, float value, bool toDsp, ChangeStamp stamp = kNoStamp) {
    WithStamp(stamp, [&] {
      if (toDsp)
        SetNormalizedInPatch(patch, value);
      else
        WhileApplyingDspValues([&] { SetNormalizedInPatch(patch, value); });
    });
  }
  // The number of voice 0's value in `patch` (-1: the current one).
  ChangeStamp StampOf(std::int32_t patch) const;
  // The patch that holds the value in `program` (-1: the current program).
  std::int32_t PatchOf(std::int32_t program) const {
    return program == -1 || IsSinglePatch() ? CurrentPatch() : program;
  }
  virtual float GetNormalized(std::int32_t /*patch*/, std::int32_t /*voice*/) { return 0.0f; }
  virtual std::u16string ValueText() { return {}; }
  virtual std::string ValueString(std::int32_t /*voice*/, std::int32_t /*patch*/,
                                  std::int32_t /*precision*/) {
    return {};
  }
  virtual void SetDefaultFromText(const std::u16string&) {}
  virtual void OnProgramChange(std::int32_t program);
  // Voice 0's current value into patches first..last, each through SetField.
  virtual void CopyCurrentToPatches(std::int32_t first, std::int32_t last);
  // Voice 0's current value (variable size: int32 size first).
  void WriteValues(my_output_stream& out);
  // A values block from the DSP twin: {voice, patch, [size], bytes} until voice -1.
  virtual void ReadValues(my_input_stream& in);

  // ---- Persistence ----
  // Project record: written in full, read with the file-version gates.
  virtual void Serialize(platform::CArchive& ar);
  // The parameter's block of the patch memory (see PatchValuesBlock.h). Writing stores voice 0 of
  // the program (-1: all); reading stores what the block carries, and with `notify` sends it to
  // the DSP twin and announces fields 0, 15, 11 and 12.
  virtual void SerializePatchValues(platform::CArchive& ar, std::int32_t program,
                                    std::int32_t version, bool notify);
  // Patch-memory loading: one value for voice 0 of a patch (ignored outside the storage); with
  // `notify` it also goes to the DSP twin as a loaded value.
  void LoadValue(std::int32_t patch, const void* data, std::int32_t size, bool notify);
  // After a load of patches first..last: fields 0, 15, 11 and 12 are announced unless the
  // current program lies outside the loaded range.
  void AnnounceLoaded(std::int32_t first, std::int32_t last);
  void LoadAutomation(std::int32_t code, const std::u16string& sysex, bool notify);
  // Everything patch memory holds (voice 0 of every patch, the automation code and SysEx text)
  // to the DSP twin, as loaded values.
  void SendLoadedValuesToDsp();

  // ---- DSP twin ----
  virtual void AttachDspTwin(dsp_patch_parameter_base& twin);
  virtual void SendMetadataToDsp() {}
  virtual void WriteMetadata(my_output_stream&) {}

  // ---- Messages from the DSP twin ----
  void OnQueMessage(std::int32_t id, my_input_stream& stream) override;

  // ---- Storage ----
  // One storage per voice; patches -1 gives 1 when single-patch, else 128. With `initialise`
  // every value becomes the default (field 13).
  void AllocateStorage(bool initialise, std::int32_t patches);
  void SetIgnoreProgramChange(bool ignore);
  bool IsSinglePatch() const;
  std::int32_t CurrentPatch() const;
  std::int32_t PatchCount() const;
  std::int32_t VoiceCount() const { return static_cast<std::int32_t>(storage_.size()); }
  bool HasValue(std::int32_t voice, std::int32_t patch) const;
  // Stored bytes of (voice, patch); null and 0 when out of range (or an empty text or blob).
  const std::uint8_t* ValueData(std::int32_t voice, std::int32_t patch, std::int32_t& size) const;
  // Enum, bool and int fields widened to int (a byte as unsigned); 0 for other datatypes.
  std::int32_t GetIntField(std::int32_t field, std::int32_t voice, std::int32_t patch);

  // ---- Plain fields ----
  bool IsOrdinaryOrPersistent() const { return hostControl_ == -1 || persistent_; }
  bool IsHostAutomatable() const { return true; }
  bool IsHostVisible() const { return IsHostAutomatable() && !private_; }
  bool IsPrivate() const { return private_; }
  bool IsPersistent() const { return persistent_; }
  bool IsPolyphonic() const override { return polyphonic_; }
  bool IsPolyphonicGate() const { return polyphonicGate_; }
  bool IgnoresProgramChange() const { return ignoreProgramChange_; }
  std::int32_t Automation() const { return automation_; }
  const std::u16string& AutomationSysex() const { return sysex_; }
  const std::u16string& Name() const { return name_; }
  std::int32_t HostControl() const { return hostControl_; }
  const std::u16string& HostControlName() const { return hostControlName_; }
  std::int32_t HostParameterIndex() const { return hostParameterIndex_; }
  // The plug-in's host index, stored without telling anyone (the plug-in object sets it).
  void SetHostParameterIndex(std::int32_t index) { hostParameterIndex_ = index; }
  std::int32_t ParameterId() const { return parameterId_; }
  std::int32_t StoredHandle() const { return storedHandle_; }
  std::uint8_t StoredHandleKind() const { return storedHandleKind_; }
  std::uint8_t NoAutomation() const { return noAutomation_; }
  CDocOb* Owner() const { return owner_; }
  IPlug* Plug() const { return plug_; }
  CPatchManager* Manager() const { return manager_; }

  void SetManager(CPatchManager* manager) { manager_ = manager; }
  void SetOwner(CDocOb* owner) { owner_ = owner; }
  void SetName(const std::u16string& name) { name_ = name; }
  void SetPrivate(bool on) { private_ = on; }
  void SetPersistent(bool on) { persistent_ = on; }
  void SetPolyphonic(bool on) { polyphonic_ = on; }
  void SetPolyphonicGate(bool on) { polyphonicGate_ = on; }
  void SetSendImmediately(bool on) { sendImmediately_ = on; }
  void SetAutomationCode(std::int32_t code) { automation_ = code; }
  void SetHostControl(std::int32_t id, const std::u16string& name);
  void SetStoredHandle(std::int32_t handle, std::uint8_t kind);

 protected:
  // The default value's raw bytes (field 13).
  virtual std::vector<std::uint8_t> DefaultBytes() const = 0;
  virtual void SetNormalizedInPatch(std::int32_t patch, float value) {
    if (patch == CurrentPatch()) SetNormalized(value);
  }
  virtual void CopyMetadataToDsp(dsp_patch_parameter_base&) {}
  // Stores one value; true when it changed. Out-of-range voice or patch stores nothing.
  bool StoreValue(std::int32_t voice, std::int32_t patch, const void* data, std::int32_t size);
  // "ppc" for (patch, voice) with the no-automation flag.
  void SendValueToDsp(std::int32_t patch, std::int32_t voice, std::uint8_t flag);
  void SendIntToDsp(std::int32_t id, std::int32_t value);
  void SendTextToDsp(std::int32_t id, const std::u16string& text);
  void SendRangeToDsp(float minimum, float maximum);
  // The patch manager's OnParameterChanged with the caller's bytes, when patch is current.
  void ReportChange(std::int32_t field, std::int32_t voice, std::int32_t patch, const void* data,
                    std::int32_t size);
  bool ApplyingDspValues() const { return applyingDspValues_; }
  // Runs `apply` with the changes of voice 0 it makes numbered `stamp` (none: each its own).
  template <typename Apply>
  void WithStamp(ChangeStamp stamp, Apply&& apply) {
    const ChangeStamp was = incoming_;
    incoming_ = stamp;
    apply();
    incoming_ = was;
  }
  // Runs `apply` with the applying-DSP-values flag set.
  template <typename Apply>
  void WhileApplyingDspValues(Apply&& apply) {
    const bool was = applyingDspValues_;
    applyingDspValues_ = true;
    apply();
    applyingDspValues_ = was;
  }

 private:
  PatchStorageBase* storage(std::int32_t voice) const;
  std::int32_t resolvePatch(std::int32_t patch) const;
  void selectMenuEntry(std::int32_t entry);
  void setAutomationField(std::int32_t code);
  // The number of a change of voice 0 made now: the caller's, or the plug-in's next.
  ChangeStamp changeStamp();
  // Voice 0 of `patch` takes `stamp` unless it holds a newer one; false then. Sets `newer` when
  // the number moved on.
  bool takeStamp(std::int32_t voice, std::int32_t patch, ChangeStamp stamp, bool& newer);

  std::int32_t storedHandle_ = -1;
  std::uint8_t storedHandleKind_ = 0;
  bool private_ = false;
  std::int32_t hostControl_ = -1;
  std::int32_t automation_ = -1;
  std::u16string name_;
  std::uint8_t noAutomation_ = 0;
  CPatchManager* manager_ = nullptr;
  std::u16string sysex_;
  bool grab_ = false;
  bool applyingDspValues_ = false;
  bool ignoreProgramChange_ = true;
  IPlug* plug_ = nullptr;
  std::u16string hostControlName_;
  std::vector<std::unique_ptr<PatchStorageBase>> storage_;
  bool persistent_ = true;
  CDocOb* owner_ = nullptr;
  std::int32_t parameterId_ = -1;
  bool polyphonic_ = false;
  bool polyphonicGate_ = false;
  std::int32_t hostParameterIndex_ = -1;
  bool sendImmediately_ = false;
  std::array<ChangeStamp, kPatches> stamps_{};  // voice 0's, per patch
  ChangeStamp incoming_ = kNoStamp;             // WithStamp's
  bool stampedValues_ = false;                  // the values block being read carries numbers
};

}  // namespace quillon
