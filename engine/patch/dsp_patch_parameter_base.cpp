/*
 * Values arrive from messages, the host, MIDI or modules, are stored as raw bytes per voice and
 * program, and are pushed on in two directions: through updateVoice to the bound pins, and through
 * markDirtyAndQueue back to the GUI. Until SetManager and CreateStorage have run, structure() and
 * Storage() answer null and the paths that need them return without effect. Dirty state is held
 * twice, as a program bit inside each storage and a voice bit in dirtyVoices_. MessageSize and
 * WriteMessage walk both through forEachDirty in the same order, so the size promised is the size
 * written.
 */
#include "engine/patch/dsp_patch_parameter_base.h"

#include <algorithm>
#include <limits>

#include "engine/master/IQnAudioMaster.h"
#include "engine/master/IQnShellDsp.h"
#include "engine/module/PinDatatype.h"
#include "engine/module/UPlug.h"
#include "engine/patch/DspPatchManager.h"
#include "engine/patch/IPatchStructure.h"
#include "engine/queue/QueMessages.h"
#include "engine/voices/VoiceList.h"
#include "engine/module/ug_base.h"
#include "engine/module/HostControls.h"
#include "engine/module/PinDescription.h"
#include "engine/module/ParameterDescription.h"

namespace quillon {

dsp_patch_parameter_base::dsp_patch_parameter_base() {
  voiceIds_.fill(kNoVoiceId);
  lastMidiSent_.fill(kNoVoiceId);
}

dsp_patch_parameter_base::~dsp_patch_parameter_base() = default;

// Null until a manager is set, so callers test the result; a non-null answer also proves that
// manager_ can be used.
IPatchStructure* dsp_patch_parameter_base::structure() const {
  return manager_ ? manager_->Structure() : nullptr;
}

// The number of storages is the voice count, so before CreateStorage every voice is out of range
// and gives null.
PatchStorageBase* dsp_patch_parameter_base::Storage(std::int32_t voice) const {
  if (voice < 0 || voice >= VoiceCount()) return nullptr;
  return storages_[static_cast<std::size_t>(voice)].get();
}

bool dsp_patch_parameter_base::InRange(std::int32_t voice, std::int32_t program) const {
  const PatchStorageBase* storage = Storage(voice);
  return storage && program >= 0 && program < storage->PatchCount();
}

// CreateStorage gives all voices the same number of programs, so the first storage speaks for the
// rest.
std::int32_t dsp_patch_parameter_base::PatchCount() const {
  return storages_.empty() ? 0 : storages_.front()->PatchCount();
}

// A parameter with one slot answers 0 whatever program the manager is on, which is how it ignores
// program changes. Otherwise the manager's number is clamped, so 200 with 128 slots gives 127.
std::int32_t dsp_patch_parameter_base::CurrentProgram() const {
  if (PatchCount() <= 1 || !manager_) return 0;
  return std::clamp(manager_->GetProgram(), 0, PatchCount() - 1);
}

// ---- Set-up ----

void dsp_patch_parameter_base::RegisterHandle(std::int32_t handle) {
  if (IPatchStructure* s = structure())
    s->AudioMaster()->RegisterHandle(this, handle);
  else
    SetHandle(handle);
}

// Earlier values are discarded. Counts are clamped to 1..128, so 0 programs still gives one slot
// and PatchCount() - 1 is never negative for a created parameter. The storage kind comes from
// virtual calls, so this cannot be done in the base constructor.
void dsp_patch_parameter_base::CreateStorage(std::int32_t programs, std::int32_t voices) {
  programs = std::clamp(programs, 1, kMaxPrograms);
  voices = std::clamp(voices, 1, kMaxVoices);
  storages_.clear();
  for (std::int32_t v = 0; v < voices; ++v) {
    if (IsVariableSize())
      storages_.push_back(std::make_unique<PatchStorageVariableSize>(programs));
    else
      storages_.push_back(std::make_unique<PatchStorageFixedSize>(programs, ValueSize()));
  }
  voiceIds_.fill(kNoVoiceId);
}

// Only stores: no pin is sent to, no number is taken and nothing is marked dirty. The result tells
// callers whether the value changed, and they use it to decide what else to do.
bool dsp_patch_parameter_base::SetRawValue(std::int32_t voice, std::int32_t program,
                                           const void* data, std::int32_t size) {
  if (!InRange(voice, program)) return false;
  // A fixed-size slot takes exactly its own byte count, so a 4-byte value offered to a 1-byte bool
  // is refused; text and blob accept other lengths.
  if (!IsVariableSize() && size != ValueSize()) return false;
  return Storage(voice)->SetValue(data, size, program);
}

bool dsp_patch_parameter_base::StoreAll(const void* data, std::int32_t size) {
  bool changed = false;
  // The |= keeps calling SetRawValue after the first change; a short-circuiting || would leave the
  // remaining slots unwritten.
  for (std::int32_t v = 0; v < VoiceCount(); ++v)
    for (std::int32_t p = 0; p < PatchCount(); ++p) changed |= SetRawValue(v, p, data, size);
  return changed;
}

void dsp_patch_parameter_base::SetupFromDescription(const ParameterDescription& parameter,
                                                    const PinDescription& pin) {
  localOnly_ = true;
  isPolyphonic_ = pin.GetFlags().Has(PinFlag::polyphonic);
  isPolyphonicGate_ = pin.GetFlags().Has(PinFlag::polyphonicGate);
  const bool voiceIds = AutomationType(automation_) == kAutomationVirtualVoiceId;
  // Must come before CreateStorage below, which reads isPolyphonic_ to choose between 1 and 128
  // voices.
  if (voiceIds) isPolyphonic_ = true;
  const bool oneProgram = parameter.flags.Has(ParameterFlag::ignoreProgramChange);
  CreateStorage(oneProgram ? 1 : kMaxPrograms, isPolyphonic_ ? kMaxVoices : 1);
  if (!voiceIds) {
    SetDefaultText(pin.DefaultRef());
    return;
  }
  // Every program, so the ids hold whichever program is current.
  for (std::int32_t v = 0; v < VoiceCount(); ++v) {
    SmallRaw raw;
    // Text and blob have no number form, so their voices are left as created.
    if (!RawFromNumber(v, raw)) continue;
    for (std::int32_t p = 0; p < PatchCount(); ++p) SetRawValue(v, p, raw.bytes, raw.size);
  }
}

// Overwrites without comparing ages, unlike takeStamp. Storing kNoStamp does not switch on
// numbered reports.
void dsp_patch_parameter_base::SetStamp(std::int32_t program, ChangeStamp stamp) {
  if (program < 0 || program >= kMaxPrograms) return;
  stamps_[static_cast<std::size_t>(program)] = stamp;
  if (stamp != kNoStamp) stamped_ = true;
}

ChangeStamp dsp_patch_parameter_base::Stamp(std::int32_t program) const {
  return program >= 0 && program < kMaxPrograms ? stamps_[static_cast<std::size_t>(program)]
                                                : kNoStamp;
}

void dsp_patch_parameter_base::SetAutomation(std::int32_t code) {
  automation_ = code;
  if (manager_) manager_->RemapAutomation(this, code);
}

// The same output can be bound more than once, since the gate and voice id outputs are shared; a
// duplicate entry would send each value twice.
void dsp_patch_parameter_base::addPin(UPlug* pin) {
  if (std::find(pins_.begin(), pins_.end(), pin) == pins_.end()) pins_.push_back(pin);
}

// Gate and voice id parameters reuse a fixed output of the setter module. Any other parameter gets
// a new output with the datatype of the pin, owned by the setter from AddPlug on, so each call for
// such a pin adds one more plug.
UPlug* dsp_patch_parameter_base::setterOutputFor(UPlug* pin) {
  IPatchStructure* s = structure();
  ug_base* setter = s ? s->GetParameterSetter() : nullptr;
  if (!setter) return nullptr;
  const std::int32_t type = AutomationType(automation_);
  if (automation_ >= 0 && type == kAutomationVoiceGate) return setter->Plug(kSetterGateOutput);
  if (automation_ >= 0 && type == kAutomationVirtualVoiceId)
    return setter->Plug(kSetterVoiceIdOutput);
  auto made = std::make_unique<UPlug>(setter, kDirOut, pin->datatype);
  made->AllocateBuffer();
  return setter->AddPlug(std::move(made));
}

// For an input, pins_ receives the setter's output and not the module's own pin: SendToPins writes
// to that output, and the connection made here carries the value on.
void dsp_patch_parameter_base::ConnectPlug(UPlug* pin) {
  if (!pin) return;
  if (pin->direction == kDirOut) {
    if (IPatchStructure* s = structure()) s->AddWatchPin(this, pin);
    return;
  }
  UPlug* output = setterOutputFor(pin);
  if (!output) return;
  addPin(output);
  pin->owner->Connect(output, pin);
  pin->flags |= PlugFlag::drivenByParameter;
}

// The directions are the reverse of ConnectPlug: here an input is watched, and any other pin goes
// straight into pins_ without a setter output between.
void dsp_patch_parameter_base::AddWatcher(UPlug* pin) {
  if (!pin) return;
  if (pin->direction == kDirIn) {
    if (IPatchStructure* s = structure()) s->AddWatchPin(this, pin);
    return;
  }
  addPin(pin);
}

// ---- GUI messages ----

void dsp_patch_parameter_base::OnMessage(std::int32_t id, my_input_stream& stream) {
  if (id == kMsgPatchValue) {
    onValueMessage(stream);
  } else if (id == kMsgControllerId) {
    std::int32_t code = -1;
    // A message too short for the code is ignored, so automation_ keeps its old value and is not
    // set to -1.
    if (stream.Remaining() < 4) return;
    stream >> code;
    SetAutomation(code);
  } else if (id == kMsgControllerSysex) {
    stream.ReadWstring(sysex_);
  } else if (id == kMsgMetadata) {
    ReadMetadata(stream);
  }
}

// The order matters: head, range and size are checked first, then the bytes are read, then the
// number is compared, and only then is storage written. A return at any of these steps leaves the
// stored value as it was.
void dsp_patch_parameter_base::onValueMessage(my_input_stream& in) {
  PatchValueHead head;
  if (!ReadPatchValueHead(in, {isPolyphonic_, IsVariableSize(), ValueSize()}, head)) return;
  if (!InRange(head.voice, head.program)) return;
  // Also bounds the read below: after this a fixed-size value has 4 or 1 bytes, which fit the
  // 8-byte buffer.
  if (!IsVariableSize() && head.size != ValueSize()) return;
  std::uint8_t fixed[8];
  std::uint8_t* bytes = fixed;
  if (IsVariableSize()) {
    scratch_.resize(static_cast<std::size_t>(head.size));
    bytes = scratch_.data();
  }
  in.Read(bytes, head.size);
  // The number follows the value bytes and is optional; without it head.stamp keeps its initial
  // value.
  if (in.Remaining() >= static_cast<std::int32_t>(sizeof head.stamp)) in >> head.stamp;
  // Older than the value held (a later change came by another road): dropped.
  if (!takeStamp(head.voice, head.program, head.stamp)) return;
  // A value for another program is stored and goes no further until that program becomes current.
  // A per-voice parameter is applied even when the bytes are equal, so a repeated gate message
  // still reaches updateVoice.
  const bool changed = Storage(head.voice)->SetValue(bytes, head.size, head.program);
  // A GUI value is not marked dirty, so it is not echoed back. An equal one (a chunk's, a newer
  // change equal to the value held) took its number above and moves nothing else: no pin, no
  // restart, no voice released.
  if (head.program == CurrentProgram() && (changed || isPolyphonic_))
    OnValueChanged(head.noAutomation, head.voice, false);
}

// ---- Changes ----

float dsp_patch_parameter_base::GetNormalized(std::int32_t voice) const {
  const std::uint8_t* data = nullptr;
  std::int32_t size = 0;
  if (!GetValueBytes(voice, data, size)) return 0.0f;
  return NormalizedFromRaw(data, size);
}

void dsp_patch_parameter_base::SetNormalizedIn(std::int32_t program, float normalised,
                                               ChangeStamp stamp) {
  SmallRaw raw;
  // Conversion and range are settled before takeStamp, so a value that cannot be stored does not
  // use up the number.
  if (!RawFromNormalized(normalised, raw) || !InRange(0, program)) return;
  if (!takeStamp(0, program, stamp)) return;
  // A numbered value equal to the one held still goes to the GUI: it replaces an older change
  // there that differs. It moves nothing that follows from the value.
  const bool changed = SetRawValue(0, program, raw.bytes, raw.size);
  if (!changed && stamp == kNoStamp) return;
  // Pins follow the current program only; the report and the host call below are made for other
  // programs too.
  if (changed && program == CurrentProgram()) OnValueChanged(0, 0, false);
  markDirtyAndQueue(0, false, program);
  tellHost(program, false, changed);
}

void dsp_patch_parameter_base::SetNormalizedAt(std::int64_t time, std::int32_t voice,
                                               float normalised) {
  SmallRaw raw;
  if (RawFromNormalized(normalised, raw)) SetRawValueAt(time, voice, raw.bytes, raw.size);
}

// Applies through updateVoice and not OnValueChanged, so a value from here sends nothing to the
// MIDI automator output and does not touch voice allocation or restart the engine.
void dsp_patch_parameter_base::SetRawValueAt(std::int64_t time, std::int32_t voice,
                                             const void* data, std::int32_t size) {
  if (!InRange(voice, CurrentProgram())) return;
  const bool changed = SetRawValue(voice, CurrentProgram(), data, size);
  // An equal value is a change all the same where changes are numbered: it is the newest.
  if (!changed && (voice != 0 || !stamped_)) return;
  // The number is taken before queueing and telling the host, because both pass on the number held
  // at that moment.
  stampHere(voice);
  if (changed) updateVoice(time, voice);
  markDirtyAndQueue(voice, true);
  // The host automates only what moved: a controller streaming one value writes nothing.
  if (voice == 0) tellHost(CurrentProgram(), true, changed);
}

void dsp_patch_parameter_base::SetValueFromDsp(std::int32_t voice, const void* holder) {
  // A parameter that is not per-voice has a single storage, so a value from whichever voice lands
  // in voice 0.
  if (!isPolyphonic_) voice = 0;
  if (!holder || !InRange(voice, CurrentProgram())) return;
  SmallRaw scratch;
  const std::uint8_t* data = nullptr;
  std::int32_t size = 0;
  // data may point into scratch or into the holder, so both must stay alive until SetRawValue has
  // copied the bytes.
  RawFromHolder(holder, scratch, data, size);
  const bool changed = SetRawValue(voice, CurrentProgram(), data, size);
  // Unlike SetRawValueAt, an equal value is still numbered and reported here; changed only reaches
  // the host call.
  stampHere(voice);
  markDirtyAndQueue(voice, true);
  if (voice == 0) tellHost(CurrentProgram(), true, changed);
}

// Neither numbered nor marked dirty, so the GUI is not told. The write goes to program 0 while
// OnValueChanged applies the current program, and the two agree for a parameter with one slot.
void dsp_patch_parameter_base::SetFromHost(double value) {
  SmallRaw raw;
  if (RawFromNumber(value, raw) && SetRawValue(0, 0, raw.bytes, raw.size))
    OnValueChanged(0, 0, false);
}

void dsp_patch_parameter_base::SetTextValue(const std::u16string& text) {
  if (SetWideText(0, 0, text)) OnValueChanged(0, 0, false);
}

// The manager must already be on newProgram, because OnValueChanged reads its bytes through
// CurrentProgram(). Equal values in both programs send nothing.
void dsp_patch_parameter_base::OnProgramChange(std::int32_t oldProgram, std::int32_t newProgram) {
  if (isPolyphonic_ || PatchCount() <= 1) return;
  const PatchStorageBase* s = Storage(0);
  // Proves that storage 0 exists, so s can be used without a null test below.
  if (!InRange(0, oldProgram) || !InRange(0, newProgram)) return;
  const std::int32_t size = s->GetSize(oldProgram);
  // Sizes are compared first: std::equal reads as many bytes from the new value as the old one
  // has, and would run past a shorter text.
  if (size == s->GetSize(newProgram) &&
      std::equal(s->GetData(oldProgram), s->GetData(oldProgram) + size, s->GetData(newProgram)))
    return;
  // The 1 is noAutomation, passed on to the MIDI automator output to mark a change that came from
  // switching programs.
  OnValueChanged(1, 0, false);
}

void dsp_patch_parameter_base::OnValueChanged(std::int32_t noAutomation, std::int32_t voice,
                                              bool noRestart) {
  IPatchStructure* s = structure();
  if (!s || !Storage(voice)) return;
  // Pins and voices are served at the end of the current sub-block, before the MIDI output and the
  // host control act on the same value.
  updateVoice(s->AudioMaster()->SubBlockEndClock(), voice);
  if (!IsVariableSize() && s->HasMidiAutomatorOutput()) {
    // A per-voice parameter is addressed by its key, any other by the low seven bits of its code:
    // 0x0200004A gives 0x4A, which is 74.
    const std::int32_t target = isPolyphonic_ ? voice : automation_ & 0x7F;
    s->SendControllerForParameter(GetNormalized(voice), target, automation_, sysex_, noAutomation,
                                  &lastMidiSent_[static_cast<std::size_t>(voice)]);
  }
  applyHostControl(voice, noRestart);
}

void dsp_patch_parameter_base::applyHostControl(std::int32_t voice, bool noRestart) {
  IPatchStructure* s = structure();
  if (hostControl_ == kHcVoiceAllocationMode) {
    const std::uint8_t* data = nullptr;
    std::int32_t size = 0;
    if (!GetValueBytes(voice, data, size)) return;
    // The cast drops any fraction, so 2.9 selects mode 2.
    const auto mode = static_cast<std::int32_t>(NumberFromRaw(data, size));
    manager_->SetVoiceAllocationMode(mode);
    if (AllocationOf(mode) >= kMonoLegato)
      s->ReleaseAllVoices(s->AudioMaster()->SubBlockEndClock());
  } else if (hostControl_ >= kHcPolyphony && hostControl_ <= kHcOversamplingFilter && !noRestart) {
    // Only a setting other than the engine's needs a new engine.
    const std::uint8_t* data = nullptr;
    std::int32_t size = 0;
    // engineSetting_ starts as NaN, which is unequal to every number, so until KeepEngineSetting
    // has run any value here asks for a restart.
    if (GetValueBytes(voice, data, size) && NumberFromRaw(data, size) != engineSetting_)
      s->AudioMaster()->RequestRestart();
  }
}

// Reads voice 0 of the current program, so the values and the manager must be in place first.
void dsp_patch_parameter_base::KeepEngineSetting() {
  const std::uint8_t* data = nullptr;
  std::int32_t size = 0;
  if (GetValueBytes(0, data, size)) engineSetting_ = NumberFromRaw(data, size);
}

// Stores quietly: the count is neither sent to pins nor reported, which leaves the sending to the
// caller.
void dsp_patch_parameter_base::StoreTriggerCount(std::int32_t voice, std::int32_t count) {
  SmallRaw raw;
  if (RawFromNumber(count, raw)) SetRawValue(voice, CurrentProgram(), raw.bytes, raw.size);
}

void dsp_patch_parameter_base::updateVoice(std::int64_t time, std::int32_t voice) {
  IPatchStructure* s = structure();
  if (!s) return;
  if (!isPolyphonic_) {
    SendToPins(time);
    return;
  }
  if (s->VoiceCount() <= 0) return;
  if (!isPolyphonicGate_) {
    // When no voice plays this key the lookup gives kNoVoice and SendToPins drops the value; it
    // stays stored for the key.
    SendToPins(time, voice, s->FindVoiceForKey(voice));
    return;
  }
  const std::uint8_t* data = nullptr;
  std::int32_t size = 0;
  if (!GetValueBytes(voice, data, size)) return;
  // A gate above zero only asks for a note here, and the value is not sent to the pins from this
  // branch. Zero or less releases the key.
  if (NumberFromRaw(data, size) > 0.0)
    s->NoteOn(time, voice, 1, manager_->GetVoiceAllocationMode());
  else
    releaseGate(time, voice);
}

void dsp_patch_parameter_base::releaseGate(std::int64_t time, std::int32_t key) {
  IPatchStructure* s = structure();
  // Looked up before the note-off, so the voice found is the one that held the key until now. The
  // note-off goes out even when there is none.
  const std::int32_t voice = s->FindVoiceForKey(key);
  s->VoiceNoteOff(time, key, manager_->GetVoiceAllocationMode());
  if (voice == IPatchStructure::kNoVoice) return;
  s->SetVoiceReleaseTime(voice, time);
  SendToPins(time, key, voice);
}

void dsp_patch_parameter_base::SendToPins(std::int64_t time, std::int32_t key,
                                          std::int32_t voiceIndex) {
  IPatchStructure* s = structure();
  if (!s) return;
  // A per-voice value needs a physical voice to go to. Callers that leave voiceIndex at its
  // default are therefore meant for parameters that are not per-voice.
  if (isPolyphonic_ && voiceIndex == IPatchStructure::kNoVoice) return;
  const std::uint8_t* data = nullptr;
  std::int32_t size = 0;
  if (!GetValueBytes(isPolyphonic_ ? key : 0, data, size)) return;
  for (UPlug* pin : pins_) {
    // Each receiving module can run on its own clock, so the time is translated for every pin
    // separately.
    const std::int64_t at = s->TranslateTime(pin->owner, time);
    if (isPolyphonic_)
      pin->SendDataToVoice(at, voiceIndex, size, data);
    else
      pin->SendData(at, size, data);
  }
}

// ---- Values ----

bool dsp_patch_parameter_base::GetValueBytes(std::int32_t voice, const std::uint8_t*& data,
                                             std::int32_t& size) const {
  const std::int32_t program = CurrentProgram();
  if (!InRange(voice, program)) return false;
  // The pointer leads into the storage and not to a copy. Use it before the value is stored again,
  // since a text or blob may move when its size changes.
  data = Storage(voice)->GetData(program);
  size = Storage(voice)->GetSize(program);
  return true;
}

bool dsp_patch_parameter_base::ReadValue(my_input_stream& in, std::int32_t voice,
                                         std::int32_t program) {
  PatchStorageBase* storage = Storage(voice);
  return storage && storage->ReadValue(in, program);
}

bool dsp_patch_parameter_base::WriteValue(my_output_stream& out, std::int32_t voice,
                                          std::int32_t program) const {
  const PatchStorageBase* storage = Storage(voice);
  return storage && storage->WriteValue(out, program);
}

bool dsp_patch_parameter_base::IsDirty(std::int32_t voice, std::int32_t program) const {
  const PatchStorageBase* storage = Storage(voice);
  return storage && storage->IsDirty(program);
}

// ---- The values block to the GUI ----

bool dsp_patch_parameter_base::takeStamp(std::int32_t voice, std::int32_t program,
                                         ChangeStamp stamp) {
  // Only voice 0 is numbered, so a value for another voice is accepted whatever number it brings.
  if (voice != 0 || program < 0 || program >= kMaxPrograms) return true;
  ChangeStamp& held = stamps_[static_cast<std::size_t>(program)];
  if (!StampTakes(held, stamp)) return false;
  // An accepted value without a number leaves the held number alone. Once a real number has been
  // taken, stamped_ stays on and every later report carries numbers.
  if (stamp != kNoStamp) {
    held = stamp;
    stamped_ = true;
  }
  return true;
}

void dsp_patch_parameter_base::stampHere(std::int32_t voice) {
  IPatchStructure* s = structure();
  if (voice == 0 && s) takeStamp(0, CurrentProgram(), s->AudioMaster()->Shell()->NextChangeStamp());
}

void dsp_patch_parameter_base::tellHost(std::int32_t program, bool madeHere, bool moved) {
  IPatchStructure* s = structure();
  const PatchStorageBase* storage = Storage(0);
  if (hostParameterIndex_ < 0 || !s || !InRange(0, program)) return;
  // Reads the given program directly, as GetNormalized would answer for the current one, which can
  // differ when the host sets another program.
  s->AudioMaster()->Shell()->OnHostValueChanged(
      hostParameterIndex_, program,
      NormalizedFromRaw(storage->GetData(program), storage->GetSize(program)),
      stamps_[static_cast<std::size_t>(program)], madeHere, moved);
}

void dsp_patch_parameter_base::markDirtyAndQueue(std::int32_t voice, bool fromDsp,
                                                 std::int32_t program) {
  // A local-only parameter has no editor twin to report to, so it is never marked or queued.
  if (localOnly_ || !Storage(voice)) return;
  if (fromDsp) changedByDsp_ = true;
  Storage(voice)->SetDirty(program == -1 ? CurrentProgram() : program, true);
  // Both marks are needed: forEachDirty finds the voice by this bit and the program by the
  // storage's bit.
  dirtyVoices_.Set(voice, true);
  queue();
}

void dsp_patch_parameter_base::queue() {
  if (IPatchStructure* s = structure())
    s->AudioMaster()->Shell()->AddWaitingDspWriter(this, sendImmediately_);
}

// Walks only the dirty voices and, in each, only its dirty programs.
template <typename Visit>
bool dsp_patch_parameter_base::forEachDirty(Visit&& visit) {
  // Voices go upwards and programs downwards. With programs 3 and 7 dirty in voice 0 and program 0
  // in voice 5, the visits are (0,7), (0,3), (5,0). The search continues below p, so a visitor
  // that leaves its value dirty still moves on.
  for (std::int32_t v = dirtyVoices_.NextUp(0); v >= 0; v = dirtyVoices_.NextUp(v + 1)) {
    if (v >= VoiceCount()) break;
    PatchStorageBase& storage = *storages_[static_cast<std::size_t>(v)];
    for (std::int32_t p = storage.NextDirtyDown(storage.PatchCount()); p >= 0;
         p = storage.NextDirtyDown(p)) {
      // Stopping early leaves the voice's bit set even if its last value was just cleaned; the
      // next walk that passes the voice clears it.
      if (!visit(v, p, storage)) return false;
    }
    // A visitor that cleans every value leaves the voice clean.
    if (!storage.AnyDirty()) dirtyVoices_.Set(v, false);
  }
  return true;
}

namespace {
// Summed in 64 bits so that large blobs cannot overflow the total before it is compared with the
// limit.
std::int64_t entrySize(bool variableSize, const PatchStorageBase& storage, std::int32_t program,
                       bool stamped) {
  return PatchValuesEntrySize(variableSize, 0) + std::int64_t{storage.GetSize(program)} +
         (stamped ? static_cast<std::int64_t>(sizeof(ChangeStamp)) : 0);
}

// "Patch parameter <handle>" without allocating; returns the length.
std::int32_t describe(std::int32_t handle, char16_t (&text)[32]) {
  // The prefix takes 16 characters, a sign 1 and the digits at most 10, so 27 of the 32 are used
  // at most. No terminator is written; the caller needs the length.
  constexpr std::u16string_view kPrefix = u"Patch parameter ";
  std::int32_t n = 0;
  for (char16_t c : kPrefix) text[n++] = c;
  if (handle < 0) text[n++] = u'-';
  // Negating as unsigned also works for the lowest handle, -2147483648, whose magnitude does not
  // fit a signed 32-bit number.
  auto magnitude =
      handle < 0 ? 0u - static_cast<std::uint32_t>(handle) : static_cast<std::uint32_t>(handle);
  char16_t digits[10];
  std::int32_t d = 0;
  // Digits come out last first and are copied back in reverse: 407 is collected as 7, 0, 4. The do
  // loop lets handle 0 print one digit.
  do {
    digits[d++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  while (d) text[n++] = digits[--d];
  return n;
}
}  // namespace

// Adds up whole entries while they fit. Say the overhead is 20, each entry 12 and the limit 50:
// the sizes run 32, 44, and the third entry is left out, so 44 is answered. With a limit of 30 the
// answer is 32, above the limit. Nothing is cleaned here.
std::int32_t dsp_patch_parameter_base::MessageSize(std::int32_t maxPayload) {
  std::int64_t size = kPatchValuesOverhead;
  bool first = true;
  forEachDirty([&](std::int32_t, std::int32_t p, const PatchStorageBase& storage) {
    const std::int64_t entry = entrySize(IsVariableSize(), storage, p, stamped_);
    // Not even the first value fits: answer its real size, so the queue refuses it.
    if (size + entry > maxPayload && !first) return false;
    size += entry;
    first = false;
    return size <= maxPayload;
  });
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(size, std::numeric_limits<std::int32_t>::max()));
}

// Expects the size MessageSize gave for the same dirty values. It walks the same order and stops
// at the same entry, so the announced payload is filled exactly.
void dsp_patch_parameter_base::WriteMessage(my_output_stream& stream, std::int32_t payloadSize) {
  const std::uint8_t flag = changedByDsp_ ? 0 : 1;
  WritePatchValuesBegin(stream, Handle(), payloadSize,
                        stamped_ ? flag | kPatchValuesStamped : flag);
  std::int64_t written = kPatchValuesOverhead;
  const bool complete = forEachDirty([&](std::int32_t v, std::int32_t p,
                                         PatchStorageBase& storage) {
    const std::int64_t entry = entrySize(IsVariableSize(), storage, p, stamped_);
    if (written + entry > payloadSize) return false;
    WritePatchValuesEntry(stream, v, p, IsVariableSize(), storage.GetData(p), storage.GetSize(p));
    // Other voices write kNoStamp and not nothing, since entrySize counts a number for every entry
    // once stamped_ is on.
    if (stamped_) stream << (v == 0 ? Stamp(p) : kNoStamp);
    storage.SetDirty(p, false);
    written += entry;
    return true;
  });
  WritePatchValuesEnd(stream);
  // The rest follows in a later message, with the same flag; queued only once this frame is
  // whole, since an immediate client writes its next frame at once.
  if (complete)
    changedByDsp_ = false;
  else
    queue();
}

void dsp_patch_parameter_base::OnMessageRefused(std::int32_t payloadSize, std::int32_t maxPayload) {
  // The first waiting value can never be carried: it is dropped, the others still go.
  forEachDirty([](std::int32_t, std::int32_t p, PatchStorageBase& storage) {
    // Cleans one value and stops the walk; this is the entry whose size MessageSize answered
    // although it was over the limit.
    storage.SetDirty(p, false);
    return false;
  });
  if (IPatchStructure* s = structure()) {
    char16_t who[32];
    const std::int32_t n = describe(Handle(), who);
    RefusedValueBuffer text;
    s->AudioMaster()->Shell()->MessageBoxFromDsp(
        RefusedValueText(std::u16string_view(who, static_cast<std::size_t>(n)), payloadSize,
                         maxPayload, text),
        kMessageBoxIconError);
  }
  // The visitor refuses at once, so the walk answers true only when nothing is dirty. It also
  // clears the bit of a voice whose last value was dropped above. Anything still waiting is queued
  // again.
  if (!forEachDirty([](std::int32_t, std::int32_t, PatchStorageBase&) { return false; })) queue();
}

}  // namespace quillon
