/*
 * Turns presses on the panel's keyboard into three-byte MIDI note messages. OnGuiNotify picks the
 * kind and velocity, Queue builds the bytes and puts FlushMessages back as the process function,
 * and FlushMessages sends the batch and sleeps until the next Queue wakes the module. The queue is
 * emptied only through SendQueued, so the order holds whichever path calls it.
 */
#include "modules/control/ug_midi_keyboard.h"

#include "modules/control/ug_midi_device.h"

#include "engine/midi/MidiStatus.h"

namespace quillon {
namespace {
constexpr std::uint8_t kOnVelocity = 0x5A, kOffVelocity = 0x40;
}  // namespace

QUILLON_REGISTER_MODULE(ug_midi_keyboard, u"KeyBoard", 464, 32828,
                        ModuleFlag::onPanel | ModuleFlag::onStructure);

ug_midi_keyboard::ug_midi_keyboard() { SetProcessFunction(&ug_midi_keyboard::FlushMessages); }

void ug_midi_keyboard::ListInterface(PinList& pins) {
  pins.EnumIn(u"Channel", &channel_)
      .List(ug_midi_device::kChannelList)
      .Default(u"0")
      .Notes(u"MIDI Channel")
      .Flags(PinFlag::audioInputMark | PinFlag::ignorePatchChange);
  pins.MidiOut(u"MIDI Out", &midiOut_);
}

void ug_midi_keyboard::OnGuiNotify(std::int32_t code, std::int32_t value) {
  if (code == kKeyDown) {
    Queue(midi::kNoteOn, value, kOnVelocity);
  } else if (code == kKeyUp) {
    if (value >= 0) Queue(midi::kNoteOff, value, kOffVelocity);
  } else {
    ug_base::OnGuiNotify(code, value);
  }
}

void ug_midi_keyboard::Queue(std::uint8_t kind, std::int32_t key, std::uint8_t velocity) {
  Wake();
  SetProcessFunction(&ug_midi_keyboard::FlushMessages);
  if (queued_ == queue_.size()) SendQueued();  // keeps the order and loses no key-up
  // A stored channel outside 0..15 would spill into the status kind.
  const auto channel = static_cast<std::uint8_t>(channel_ > 0 && channel_ < 16 ? channel_ : 0);
  // The kind plus the zero-based channel gives the status byte: a note-on with channel_ 2 is 0x90
  // + 2 = 0x92. The mask keeps the key a legal data byte, so key 130 becomes 2.
  queue_[queued_++] = {
      {static_cast<std::uint8_t>(kind + channel), static_cast<std::uint8_t>(key & 0x7F), velocity}};
}

void ug_midi_keyboard::SendQueued() {
  for (std::size_t i = 0; i < queued_; ++i) midiOut_.Send(Clock(), queue_[i].bytes, 3);
  queued_ = 0;
}

void ug_midi_keyboard::FlushMessages(std::int32_t, std::int32_t) {
  SendQueued();
  Sleep();
}

}  // namespace quillon
