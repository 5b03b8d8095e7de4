/*
 * Passes audio through unchanged while reporting in text what it observes: state events, values
 * that move on a static input, denormals and MIDI messages. Input events set status_, and the
 * pass-through loop judges each sample against it. Two timed calls re-queue themselves: one prints
 * the voltage or denormal count while its interval is positive, the other asks the panel to
 * refresh. Signal values are multiplied by 10 to print volts.
 */
#include "modules/control/ug_monitor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "engine/midi/MidiStatus.h"
#include "engine/text/BitsAndTime.h"
#include "modules/control/ConsoleText.h"
#include "modules/control/MonitoredMidi.h"

namespace quillon {
namespace {
namespace monitor {

// Pin indices follow the order of the calls in ListInterface, with MIDI In as 0, so inserting a
// pin there shifts them.
constexpr std::int32_t kPrintTime = 4, kSignalIn = 2, kSignalOut = 3, kOverload = 9;
constexpr std::int16_t kShowVoltage = 2, kShowDenormals = 3;

// The texts are one step off the constants' names: ST_STOP is the static state, ST_STATIC the
// one-off.
const char* StreamStateName(std::int32_t state) {
  switch (state) {
    case kStateStatic:
      return "ST_STOP";
    case kStateOneOff:
      return "ST_STATIC";
    case kStateStreaming:
      return "ST_RUN";
    default:
      return "GetStatString ERROR";
  }
}

void FormatSystem(const MonitoredMidi& m, ConsoleText& text) {
  switch (m.b0) {
    case midi::kSysEx:
      m.AppendSysex(text);
      break;
    case midi::kTimeCode:
      text << "F1 ";
      text.Hex(m.b1) << " (MTC QF)";
      break;
    case midi::kClock:
      text << "CLOCK";
      break;
    case midi::kStart:
      text << "CLOCK - Start";
      break;
    case midi::kContinue:
      text << "CLOCK - Continue";
      break;
    case midi::kStop:
      text << "CLOCK - Stop";
      break;
    default:
      text << "SYSTEM  (";
      text.Hex(m.b0) << ')';
      break;
  }
}

}  // namespace monitor
}  // namespace

QUILLON_REGISTER_MODULE(ug_monitor, u"Monitor", 420, 150,
                        ModuleFlag::onPanel | ModuleFlag::onStructure);

// At rate 44100, time 5512600 is 125 s and 100 samples: minutes 2, seconds 125 - 120 = 5,
// remainder 100. The rate must not be 0; the callers here pass Rate(), which is at least 1.
void AppendMonitorTimeStamp(std::int64_t time, std::int32_t rate, ConsoleText& text) {
  const std::int64_t seconds = time / rate;
  const std::int64_t minutes = seconds / 60;
  text.Int(minutes) << ':';
  text.Int(seconds - 60 * minutes, 2) << '+';
  text.Int(time % rate, 5) << ' ';
}

void FormatMonitorMidi(std::span<const std::uint8_t> message, ConsoleText& text) {
  const MonitoredMidi m(message);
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
      text << "Pattern  (";
      text.Int(m.d1) << ')';
      break;
    case midi::kControlChange:
      text << "Control (";
      m.AppendControllerName(text, false);
      text << " 0x";
      text.Hex(m.d2) << " )";
      break;
    case midi::kProgramChange:
      text << "Prg change  (";
      text.Int(m.d1) << ')';
      break;
    case midi::kChannelPressure:
      text << "Channel Pressure  (";
      text.Int(m.d1) << ')';
      break;
    case midi::kPitchBend:
      text << "Bender  (";
      text.Int(m.d1) << ')';
      break;
    case midi::kSystem:
      monitor::FormatSystem(m, text);
      break;
    default:  // 0x10 to 0x70: data bytes where a status belongs
      text << "Byte = ";
      text.Hex(m.kind) << ' ';
      text.Hex(m.d1) << ' ';
      text.Hex(m.d2);
      break;
  }
}

// NaN equals nothing, so the first voltage printout happens whatever the input holds.
ug_monitor::ug_monitor() : lastPrintedVoltage_(std::numeric_limits<float>::quiet_NaN()) {
  AddFlags(DspFlag::noVoiceMutes);
}

