// The parameter's traffic with its DSP twin: values sent as "ppc", "CCID", "CCSX" and "meta",
// values coming back, values loaded from patch memory, and attaching the twin.

#include <vector>

#include "engine/patch/PatchValue.h"
#include "engine/patch/dsp_patch_parameter_base.h"
#include "engine/queue/QueMessages.h"
#include "patches/CPatchManager.h"
#include "patches/DspLink.h"
#include "patches/PatchParameter_base.h"

namespace quillon {

// Fixed-size values go out without a length, since their size follows from the type. A variable
// one has its size in front, and that size is written even when there are no bytes after it.
void PatchParameter_base::WriteValues(my_output_stream& out) {
  std::int32_t size = 0;
  const std::uint8_t* data = ValueData(0, -1, size);
  if (IsVariableSize()) out << size;
  if (data) out.Write(data, size);
}

void PatchParameter_base::ReadValues(my_input_stream& in) {
  std::vector<std::uint8_t> bytes;
  // A record is the voice, the patch, a size for variable types, the bytes and, in a stamped
  // message, a stamp. Eight bytes are the two leading numbers, so anything shorter cannot start
  // another record; a voice of -1 also ends the list.
  while (in.Remaining() >= 8) {
    std::int32_t voice = 0, patch = 0;
    in >> voice;
    if (voice == -1) return;
    in >> patch;
    std::int32_t size = ValueSize();
    if (IsVariableSize()) in >> size;
    // Checked before the resize, so a negative size or one larger than the rest of the message
    // neither allocates nor reads. Values applied from earlier records stay.
    if (size < 0 || size > in.Remaining()) return;
    bytes.resize(static_cast<std::size_t>(size));
    in.Read(bytes.data(), size);
    ChangeStamp stamp = kNoStamp;
    // The stamp is present only when the message's flag said so; reading it otherwise would
    // swallow the start of the next record.
    if (stampedValues_) in >> stamp;
    WhileApplyingDspValues([&] {
      WithStamp(stamp, [&] { SetField(patch_field::kValue, bytes.data(), size, voice, patch); });
    });
  }
}

void PatchParameter_base::LoadValue(std::int32_t patch, const void* data, std::int32_t size,
                                    bool notify) {
  bool newer = false;
  // The stamp is taken before the value is sent, because SendValueToDsp puts the patch's stamp in
  // the message. The answer in newer is not consulted: a loaded value is stored either way.
  takeStamp(0, patch, changeStamp(), newer);
  StoreValue(0, patch, data, size);
  // A patch outside the storage is neither sent nor reported to the owner.
  if (patch < 0 || patch >= PatchCount()) return;
  if (notify) SendValueToDsp(patch, 0, 1);
  if (manager_ && manager_->Owner()) manager_->Owner()->OnValueStored(*this, patch);
}

void PatchParameter_base::AnnounceLoaded(std::int32_t first, std::int32_t last) {
  const std::int32_t current = manager_ ? manager_->GetProgram() : 0;
  // A multi-patch parameter stays quiet unless the current program was loaded: with program 5
  // current, loading 10 to 19 notifies nothing. A single-patch one has one value for every
  // program, so it goes on.
  if (!IsSinglePatch() && (current < first || current > last)) return;
  for (const std::int32_t field : {patch_field::kValue, patch_field::kNormalized,
                                   patch_field::kAutomation, patch_field::kAutomationSysex})
    NotifyFieldChanged(field, 0);
}

void PatchParameter_base::LoadAutomation(std::int32_t code, const std::u16string& sysex,
                                         bool notify) {
  automation_ = code;
  sysex_ = sysex;
  // Without notify only the members change; SendLoadedValuesToDsp can send the same two messages
  // later, together with the values.
  if (!notify) return;
  SendIntToDsp(kMsgControllerId, code);
  SendTextToDsp(kMsgControllerSysex, sysex);
}

void PatchParameter_base::SendLoadedValuesToDsp() {
  for (std::int32_t p = 0; p < PatchCount(); ++p) SendValueToDsp(p, 0, 1);
  SendIntToDsp(kMsgControllerId, automation_);
  SendTextToDsp(kMsgControllerSysex, sysex_);
}

// ---- DSP twin ----

void PatchParameter_base::SendValueToDsp(std::int32_t patch, std::int32_t voice,
                                         std::uint8_t flag) {
  if (!HasValue(voice, patch)) return;
  std::int32_t size = 0;
  const std::uint8_t* data = ValueData(voice, patch, size);
  IPatchOwner* owner = manager_ ? manager_->Owner() : nullptr;
  SendToDsp(owner, [&](my_output_stream& out) {
    // Stamps are kept per patch, not per voice, so only voice 0 carries one.
    const PatchValueHead head{flag, patch, voice, size, voice == 0 ? StampOf(patch) : kNoStamp};
    WritePatchValueMessage(out, GetHandle(), {polyphonic_, IsVariableSize()}, head, data);
  });
}

void PatchParameter_base::SendIntToDsp(std::int32_t id, std::int32_t value) {
  SendToDsp(manager_ ? manager_->Owner() : nullptr,
            [&](my_output_stream& out) { WriteIntMessage(out, GetHandle(), id, value); });
}

void PatchParameter_base::SendTextToDsp(std::int32_t id, const std::u16string& text) {
  SendToDsp(manager_ ? manager_->Owner() : nullptr,
            [&](my_output_stream& out) { WriteTextMessage(out, GetHandle(), id, text); });
}

void PatchParameter_base::SendRangeToDsp(float minimum, float maximum) {
  SendToDsp(manager_ ? manager_->Owner() : nullptr,
            [&](my_output_stream& out) { WriteRangeMessage(out, GetHandle(), minimum, maximum); });
}

void PatchParameter_base::AttachDspTwin(dsp_patch_parameter_base& twin) {
  twin.RegisterHandle(GetHandle());
  twin.SetPolyphonic(polyphonic_);
  twin.SetPolyphonicGate(polyphonicGate_);
  twin.SetSendImmediately(sendImmediately_);
  twin.SetHostControl(hostControl_);
  twin.SetHostParameterIndex(hostParameterIndex_);
  // The storage has to exist before the loops below fill it. A multi-patch twin gets room for
  // kPatches whatever PatchCount() says.
  twin.CreateStorage(IsSinglePatch() ? 1 : kPatches, VoiceCount());
  for (std::int32_t v = 0; v < VoiceCount(); ++v) {
    for (std::int32_t p = 0; p < PatchCount(); ++p) {
      std::int32_t size = 0;
      const std::uint8_t* data = ValueData(v, p, size);
      twin.SetRawValue(v, p, data, size);
    }
  }
  // A new engine (a restart's) keeps the order of the changes it starts with.
  for (std::int32_t p = 0; p < PatchCount(); ++p) twin.SetStamp(p, StampOf(p));
  twin.KeepEngineSetting();
  // Virtual, so the typed class hands over its own range or text.
  CopyMetadataToDsp(twin);
  twin.SetSysexText(sysex_);
  twin.SetAutomation(automation_);
}

void PatchParameter_base::OnQueMessage(std::int32_t id, my_input_stream& stream) {
  if (id == kMsgLearnt) {
    // The code came from the DSP side, so it is stored and announced but not sent back.
    stream >> automation_;
    NotifyFieldChanged(patch_field::kAutomation, 0);
  } else if (id == kMsgPatchValue) {
    std::uint8_t flag = 0;
    stream >> flag;
    // One byte carries two things: the kPatchValuesStamped bit tells ReadValues to expect stamps,
    // and the remaining bits go to noAutomation_. Both members apply to this message alone and are
    // reset after ReadValues, or later changes would be handled as part of it.
    noAutomation_ = flag & ~kPatchValuesStamped;
    stampedValues_ = (flag & kPatchValuesStamped) != 0;
    ReadValues(stream);
    noAutomation_ = 0;
    stampedValues_ = false;
  } else if (id == kMsgPatchNormalised) {
    float value = 0.0f;
    stream >> value;
    // The float goes to the current patch through the typed class, which stores and notifies as
    // for any other normalised change.
    SetNormalized(value);
  }
}

}  // namespace quillon
