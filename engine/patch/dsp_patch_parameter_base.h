#pragma once
// The DSP-side twin of a patch parameter: the values of every program (one, or 128) for every
// voice (one, or 128 for a per-voice parameter), the module pins bound to it, and the paths by
// which values change:
//   - the GUI ("ppc", "CCID", "CCSX", "meta" by handle): stored, applied, never echoed back;
//   - the host (SetNormalized), MIDI controllers (SetNormalizedAt, SetRawValueAt) and DSP
//     modules through the parameter watcher (SetValueFromDsp): stored and reported back to the
//     GUI as "ppc" values blocks, written when the DSP-to-GUI queue has room (QueClient).
// A change is applied by sending the value to the bound pins as time-stamped events, by starting
// or releasing a voice for a voice gate, and by the structure-setting host controls (a restart
// only for a setting other than the one the engine was built with). A change that leaves the
// value as it was takes its number and is reported to the GUI, but applies nothing and is not
// automated to the host.
//
// Voice 0's value of each program keeps the number of the change that made it (ChangeStamp.h): a
// value from the GUI or the host is taken only when its number is not older, a change made here
// takes the next number from the shell, and the reports to the GUI carry each value's number. A
// host parameter's change made or applied here is shown to the host at once (OnHostValueChanged).
//
// Values are addressed by voice (for a per-voice parameter the key, 0..127; else 0) and program.
// Every voice, program and byte count from a message is checked before storage is touched.
//
// Threads: set-up (CreateStorage, SetRawValue, the metadata and flag setters, ConnectPlug,
// AddWatcher) while the engine is built; everything else on the audio thread. Storing and sending
// a fixed-size value allocates nothing; text and blob values allocate when their size changes.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/module/dsp_msg_target.h"
#include "engine/patch/ChangeStamp.h"
#include "engine/patch/DirtyBits.h"
#include "engine/patch/PatchStorage.h"
#include "engine/patch/PersistanceRegister.h"
#include "engine/queue/QueClient.h"

namespace quillon {

class DspPatchManager;
class IPatchStructure;
class PinDescription;
struct ParameterDescription;
class UPlug;
class my_input_stream;
class my_output_stream;

// Automation codes: type in the top byte.
inline constexpr std::int32_t AutomationType(std::int32_t code) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(code) >> 24);
}
inline constexpr std::int32_t kAutomationTypeMask = static_cast<std::int32_t>(0xFF000000u);
inline constexpr std::int32_t kAutomationVoiceGate = 20;
inline constexpr std::int32_t kAutomationVoiceTrigger = 24;
inline constexpr std::int32_t kAutomationVirtualVoiceId = 27;
inline constexpr std::int32_t kAutomationLearn = -2;

class dsp_patch_parameter_base : public dsp_msg_target, public QueClient, public PersistentObject {
 public:
  static constexpr std::int32_t kMaxVoices = 128;
  static constexpr std::int32_t kMaxPrograms = 128;
  static constexpr std::int32_t kNoVoiceId = 2147483647;
  // Setter outputs shared by every parameter of those codes.
  static constexpr std::int32_t kSetterGateOutput = 3;
  static constexpr std::int32_t kSetterVoiceIdOutput = 2;

  dsp_patch_parameter_base();
  ~dsp_patch_parameter_base() override;

  // ---- Per value type ----
  virtual bool IsVariableSize() const = 0;
  // Stored bytes of a fixed-size value (4 or 1); 0 for text and blob.
  virtual std::int32_t ValueSize() const = 0;
  virtual std::int32_t TypeCode() const = 0;
  // UTF-8 text forms (XML values and presets); false when nothing changed or out of range.
  virtual bool SetValueFromText(std::string_view text, std::int32_t voice,
                                std::int32_t program) = 0;
  virtual std::string GetValueText(std::int32_t program, std::int32_t voice) const = 0;
  // "meta": minimum and maximum (ranged), one wide text (enum list, extension), or nothing.
  virtual void ReadMetadata(my_input_stream& in) = 0;
  // Into every program of every voice (a blob has no wide text form and stays empty).
  virtual void SetDefaultText(std::u16string_view text) = 0;
  // One value from wide text; true when it changed.
  virtual bool SetWideText(std::int32_t voice, std::int32_t program, std::u16string_view text) = 0;
  virtual void SetMinimum(double) {}
  virtual void SetMaximum(double) {}
  // The enum list, or the file extension of a file-name parameter.
  virtual void SetEnumList(const std::u16string&) {}
  // The normalised value (0..1) of the voice's current value; 0 for text and blob.
  float GetNormalized(std::int32_t voice) const;

