#pragma once
// How far the host's blocks have come ahead of real time, for the modules that leave file work to
// a worker: a host that renders faster than real time without saying it renders offline loses
// nothing either, once its blocks are far enough ahead of the clock for the audio thread to wait
// for the disk. A lead is the sound of the blocks less the time between their starts, never below
// 0 (a pause gives no credit for a later burst); it is no more than the slack a live host has
// before its deadline, so waiting for less than it never makes a live host late. Two clocks time
// the blocks' starts: the steady clock, and the host's own (its time info's system time) while it
// moves on. The lead is the larger of the two: a host whose clock is only its sample position
// runs ahead by ours, and one whose clock runs ahead of ours says so by its own. Readings are
// taken only once the blocks since the last hold kSpan of sound: asking the host and reading the
// clock cost a block of 32 samples about a twentieth of its own cost, and the lead needs no finer
// steps.
//
// A lead of kNoDeadline takes that much sound to build, while a fast host's first blocks may
// already need the disk. Until kAhead has passed by the steady clock since the first block,
// though, a live host's blocks (its buffers filling) come as fast as any: the pace is not known,
// and the audio thread may do file work rather than lose it; a live host whose disk is slower than
// that may have a late block there in place of silence. A host more than 3.5 times faster than
// real time shows its lead before then, so none of its blocks finds the wait barred.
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
  static constexpr double kSpan = 0.005;

  // True when this block's start is to be timed (by Time, before Sound).
  bool Due() const { return !timed_ || pending_ >= kSpan; }
  // The block's start: `hostSeconds`, the host's time for it, if it gave one; the steady clock's
  // `steadySeconds`, read here when not given.
  void Time(std::optional<double> hostSeconds);
  void Time(std::optional<double> hostSeconds, double steadySeconds);
  // Every block, after its start was timed if due: `frames` at `rate`.
  void Sound(std::int32_t frames, double rate) { pending_ += rate > 0.0 ? frames / rate : 0.0; }
  void Reset() { *this = HostPace(); }
  bool Ahead() const { return Lead() >= kAhead; }
  // Seconds the blocks are ahead of real time: no more than a live host's slack before its
  // deadline, so a wait shorter than it never makes the host late.
  double Lead() const { return hostLead_ > steadyLead_ ? hostLead_ : steadyLead_; }
  bool NoDeadline() const { return Lead() >= kNoDeadline; }
  // The audio thread may wait for file work: the host has no deadline, or its pace is not known
  // yet (less than kAhead by the steady clock since the first block was timed).
  bool MayWait() const { return NoDeadline() || lastSteady_ - firstSteady_ < kAhead; }

 private:
  // `lead` with the sound since the last reading, less the time that passed, joined.
  double Counted(double lead, double elapsed) const;

  double hostLead_ = 0.0;
  double steadyLead_ = 0.0;
  double pending_ = 0.0;  // seconds of sound of the blocks since the last reading
  bool timed_ = false;
  double firstSteady_ = 0.0;
  double lastSteady_ = 0.0;
  std::optional<double> lastHost_;
};

}  // namespace quillon
