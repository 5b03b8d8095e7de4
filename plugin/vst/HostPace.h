#pragma once
// How far the host's blocks have come ahead of real time, for the modules that leave file work to
// a worker: a host that renders faster than real time without saying it renders offline loses
// nothing either, once its blocks are far enough ahead of the clock for the audio thread to wait
// for the disk. The lead is the sound of the blocks less the time between their starts, never
// below 0 (a pause gives no credit for a later burst); it is no more than the slack a live host
// has before its deadline, so waiting for less than it never makes a live host late. A block's
// time is the host's own (its time info's system time) when it gives one that moves on, else the
// steady clock's, read once the blocks since its last reading hold kSteadySpan of sound: reading it
// costs a small block a tenth of its own cost, and the lead needs no finer steps.
//
// Audio thread; Reset while no block runs.

#include <cstdint>
#include <optional>

namespace quillon {

class HostPace {
 public:
  // Seconds of lead from which the host renders faster than real time, and from which the audio
  // thread may wait for the disk: more than a live host's buffers hold.
  static constexpr double kAhead = 0.1;
  static constexpr double kNoDeadline = 0.25;
  static constexpr double kSteadySpan = 0.005;

  // At the start of a block of `frames` at `rate`; `hostSeconds`: the host's time for it, if any.
  void Block(std::optional<double> hostSeconds, std::int32_t frames, double rate);
  void Reset() { *this = HostPace(); }
  bool Ahead() const { return lead_ >= kAhead; }
  bool NoDeadline() const { return lead_ >= kNoDeadline; }

 private:
  // The sound since the last time read, less the time that passed, joins the lead.
  void Count(double elapsed);

  double lead_ = 0.0;
  double pending_ = 0.0;              // seconds of sound of the blocks since the last time read
  std::optional<double> lastSteady_;  // none while the host's clock times the blocks
  std::optional<double> lastHost_;
};

}  // namespace quillon