  // ---- Set-up (engine build) ----
  void SetManager(DspPatchManager* manager) { manager_ = manager; }
  DspPatchManager* Manager() const { return manager_; }
  // Registers with the audio master under the editor twin's handle.
  void RegisterHandle(std::int32_t handle);
  // One storage per voice with `programs` slots (1 or up to 128 each, clamped); the voice id
  // table is reset.
  void CreateStorage(std::int32_t programs, std::int32_t voices);
  // A raw copy from the twin; false when out of range or the bytes do not fit the type.
  bool SetRawValue(std::int32_t voice, std::int32_t program, const void* data, std::int32_t size);
  // For a pin without an editor twin: local only, per-voice flags from the pin, 1 or 128
  // programs, 128 voices when per-voice, the pin's default (Voice/VirtualVoiceId: voice i holds
  // i). The automation code must be set first.
  void SetupFromDescription(const ParameterDescription& parameter, const PinDescription& pin);
  void SetPolyphonic(bool on) { isPolyphonic_ = on; }
  void SetPolyphonicGate(bool on) { isPolyphonicGate_ = on; }
  void SetSendImmediately(bool on) { sendImmediately_ = on; }
  void SetHostControl(std::int32_t id) { hostControl_ = id; }
  void SetHostParameterIndex(std::int32_t index) { hostParameterIndex_ = index; }
  void SetSysexText(const std::u16string& text) { sysex_ = text; }
  // Voice 0's number in `program` (set-up: a new engine carries the document's numbers).
  void SetStamp(std::int32_t program, ChangeStamp stamp);
  ChangeStamp Stamp(std::int32_t program) const;
  // Set-up, values stored: the current value is the structure setting the engine is built with.
  void KeepEngineSetting();
  // Stores the code and lets the manager re-index its controller map.
  void SetAutomation(std::int32_t code);

  // Binds a module pin: an output reports to the parameter through the watcher, an input is
  // driven from a parameter setter output.
  void ConnectPlug(UPlug* pin);
  // For pins bound by host control or handle: an input reports through the watcher, any other
  // pin is one the parameter sends through.
  void AddWatcher(UPlug* pin);

  // ---- Changes (audio thread) ----
  void OnMessage(std::int32_t id, my_input_stream& stream) override;
  // Host automation: voice 0 of the current program; a change is applied and reported back.
  void SetNormalized(float normalised) { SetNormalizedIn(CurrentProgram(), normalised); }
  // The same for voice 0 of `program`, applied only when that is the current one; ignored when
  // the value held is newer than `stamp`.
  void SetNormalizedIn(std::int32_t program, float normalised, ChangeStamp stamp = kNoStamp);
  // MIDI controller value for a voice at a time.
  void SetNormalizedAt(std::int64_t time, std::int32_t voice, float normalised);
  void SetRawValueAt(std::int64_t time, std::int32_t voice, const void* data, std::int32_t size);
  // A DSP module's value (its pin's value holder); stored and reported, not sent to the pins.
  void SetValueFromDsp(std::int32_t voice, const void* holder);
  // Voice 0 of program 0 from a number (converted to the value type) or a wide text; applied
  // when it changed.
  void SetFromHost(double value);
  void SetTextValue(const std::u16string& text);
  void OnProgramChange(std::int32_t oldProgram, std::int32_t newProgram);
  // Applies the current value of a voice: pins, MIDI automator output, structure settings.
  void OnValueChanged(std::int32_t noAutomation, std::int32_t voice, bool noRestart);
  // Voice/Trigger: stores the count as the voice's value in the current program.
  void StoreTriggerCount(std::int32_t voice, std::int32_t count);
  // Sends the current value: not per-voice, to every pin; per-voice, the value of `key` to the
  // modules of `voiceIndex` (nothing for IPatchStructure::kNoVoice).
  void SendToPins(std::int64_t time, std::int32_t key = 0, std::int32_t voiceIndex = -1);

  // ---- Values ----
  std::int32_t CurrentProgram() const;
  std::int32_t VoiceCount() const { return static_cast<std::int32_t>(storages_.size()); }
  std::int32_t PatchCount() const;
  // Bytes of a voice's value in the current program; false (nothing) when out of range.
  bool GetValueBytes(std::int32_t voice, const std::uint8_t*& data, std::int32_t& size) const;
  // Stream form of the value (variable size: int32 count first). False when out of range.
  bool ReadValue(my_input_stream& in, std::int32_t voice, std::int32_t program);
  bool WriteValue(my_output_stream& out, std::int32_t voice, std::int32_t program) const;
  bool IsDirty(std::int32_t voice, std::int32_t program) const;

