#include "plugin/vst/HostPace.h"

#include <algorithm>
#include <chrono>

namespace quillon {

void HostPace::Time(std::optional<double> hostSeconds) {
  Time(hostSeconds,
       std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

void HostPace::Time(std::optional<double> hostSeconds, double steadySeconds) {
  if (timed_) {
    steadyLead_ = Counted(steadyLead_, steadySeconds - lastSteady_);
    // The host's clock counts only while it moves on: the blocks since it stood still are left
    // out of its lead, as their start was not read by it.
    if (hostSeconds && lastHost_ && *hostSeconds > *lastHost_)
      hostLead_ = Counted(hostLead_, *hostSeconds - *lastHost_);
  } else {
    firstSteady_ = steadySeconds;
  }
  timed_ = true;
  pending_ = 0.0;
  lastSteady_ = steadySeconds;
  lastHost_ = hostSeconds;
}

double HostPace::Counted(double lead, double elapsed) const {
  return std::max(0.0, lead + pending_ - elapsed);
}

}  // namespace quillon
