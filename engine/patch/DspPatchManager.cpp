/*
 * Owns a structure's parameters and passes on to them what arrives from the host, MIDI
 * controllers, the message queue and starting voices. Parameters are created and connected first;
 * BuildHostParameterIndex then fills the host lookup and the per-voice list that later calls rely
 * on. Host values find their parameter by index, controller values through a list sorted by code
 * that RemapAutomation keeps up to date. Program changes from the host and the queue are ordered
 * by one change number and meet in ChangeProgram, which tells the voices and parameters.
 */
#include "engine/patch/DspPatchManager.h"

#include <algorithm>

#include "engine/master/IQnAudioMaster.h"
#include "engine/master/IQnShellDsp.h"
#include "engine/patch/IPatchStructure.h"
#include "engine/patch/dsp_patch_parameter.h"
#include "engine/queue/QueMessages.h"
#include "engine/voices/VoiceList.h"
#include "engine/module/PinDescription.h"
#include "engine/module/ParameterDescription.h"

namespace quillon {
namespace {

// Automation codes of host time values (Time/BPM .. Time/SongPosition).
constexpr std::int32_t kFirstTimeCode = 0x08000000;
constexpr std::int32_t kLastTimeCode = 0x0A000000;
constexpr std::int32_t kAutomationTransportPlaying = 9;  // never learnt

bool IsProgram(std::int32_t program) {
  return program >= 0 && program < DspPatchManager::kPrograms;
}

}  // namespace

DspPatchManager::DspPatchManager(IPatchStructure* structure)
    : structure_(structure), allocationMode_(kDefaultAllocationMode) {}

DspPatchManager::DspPatchManager(std::unique_ptr<IPatchStructure> structure)
    : DspPatchManager(structure.get()) {
  // The delegated constructor has already copied the raw pointer, so ownership can move here
  // without changing what structure_ points to.
  ownedStructure_ = std::move(structure);
}

DspPatchManager::~DspPatchManager() = default;

// ---- Parameters and pins ----

dsp_patch_parameter_base* DspPatchManager::adopt(
    std::unique_ptr<dsp_patch_parameter_base> parameter) {
  if (!parameter) return nullptr;
  parameter->SetManager(this);
  parameters_.push_back(std::move(parameter));
  // RemapAutomation keeps at most one entry per parameter, so with this capacity its inserts never
  // reallocate the list.
  controllers_.reserve(parameters_.size());
  return parameters_.back().get();
}

dsp_patch_parameter_base* DspPatchManager::CreateParameter(std::int32_t classId) {
  // A class that cannot be created arrives in adopt as null and is returned as null, without being
  // added.
  return adopt(PersistanceRegisterMap::Instance().CreateAs<dsp_patch_parameter_base>(classId));
}

dsp_patch_parameter_base* DspPatchManager::CreateParameterForPin(
    const ParameterDescription& description, const PinDescription& pin) {
  const std::int32_t classId = DspParameterClassForDatatype(pin.GetDatatype());
  if (classId < 0) return nullptr;
  dsp_patch_parameter_base* parameter = CreateParameter(classId);
  if (!parameter) return nullptr;
  structure_->AudioMaster()->AllocateHandle(parameter);
  parameter->SetAutomation(description.automation);
  parameter->SetupFromDescription(description, pin);
  return parameter;
}

dsp_patch_parameter_base* DspPatchManager::FindParameter(std::int32_t handle) {
  for (const auto& parameter : parameters_)
    if (parameter->Handle() == handle) return parameter.get();
  return nullptr;
}

void DspPatchManager::ConnectPin(std::int32_t handle, UPlug* pin) {
  if (dsp_patch_parameter_base* parameter = FindParameter(handle)) parameter->ConnectPlug(pin);
}

bool DspPatchManager::ConnectHostControl(std::int32_t hostControl, UPlug* pin) {
  for (const auto& parameter : parameters_) {
    if (parameter->HostControl() != hostControl) continue;
    // Only the first parameter with this host control gets the pin; false tells the caller that
    // none has it.
    parameter->AddWatcher(pin);
    return true;
  }
  return false;
}

void DspPatchManager::ConnectPinByHandle(std::int32_t handle, UPlug* pin) {
  if (dsp_patch_parameter_base* parameter = FindParameter(handle)) parameter->AddWatcher(pin);
}

void DspPatchManager::SetParameterText(std::int32_t handle, const std::u16string& text) {
  if (dsp_patch_parameter_base* parameter = FindParameter(handle)) parameter->SetTextValue(text);
}

// ---- Engine start and voices ----

void DspPatchManager::BuildHostParameterIndex() {
  // Begins with one empty slot per parameter and grows for larger indexes. Indexes may have gaps,
  // which stay null and are ignored by the host setters; if two parameters share an index, the
  // later one keeps the slot.
  hostParameters_.assign(parameters_.size(), nullptr);
  perVoice_.clear();
  for (const auto& owned : parameters_) {
    dsp_patch_parameter_base* parameter = owned.get();
    const std::int32_t index = parameter->HostParameterIndex();
    if (index >= 0) {
      if (static_cast<std::size_t>(index) >= hostParameters_.size())
        hostParameters_.resize(static_cast<std::size_t>(index) + 1, nullptr);
      hostParameters_[static_cast<std::size_t>(index)] = parameter;
    }
    if (parameter->IsPolyphonic()) {
      // Per-voice parameters send nothing at start: their values go out from SendVoiceParameters,
      // once the key and its voice are known.
      perVoice_.push_back(parameter);
      continue;
    }
    const std::int32_t code = parameter->Automation();
    if (code >= kFirstTimeCode && code <= kLastTimeCode) structure_->RequestHostTimeInfo();
    parameter->SendToPins(0);
  }
}

void DspPatchManager::SendVoiceParameters(std::int64_t time, std::int32_t key, bool retrigger) {
  const std::int32_t voice = structure_->FindVoiceForKey(key);
  for (dsp_patch_parameter_base* parameter : perVoice_) {
    if (AutomationType(parameter->Automation()) == kAutomationVoiceTrigger) {
      // A trigger parameter is sent only when the voice is retriggered. The counter is shared by
      // the whole manager and rises before each store, so successive triggers carry different
      // values even for the same key.
      if (!retrigger) continue;
      parameter->StoreTriggerCount(key, ++retriggerCounter_);
    }
    parameter->SendToPins(time, key, voice);
  }
}

// ---- Programs ----

void DspPatchManager::SetProgramNumbered(std::int32_t program, ChangeStamp stamp) {
  if (!IsProgram(program)) return;
  // Only stores the program and its number: no comparison with the number held, and no word to
  // voices, parameters or the editor.
  program_ = program;
  programStamp_ = stamp;
}

void DspPatchManager::SetProgram(std::int32_t program) {
  if (IsProgram(program))
    SetHostProgram(program, structure_->AudioMaster()->Shell()->NextChangeStamp());
}

// The plug-in and the editor side hear of it too, each keeping the newer of its own and this.
void DspPatchManager::SetHostProgram(std::int32_t program, ChangeStamp stamp) {
  if (!IsProgram(program) || !StampTakes(programStamp_, stamp)) return;
  // An unnumbered change is applied but leaves the number held, so a numbered change older than
  // that one is still refused afterwards.
  if (stamp != kNoStamp) programStamp_ = stamp;
  structure_->SetPluginProgram(program, stamp);
  // Does nothing when the program is already current, yet the plug-in and the editor side are told
  // in either case, so they also receive the newer number.
  ChangeProgram(program);
  WriteProgramMessage(structure_->AudioMaster()->Shell()->GetDspToGuiStream(), structure_->Handle(),
                      kMsgProgramFromDsp, program, stamp);
}

void DspPatchManager::ChangeProgram(std::int32_t program) {
  if (program == program_ || !IsProgram(program)) return;
  const std::int32_t old = program_;
  // Stored before anyone is told, so a callee that asks the manager finds the new program; the
  // parameters get the old one as an argument.
  program_ = program;
  structure_->SendProgramChange(program);
  structure_->SendProgramChangeToVoices(program);
  for (const auto& parameter : parameters_) parameter->OnProgramChange(old, program);
}

void DspPatchManager::OnProgramChanged() {
  // Unlike ChangeProgram this compares nothing: it sends the current program again and has each
  // parameter that is not polyphonic report its value.
  structure_->SendProgramChange(program_);
  structure_->SendProgramChangeToVoices(program_);
  for (const auto& parameter : parameters_)
    if (!parameter->IsPolyphonic()) parameter->OnValueChanged(1, 0, true);
}

void DspPatchManager::SetMidiChannel(std::int32_t channel) {
  if (channel >= -1 && channel <= 15) midiChannel_ = channel;
}

void DspPatchManager::OnQueMessage(std::int32_t id, my_input_stream& stream) {
  if (stream.Remaining() < 4) return;
  std::int32_t value = 0;
  if (id == kMsgSetProgram) {
    ChangeStamp stamp = kNoStamp;
    if (!ReadProgramMessage(stream, value, stamp) || !IsProgram(value) ||
        !StampTakes(programStamp_, stamp))
      return;
    // Recorded even if the program turns out to be the current one, so that older requests still
    // lose. Unlike SetHostProgram, this path sends nothing back to the plug-in or the editor side.
    if (stamp != kNoStamp) programStamp_ = stamp;
    ChangeProgram(value);
  } else if (id == kMsgSetChannel) {
    if (!ReadMidiChannelMessage(stream, value)) return;
    midiChannel_ = value;
    structure_->SetPatchAutomatorChannel(value);
  } else if (id == kMsgHostParameter) {
    float normalised = 0.0f;
    // The index and the value take four bytes each; a shorter message is dropped before either is
    // read.
    if (stream.Remaining() < 8) return;
    stream >> value >> normalised;
    if (dsp_patch_parameter_base* parameter = hostParameter(value))
      parameter->SetFromHost(normalised);
  }
}

// ---- Host parameters ----

dsp_patch_parameter_base* DspPatchManager::hostParameter(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= hostParameters_.size()) return nullptr;
  return hostParameters_[static_cast<std::size_t>(index)];
}