  std::int32_t HostParameterIndex() const { return hostParameterIndex_; }
  std::int32_t Automation() const { return automation_; }
  const std::u16string& SysexText() const { return sysex_; }
  bool IsPolyphonic() const { return isPolyphonic_; }
  bool IsPolyphonicGate() const { return isPolyphonicGate_; }
  std::int32_t HostControl() const { return hostControl_; }
  bool IsLocalOnly() const { return localOnly_; }
  bool ChangedByDsp() const { return changedByDsp_; }
  const std::vector<UPlug*>& Pins() const { return pins_; }

  // ---- QueClient: the D>G "ppc" values block ----
  std::int32_t MessageSize(std::int32_t maxPayload) override;
  void WriteMessage(my_output_stream& stream, std::int32_t payloadSize) override;
  void OnMessageRefused(std::int32_t payloadSize, std::int32_t maxPayload) override;

 protected:
  // A fixed-size raw value of at most 4 bytes.
  struct SmallRaw {
    std::uint8_t bytes[4] = {};
    std::int32_t size = 0;
  };
  // Conversions of the value type. The number and normalised forms answer false for text and
  // blob; the holder form points into the holder or into `scratch`.
  virtual bool RawFromNormalized(float normalised, SmallRaw& raw) const = 0;
  virtual float NormalizedFromRaw(const std::uint8_t* data, std::int32_t size) const = 0;
  virtual bool RawFromNumber(double value, SmallRaw& raw) const = 0;
  virtual double NumberFromRaw(const std::uint8_t* data, std::int32_t size) const = 0;
  virtual void RawFromHolder(const void* holder, SmallRaw& scratch, const std::uint8_t*& data,
                             std::int32_t& size) const = 0;

  PatchStorageBase* Storage(std::int32_t voice) const;
  bool InRange(std::int32_t voice, std::int32_t program) const;
  bool StoreAll(const void* data, std::int32_t size);

 private:
  IPatchStructure* structure() const;
  void onValueMessage(my_input_stream& in);
  void onMetadataMessage(my_input_stream& in);
  // Marks the program (the current one unless given) of the voice dirty and waits for room in the
  // DSP-to-GUI queue.
  void markDirtyAndQueue(std::int32_t voice, bool fromDsp, std::int32_t program = -1);
  // Voice 0 of `program` takes `stamp` unless it holds a newer one; other voices always take it.
  bool takeStamp(std::int32_t voice, std::int32_t program, ChangeStamp stamp);
  // A change made here: voice 0 of the current program takes the next number.
  void stampHere(std::int32_t voice);
  // Shows the host a host parameter's value of `program`, changed here or applied (`moved`: to
  // another value).
  void tellHost(std::int32_t program, bool madeHere, bool moved);
  void queue();
  void updateVoice(std::int64_t time, std::int32_t voice);
  void releaseGate(std::int64_t time, std::int32_t key);
  void applyHostControl(std::int32_t voice, bool noRestart);
  UPlug* setterOutputFor(UPlug* pin);
  void addPin(UPlug* pin);
  // Calls visit(voice, program, storage) for each dirty value in message order until it
  // answers false; true when every one was visited.
  template <typename Visit>
  bool forEachDirty(Visit&& visit);

  std::int32_t hostParameterIndex_ = -1;
  DspPatchManager* manager_ = nullptr;
  std::int32_t automation_ = -1;
  std::u16string sysex_;
  bool isPolyphonic_ = false;
  bool isPolyphonicGate_ = false;
  std::int32_t hostControl_ = -1;
  // KeepEngineSetting's; unknown (NaN) until then, which any value differs from.
  double engineSetting_ = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::unique_ptr<PatchStorageBase>> storages_;
  bool changedByDsp_ = false;
  bool sendImmediately_ = false;
  std::vector<UPlug*> pins_;
  std::array<std::int32_t, kMaxVoices> voiceIds_;
  std::array<std::int32_t, kMaxVoices> lastMidiSent_;  // per voice, for the MIDI automator output
  DirtyBits dirtyVoices_{kMaxVoices};                  // voices whose storage holds a dirty value
  bool localOnly_ = false;
  std::array<ChangeStamp, kMaxPrograms> stamps_{};  // voice 0's, per program
  bool stamped_ = false;                            // reports carry the numbers
  // A variable-size value from a "ppc" message, read before it is stored.
  std::vector<std::uint8_t> scratch_;
};

}  // namespace quillon
