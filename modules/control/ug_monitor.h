#pragma once
// "Monitor": a diagnostic pass-through. "Signal in" goes unchanged to "Signal Out" while the
// module reports on its panel console: the input's stream-state changes ("Inp ST_RUN.   0 V"),
// a change of a static input that no stream event announced ("Static-ERR. In a V -> b V"), a
// one-off that repeats the value ("Unnesc ST_STATIC"), every "Print Time" seconds the input
// voltage ("Disp Mode" 2, when it changed) or the count of denormal input samples (mode 3, when
// it grew), and a time-stamped line per MIDI message ("0: 2+    0 Note On  (60,100)": minutes,
// seconds, samples). It asks the panel to refresh a tenth of a second after a reported change.
//
// "Engine Overload test": turning it on stalls the audio thread for 300 ms, once per switch-on,
// so that a user can see how host and engine ride out an overload. The stall is deliberate,
// bounded and only on request.
//
// "Print Time" arrives as a pin value after Open, so a new value (re)starts the print timer.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread, formatting without allocating.

#include <cstdint>
#include <span>

#include "engine/module/ModuleClass.h"

namespace quillon {

class ConsoleText;

// "m:ss+sssss " of sample time `time` at the integer sample rate `rate`.
void AppendMonitorTimeStamp(std::int64_t time, std::int32_t rate, ConsoleText& text);
// The Monitor's text of one MIDI message (without time stamp and line break).
void FormatMonitorMidi(std::span<const std::uint8_t> message, ConsoleText& text);

class ug_monitor : public ug_base {
 public:
  static constexpr std::int32_t kOverloadMilliseconds = 300;

  ug_monitor();
  void HandleEvent(TimedEvent* event) override;
  ug_base* Create() override { return new ug_monitor; }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;

  void ProcessPassThrough(std::int32_t offset, std::int32_t count);

 private:
  // The input's last state as the pass-through treats it (0 to 2), or one of these.
  static constexpr std::int32_t kNothingReceived = -1000;
  static constexpr std::int32_t kStartupReported = -1001;

  void OnInputState(std::int32_t state);
  void StartPrintTimer();
  void OnPrintTimer();
  void OnStatusTimer();
  void SendTimeStamp(std::int64_t time);
  void ReportStaticChange(std::int64_t time, float from, float to);
  std::int32_t Rate() const;

  std::int16_t channel_ = -1;
  std::int16_t displayMode_ = 2;
  double printTime_ = 0.0;
  bool printStateChanges_ = true;
  bool printTicks_ = false;
  bool useTraceWindow_ = false;
  bool overloadTest_ = false;
  float* in_ = nullptr;
  float* out_ = nullptr;

  std::int32_t status_ = kNothingReceived;
  std::int32_t reportedState_ = 0;
  std::int32_t lastRefreshedState_ = 0;
  std::int32_t denormals_ = 0;
  std::int32_t lastPrintedCount_ = -1;
  float previous_ = 0.0f;
  float lastPrintedVoltage_;
  float lastOneOff_ = -100000000.0f;
  std::int32_t printInterval_ = 0;
  std::int32_t statusInterval_ = 1;
  bool printTimerRunning_ = false;
};

}  // namespace quillon