void DspPatchManager::SetHostParameterAt(std::int64_t time, std::int32_t index, float normalised) {
  if (dsp_patch_parameter_base* parameter = hostParameter(index))
    parameter->SetNormalizedAt(time, 0, normalised);
}

void DspPatchManager::SetHostParameterNormalized(std::int32_t index, double value) {
  if (dsp_patch_parameter_base* parameter = hostParameter(index)) parameter->SetFromHost(value);
}

// ---- MIDI controllers ----

template <typename Visit>
void DspPatchManager::forEachMapped(std::int32_t code, Visit&& visit) const {
  // The list is sorted by code, so the parameters sharing a code stand together and the walk ends
  // at the first different one. `visit` must not remap a parameter, since an insert or erase would
  // invalidate the iterator.
  auto first =
      std::lower_bound(controllers_.begin(), controllers_.end(), code,
                       [](const ControllerEntry& e, std::int32_t c) { return e.first < c; });
  for (; first != controllers_.end() && first->first == code; ++first) visit(first->second);
}

void DspPatchManager::RemapAutomation(dsp_patch_parameter_base* parameter, std::int32_t code) {
  // The parameter's former entry goes first, whatever the new code is, so a parameter never
  // answers to two controllers. Any other negative code than the learn code therefore just unmaps
  // it.
  const auto held =
      std::find_if(controllers_.begin(), controllers_.end(),
                   [parameter](const ControllerEntry& e) { return e.second == parameter; });
  if (held != controllers_.end()) controllers_.erase(held);
  if (learnTarget_ == parameter) learnTarget_ = nullptr;
  if (code >= 0) {
    // A polyphonic parameter is filed under the type bits alone, so one entry serves every voice;
    // OnMidiController masks incoming codes in the same way.
    const std::int32_t key = parameter->IsPolyphonic() ? code & kAutomationTypeMask : code;
    // Inserting after entries of equal code keeps the list sorted and parameters of one code in
    // the order they were mapped.
    const auto at =
        std::upper_bound(controllers_.begin(), controllers_.end(), key,
                         [](std::int32_t c, const ControllerEntry& e) { return c < e.first; });
    controllers_.insert(at, {key, parameter});
  } else if (code == kAutomationLearn) {
    learnTarget_ = parameter;
  }
}

