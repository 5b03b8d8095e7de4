/*
 * Tests each requested rate against the engine's range and builds the log line for a refusal, with
 * two flags remembering what was accepted and logged.
 */
#include "plugin/vst/HostSampleRate.h"

#include <charconv>
#include <string>

#include "engine/master/SampleRateRange.h"
#include "platform/files/MessageLog.h"

namespace quillon {
namespace {

// The shortest text that reads back as the same number: "0.001", "44100", "nan".
std::string Number(float value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, error == std::errc() ? end : text);
}

}  // namespace

bool HostSampleRate::Accepts(float rate, float current) {
  if (IsEngineSampleRate(rate)) {
    // Accepting the current rate again keeps the mark: at 44100, a host alternating 0 and 44100 is
    // logged once, while an accepted 48000 lets the next refusal be logged.
    if (rate != current) told_ = false;
    hostSetOne_ = true;
    return true;
  }
  if (!told_) {
    told_ = true;
    platform::AppendToMessageLog(
        platform::MessageLogPath(),
        "The host asked for a sample rate of " + Number(rate) + " Hz; the plug-in runs at " +
            Number(static_cast<float>(kLowestSampleRate)) + " to " +
            Number(static_cast<float>(kHighestSampleRate)) + " Hz and keeps " + Number(current) +
            " Hz" + (hostSetOne_ ? "" : " (its rate until the host sets one)"));
  }
  return false;
}

}  // namespace quillon
