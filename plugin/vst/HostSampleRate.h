#pragma once
// The host's sample rate requests: a rate outside the engine's range (SampleRateRange.h) is
// refused and the plug-in keeps the rate it has (44100 Hz until a host sets one). The log says so
// once, not again until the rate changes: a host that repeats a bad rate is told once.
//
// The dispatcher's thread (the host's GUI thread); whether the engine runs does not matter, as an
// accepted rate only takes effect at the next resume.

namespace quillon {

class HostSampleRate {
 public:
  // True when `rate` may replace `current`; otherwise the refusal is logged when due.
  bool Accepts(float rate, float current);

 private:
  bool hostSetOne_ = false;  // a rate from the host was accepted
  bool told_ = false;        // a refusal is in the log since the rate last changed
};

}  // namespace quillon