void ug_monitor::ListInterface(PinList& pins) {
  pins.MidiIn(u"MIDI In").Notes(u"MIDI Input Plug");
  pins.EnumIn(u"Channel", &channel_)
      .Default(u"-1")
      .List(u"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
      .Flags(PinFlag::audioInputMark | PinFlag::ignorePatchChange)
      .Notes(u"MIDI Channel");
  pins.AudioIn(u"Signal in", &in_)
      .Default(u"0")
      .Linear()
      .Notes(u"Signal to Monitor, passed direct through to Output");
  pins.AudioOut(u"Signal Out", &out_);
  pins.DoubleIn(u"Print Time", &printTime_)
      .Default(u"0")
      .Flags(PinFlag::minimised)
      .Notes(u"Time in seconds between debug window printouts. (0 for none");
  pins.BoolIn(u"Print Input Stat Changes", &printStateChanges_)
      .Default(u"1")
      .Flags(PinFlag::minimised)
      .Notes(u"Print changes in input status to debug window");
  pins.BoolIn(u"Print 'tick' processing", &printTicks_)
      .Default(u"0")
      .Flags(PinFlag::minimised)
      .Notes(u"Prints debug info for every processed sample (passthru routine)");
  pins.EnumIn(u"Disp Mode", &displayMode_)
      .Default(u"2")
      .List(u"Func List, Func Changes, In Voltage, Denormal Count");
  pins.BoolIn(u"Use Trace Window", &useTraceWindow_)
      .Default(u"0")
      .Flags(PinFlag::minimised)
      .Notes(u"Prints debugging information to the trace window");
  pins.BoolIn(u"Engine Overload test", &overloadTest_)
      .Default(u"0")
      .Flags(PinFlag::minimised)
      .Notes(u"Overloads audio engine briefly when pressed");
}

std::int32_t ug_monitor::Rate() const {
  return std::max(static_cast<std::int32_t>(SampleRate()), 1);
}

std::int32_t ug_monitor::Open() {
  ug_base::Open();
  SetProcessFunction(&ug_monitor::ProcessPassThrough);
  // A tenth of a second, 4410 samples at 44100. The minimum of 1 keeps OnStatusTimer from
  // re-queuing itself at its own clock time.
  statusInterval_ = std::max(Rate() / 10, 1);
  // A flag left set by an earlier run would make StartPrintTimer return without queuing a call.
  printTimerRunning_ = false;
  StartPrintTimer();
  AddTimedCall<&ug_monitor::OnStatusTimer>(Clock() + statusInterval_);
  ConsoleText text;
  text << "Open";
  SendPrint(*this, text);
  return 0;
}

void ug_monitor::StartPrintTimer() {
  // A huge or non-finite "Print Time" must not overflow the interval.
  const double samples = static_cast<double>(SampleRate()) * printTime_;
  constexpr double kLongest = std::numeric_limits<std::int32_t>::max();
  printInterval_ =
      std::isnan(samples) ? 0 : static_cast<std::int32_t>(std::clamp(samples, 0.0, kLongest));
  if (printInterval_ <= 0 || printTimerRunning_) return;
  AddTimedCall<&ug_monitor::OnPrintTimer>(Clock() + printInterval_);
  printTimerRunning_ = true;
}

void ug_monitor::SendTimeStamp(std::int64_t time) {
  ConsoleText text;
  AppendMonitorTimeStamp(time, Rate(), text);
  SendPrint(*this, text);
}

void ug_monitor::ReportStaticChange(std::int64_t time, float from, float to) {
  SendTimeStamp(time);
  ConsoleText text;
  text << "Static-ERR. In ";
  text.Float(from * 10.0f) << " V -> ";
  text.Float(to * 10.0f) << " V";
  SendPrint(*this, text);
}

void ug_monitor::ProcessPassThrough(std::int32_t offset, std::int32_t count) {
  for (std::int32_t i = offset; i < offset + count; ++i) {
    const float x = in_[i];
    if (IsDenormal(x)) ++denormals_;
    // Samples that arrive before any state event are reported once: kStartupReported lies below
    // kNothingReceived, so neither branch matches again until OnInputState sets a real state.
    if (status_ == kNothingReceived) {
      status_ = kStartupReported;
      ConsoleText text;
      text << "Inp Status ERR. No Status received at startup.";
      SendPrint(*this, text);
    } else if (status_ > kNothingReceived && status_ < kStateStreaming) {
      // The first sample after a one-off may differ unreported, then the state drops to static. If
      // the input holds 0.5 and a later sample is 0.6, that sample is reported as 5 V to 6 V and
      // becomes the new reference, so one jump gives one report.
      if (x != previous_ && status_ <= kStateStatic)
        ReportStaticChange(Clock() + (i - offset), previous_, x);
      if (status_ == kStateOneOff) status_ = kStateStatic;
    }
    previous_ = x;
    out_[i] = x;
  }
}

void ug_monitor::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t state) {
  switch (plug->index) {
    case monitor::kSignalIn:
      OnInputState(state);
      break;
    case monitor::kPrintTime:
      StartPrintTimer();
      break;
    case monitor::kOverload:
      // Deliberate: the user asked to stall the engine once, for a bounded time.
      if (overloadTest_)
        std::this_thread::sleep_for(std::chrono::milliseconds(kOverloadMilliseconds));
      break;
    default:
      break;
  }
}

