/*
 * Converts MIDI bytes into smoothed control signals. The base class hands channel-filtered
 * messages to OnMidiData, which scales pressure and bend directly and sends controller changes to
 * OnController, where values_ holds a 14-bit word for each Controller output. Both paths end in
 * SetOutput, which sets a new ramp target and installs ProcessOutputs until the outputs have
 * settled. Open must run first, since it binds the outputs to their plugs and sets the ramp
 * length.
 */
#include "modules/control/ug_midi_controllers.h"

#include "engine/midi/MidiControllers.h"
#include "engine/midi/MidiStatus.h"
#include "engine/midi/MidiValues.h"

namespace quillon {
namespace {
// MIDI In, Channel and the four Type pins take 0 to 5; a pin added before the outputs must move
// this number.
constexpr std::int32_t kFirstOutputPin = 6;
constexpr std::int32_t kLowBytesFrom = 32, kLowBytesBelow = 64;
}  // namespace

QUILLON_REGISTER_MODULE(ug_midi_controllers, u"Controllers", 431, 292, ModuleFlag::onStructure);

void ug_midi_controllers::ListInterface(PinList& pins) {
  pins.MidiIn(u"MIDI In").Default(u"0");
  pins.EnumIn(u"Channel", &midiChannel_)
      .List(kChannelList)
      .Default(u"-1")
      .Notes(u"MIDI Channel")
      .Flags(PinFlag::audioInputMark | PinFlag::ignorePatchChange);
  for (std::int32_t k = 0; k < kControllerOutputs; ++k) {
    pins.EnumIn(u"Type", &types_[static_cast<std::size_t>(k)])
        .List(std::u16string(MidiCcEnumList))
        .Default(std::u16string(1, static_cast<char16_t>(u'1' + k)))
        .Flags(PinFlag::audioInputMark)
        .Notes(u"Choose which MIDI controller you want converted to a Voltage output");
  }
  pins.AudioOut(u"Aftertouch", &buffers_[kAftertouch]);
  pins.AudioOut(u"Bender", &buffers_[kBender]);
  for (std::int32_t k = 0; k < kControllerOutputs; ++k)
    pins.AudioOut(u"Controller", &buffers_[static_cast<std::size_t>(kFirstController + k)]);
}

std::int32_t ug_midi_controllers::Open() {
  const std::int32_t result = ug_midi_device::Open();
  // 44100 / 60 gives 735 samples.
  rampSamples_ = static_cast<std::int32_t>(SampleRate()) / 60;
  for (std::size_t i = 0; i < outputs_.size(); ++i)
    outputs_[i].Open(Plug(kFirstOutputPin + static_cast<std::int32_t>(i)));
  values_.fill(0);
  // Replaces the sleeping function set by the base Open, so the outputs are processed at least
  // once before the module sleeps.
  SetProcessFunction(&ug_midi_controllers::ProcessOutputs);
  return result;
}

void ug_midi_controllers::Resume() {
  ug_midi_device::Resume();
  for (SmoothedOutput& output : outputs_) output.Resume();
}

void ug_midi_controllers::OnMidiData(std::int64_t time, std::span<const std::uint8_t> message) {
  if (message.size() < 2) return;
  const std::int32_t d1 = message[1] & 0x7F;
  // A two-byte message is valid for channel pressure; the kinds that need a third byte test the
  // size again below.
  const std::int32_t d2 = message.size() > 2 ? message[2] & 0x7F : 0;
  switch (message[0] & midi::kKindMask) {
    case midi::kControlChange:
      if (message.size() > 2) OnController(time, d1, d2);
      break;
    case midi::kChannelPressure:
      SetOutput(time, kAftertouch, static_cast<float>(d1) * midi::kPerUnit127);
      break;
    case midi::kPitchBend:
      if (message.size() > 2)
        SetOutput(time, kBender, static_cast<float>((d2 - 64) * 128 + d1) * midi::kPerBendUnit);
      break;
    default:
      break;
  }
}

void ug_midi_controllers::OnController(std::int64_t time, std::int32_t number, std::int32_t value) {
  // The loop does not stop at a match, so several outputs can follow the same controller.
  for (std::size_t k = 0; k < types_.size(); ++k) {
    const std::int32_t type = types_[k];
    if (type < 0) continue;  // "<none>"
    std::int16_t& word = values_[k];
    if (number == type) {
      // For type 1, controller 1 sets the high part and 33 the low part. For type 40, controller
      // 72 is not below 64 and is skipped.
      SetMidi14Msb(word, value);
    } else if (number == type + kLowBytesFrom && number < kLowBytesBelow) {
      SetMidi14Lsb(word, value);
    } else {
      continue;
    }
    // Each half moves the output at once, so an MSB and LSB pair sets two targets in turn.
    SetOutput(time, kFirstController + static_cast<std::int32_t>(k), Midi14ToNormalized(word));
  }
}

void ug_midi_controllers::SetOutput(std::int64_t time, std::int32_t output, float value) {
  // The module may be asleep after earlier ramps, and the new target needs rendering.
  SetProcessFunction(&ug_midi_controllers::ProcessOutputs);
  outputs_[static_cast<std::size_t>(output)].SetValueRamped(time, value, rampSamples_);
}

void ug_midi_controllers::ProcessOutputs(std::int32_t offset, std::int32_t count) {
  bool canSleep = true;
  for (SmoothedOutput& output : outputs_) output.Process(offset, count, canSleep);
  if (canSleep) SetProcessFunction(&ug_base::SleepProcess);
}

}  // namespace quillon
