/*
 * Prints incoming MIDI as readable console lines. HandleEvent takes the bytes out of each MIDI
 * event, FormatMidiMonitorLine decodes them through MonitoredMidi and picks the system or the
 * channel formatter, and the finished line is wrapped once and handed to SendPrint. The formatters
 * only append to the ConsoleText they are given, so prefix, message and line break have to be
 * added in that order.
 */
#include "modules/control/ug_midi_monitor.h"

#include <algorithm>

#include "engine/midi/MidiStatus.h"
#include "modules/control/ConsoleText.h"
#include "modules/control/MonitoredMidi.h"

namespace quillon {
namespace {

constexpr std::int32_t kWrapAt = 40;
constexpr std::int32_t kWrapIndent = 28;

// Reached only when the kind is 0xF0. There the low nibble tells the message and not a channel, so
// the switch is on the whole first byte.
void FormatSystem(const MonitoredMidi& m, ConsoleText& text) {
  switch (m.b0) {
    case midi::kSysEx:
      m.AppendSysex(text);
      break;
    case midi::kTimeCode:
      text << "F1 ";
      text.Hex(m.b1) << " (MTC QF)";
      break;
    case midi::kSongPosition:
      text << "F2 ";
      text.Hex(m.b1).Hex(m.b2) << " (SPP)";
      break;
    case midi::kSongSelect:
      text << "F3 ";
      text.Hex(m.b1) << " (SS)";
      break;
    case midi::kTuneRequest:
      text << "F6 - Tune Request";
      break;
    case midi::kClock:
      text << "F8 - CLOCK";
      break;
    case midi::kStart:
      text << "FA - CLOCK - Start";
      break;
    case midi::kContinue:
      text << "FB - CLOCK - Continue";
      break;
    case midi::kStop:
      text << "FC - CLOCK - Stop";
      break;
    case midi::kActiveSensing:
      text << "FE - Active Sensing";
      break;
    case midi::kSystemReset:
      text << "FF - System Reset";
      break;
    default:
      text << "SYSTEM (";
      text.Hex(m.b1) << ')';
      break;
  }
}

void FormatChannelMessage(const MonitoredMidi& m, ConsoleText& text) {
  switch (m.kind) {
    case 0x00:
      text << "Zeros bytes!";
      break;
    case midi::kNoteOff:
      text << "Note Off  (";
      text.Int(m.d1) << ',';
      text.Int(m.d2) << ')';
      break;
    case midi::kNoteOn:
      text << "Note On  (";
      text.Int(m.d1) << ',';
      text.Int(m.d2) << ')';
      break;
    case midi::kPolyPressure:
      text << "Aftertouch  (";
      text.Int(m.d1) << ',';
      text.Int(m.d2) << ')';
      break;
    case midi::kControlChange:
      text << "CC";
      text.Int(m.d1) << ':';
      // The value is padded to three places, so the names of successive changes of one controller
      // line up.
      text.Int(m.d2, 3) << ' ';
      m.AppendControllerName(text, true);
      break;
    case midi::kProgramChange:
      text << "Prg change  (";
      // Program data 0 to 127 is shown as 1 to 128.
      text.Int(m.d1 + 1) << ')';
      break;
    case midi::kChannelPressure:
      text << "Channel Pressure  (";
      text.Int(m.d1) << ')';
      break;
    case midi::kPitchBend: {
      // Joins the two 7-bit halves, high half centred on 64, into -8192 to 8191: bytes 0 and 64
      // give 0, bytes 127 and 127 give 127 + 63 * 128 = 8191.
      const std::int32_t v =
          static_cast<std::int32_t>(m.d1) + (static_cast<std::int32_t>(m.d2) - 64) * 128;
      text << "Bender  (";
      text.Int(v) << ") ";
      text.Float(static_cast<float>(v) * midi::kPerBendUnit);
      break;
    }
    default:  // 0x10 to 0x70: data bytes where a status belongs
      text << "Byte = ";
      text.Hex(m.kind) << ' ';
      text.Hex(m.d1) << ' ';
      text.Hex(m.d2);
      break;
  }
}

}  // namespace

// A line of exactly 40 characters stays whole. One of 50 becomes 40 characters, the break, 28
// blanks and the last 10; a longer rest is not broken again.
void WrapMidiMonitorLine(ConsoleText& line) {
  if (line.Size() <= kWrapAt) return;
  ConsoleText rest;
  // The tail has to be copied before Cut removes it from the line.
  rest << line.View().substr(kWrapAt);
  line.Cut(kWrapAt);
  line << "\n";
  for (std::int32_t k = 0; k < kWrapIndent; ++k) line << ' ';
  line << rest.View();
}

QUILLON_REGISTER_MODULE(ug_midi_monitor, u"MIDI Monitor", 477, 150,
                        ModuleFlag::onPanel | ModuleFlag::onStructure);

void FormatMidiMonitorLine(std::span<const std::uint8_t> message, ConsoleText& text) {
  const MonitoredMidi m(message);
  if (m.kind == midi::kSysEx) {
    FormatSystem(m, text);
  } else {
    text << 'C';
    // The low nibble is the zero-based channel: status 0x93 prints as C4.
    text.Int((m.b0 & 0x0F) + 1) << ' ';
    FormatChannelMessage(m, text);
  }
  // Wrapping comes before the final break is added, or that break would count as a character and a
  // 40-character line would be split.
  WrapMidiMonitorLine(text);
  text << "\n";
}

void ug_midi_monitor::ListInterface(PinList& pins) {
  pins.MidiIn(u"MIDI In").Notes(u"MIDI Input Plug");
  pins.EnumIn(u"Channel", &channel_)
      .Default(u"-1")
      .List(u"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
      .Flags(PinFlag::audioInputMark | PinFlag::ignorePatchChange)
      .Notes(u"MIDI Channel");
}

std::int32_t ug_midi_monitor::Open() {
  ug_base::Open();
  ConsoleText text;
  text << "Sound ON";
  SendPrint(*this, text);
  SetProcessFunction(&ug_base::SleepProcess);
  return 0;
}

void ug_midi_monitor::HandleEvent(TimedEvent* event) {
  if (event->type != UET_EVENT_MIDI) {
    ug_base::HandleEvent(event);
    return;
  }
  ConsoleText line;
  FormatMidiMonitorLine(MonitoredMidi::BytesOf(*event), line);
  SendPrint(*this, line);
}

}  // namespace quillon