// Stores static as one-off, so that the first sample after either event may bring a new value
// without a Static-ERR report. The state as received, not the stored one, is printed and sent to
// the output.
void ug_monitor::OnInputState(std::int32_t state) {
  const std::int32_t old = status_;
  status_ = state == kStateStatic ? kStateOneOff : state;
  UPlug* in = Plug(monitor::kSignalIn);
  if (printStateChanges_) {
    SendTimeStamp(Clock());
    ConsoleText text;
    text << "Inp " << monitor::StreamStateName(state) << ".   ";
    text.Float(in->GetValue() * 10.0f) << " V";
    SendPrint(*this, text);
    reportedState_ = state;
    SendRefreshToGui();
  }
  if (status_ == kStateOneOff) {
    const float v = in->GetValue();
    // The old state is still one-off only if no sample has passed since the last event, because
    // the pass-through turns it static. Two events at 0.5 in that window report the second one;
    // repeats of 0 are left out.
    if (old == kStateOneOff && lastOneOff_ != 0.0f && v == lastOneOff_) {
      SendTimeStamp(Clock());
      ConsoleText text;
      text << "Unnesc ST_STATIC. Input ";
      text.Float(v * 10.0f) << " V ->  ";
      text.Float(v * 10.0f) << " V";
      SendPrint(*this, text);
    }
    lastOneOff_ = v;
  }
  Plug(monitor::kSignalOut)->TransmitState(Clock(), state);
}

// When Print Time has gone to 0, the pending call may still print once, then clears the flag so
// that StartPrintTimer can queue a new call later.
void ug_monitor::OnPrintTimer() {
  ConsoleText text;
  if (displayMode_ == monitor::kShowVoltage) {
    const float v = Plug(monitor::kSignalIn)->GetValue();
    if (!(v == lastPrintedVoltage_)) {
      lastPrintedVoltage_ = v;
      text.Double(static_cast<double>(v) * 10.0) << " Volts\n";
    }
  } else if (displayMode_ == monitor::kShowDenormals && denormals_ != lastPrintedCount_) {
    lastPrintedCount_ = denormals_;
    text.Int(denormals_) << " Denormals\n";
  }
  if (text.Size() > 0) SendPrint(*this, text);
  if (printInterval_ > 0) {
    AddTimedCall<&ug_monitor::OnPrintTimer>(Clock() + printInterval_);
  } else {
    printTimerRunning_ = false;
  }
}

// With no new event between, a reported one-off gives two refreshes: the first tick records it and
// moves reportedState_ on to static, and the next tick sees that difference and refreshes again.
void ug_monitor::OnStatusTimer() {
  if (reportedState_ != lastRefreshedState_) {
    SendRefreshToGui();
    lastRefreshedState_ = reportedState_;
    if (reportedState_ == kStateOneOff) reportedState_ = kStateStatic;
  }
  AddTimedCall<&ug_monitor::OnStatusTimer>(Clock() + statusInterval_);
}

// Time stamp, message and line break share one ConsoleText, so they go out in a single print.
// Events of other types are left to the base class.
void ug_monitor::HandleEvent(TimedEvent* event) {
  if (event->type != UET_EVENT_MIDI) {
    ug_base::HandleEvent(event);
    return;
  }
  ConsoleText line;
  AppendMonitorTimeStamp(Clock(), Rate(), line);
  FormatMonitorMidi(MonitoredMidi::BytesOf(*event), line);
  line << "\n";
  SendPrint(*this, line);
}

}  // namespace quillon
