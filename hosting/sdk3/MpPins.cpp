/*
 * Pins register with their owning module while they are constructed. Events the owner passes on
 * then update an input's stored state, or go back to the owner as MIDI messages. Outputs report to
 * the host at the owner's block position; without a host they keep their state and send nothing.
 */
#include "hosting/sdk3/MpPins.h"

#include <cstring>

#include "hosting/sdk3/MpPluginBase.h"

namespace quillon::qnsdk {

MpPinBase::MpPinBase(MpPluginBase& owner, std::int32_t id, std::int32_t direction,
                     std::int32_t datatype)
    : owner_(owner), id_(id), direction_(direction), datatype_(datatype) {
  // Works this early because the module's base, with its pin map, is built before the module's
  // member pins.
  owner.RegisterPin(*this);
}

void MpPinBase::OnEvent(const MpEvent& event) {
  if (event.eventType == kMpEventStreamingStart) streaming_ = true;
  if (event.eventType == kMpEventStreamingStop) streaming_ = false;
}

float MpAudioInPin::Value(std::int32_t index) const {
  if (!buffer_) return 0.0f;
  return buffer_[index < 0 ? owner_.BlockPosition() : index];
}

void MpAudioOutPin::SetStreaming(bool streaming) {
  streaming_ = streaming;
  if (IMpHost* host = owner_.Host())
    host->setPinStreaming(owner_.BlockPosition(), Id(), streaming ? 1 : 0);
}

void MpFloatInPin::OnEvent(const MpEvent& event) {
  MpPinBase::OnEvent(event);
  // A payload of another size leaves the previous value in place.
  if (event.eventType == kMpEventPinValue && event.parm2 == sizeof value_)
    std::memcpy(&value_, &event.parm3, sizeof value_);
}

void MpFloatOutPin::Set(float value) {
  value_ = value;
  SendValue();
}

void MpFloatOutPin::SendValue() {
  if (IMpHost* host = owner_.Host())
    host->setPin(owner_.BlockPosition(), Id(), sizeof value_, &value_);
}

void MpMidiInPin::OnEvent(const MpEvent& event) {
  if (event.eventType != kMpEventMidi || event.parm2 <= 0) return;
  // A 3-byte message lies in parm3 itself; from 5 bytes on, parm3 is too small and extraData
  // points to them.
  const auto* bytes = event.parm2 > 4 ? reinterpret_cast<const std::uint8_t*>(event.extraData)
                                      : reinterpret_cast<const std::uint8_t*>(&event.parm3);
  if (bytes) owner_.OnMidiMessage(Id(), bytes, event.parm2);
}

}  // namespace quillon::qnsdk