void DspPatchManager::sendLearnt(dsp_patch_parameter_base* parameter, std::int32_t code) {
  WriteIntMessage(structure_->AudioMaster()->Shell()->GetDspToGuiStream(), parameter->Handle(),
                  kMsgLearnt, code);
}

void DspPatchManager::OnMidiController(std::int64_t time, std::int32_t code, float normalised) {
  if (learnTarget_ && AutomationType(code) != kAutomationTransportPlaying) {
    // Copied first because RemapAutomation clears learnTarget_ when it maps that parameter, and
    // the learner is still needed for the message.
    dsp_patch_parameter_base* learner = learnTarget_;
    learner->SetAutomation(code);
    sendLearnt(learner, code);
  }
  if (code >= 0 && AutomationType(code) >= 19) {
    // For these types the low seven bits carry the voice: a code ending in 0x3C sets voice 60 of
    // each parameter filed under the masked code.
    const std::int32_t voice = code & 0x7F;
    forEachMapped(code & kAutomationTypeMask, [&](dsp_patch_parameter_base* parameter) {
      parameter->SetNormalizedAt(time, voice, normalised);
    });
  }
  // The full code is looked up as well, for parameters that were mapped to exactly this
  // controller; they are set as voice 0.
  forEachMapped(code, [&](dsp_patch_parameter_base* parameter) {
    parameter->SetNormalizedAt(time, 0, normalised);
  });
}

void DspPatchManager::OnControllerRawValue(std::int64_t time, std::int32_t code, const void* data,
                                           std::int32_t size) {
  // Raw data is matched by the full code only and goes to voice 0, without the per-voice lookup or
  // the learning of OnMidiController.
  forEachMapped(code, [&](dsp_patch_parameter_base* parameter) {
    parameter->SetRawValueAt(time, 0, data, size);
  });
}

}  // namespace quillon
