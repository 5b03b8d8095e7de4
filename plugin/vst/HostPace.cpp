#include "plugin/vst/HostPace.h"

#include <algorithm>
#include <chrono>

namespace quillon {

void HostPace::Time(std::optional<double> hostSeconds) {
  timed_ = true;
  const std::optional<double> lastHost = lastHost_;
  lastHost_ = hostSeconds;
  if (hostSeconds && lastHost && *hostSeconds > *lastHost) {
    Count(*hostSeconds - *lastHost);
    lastSteady_.reset();
    return;
  }
  const double now =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  // Blocks since the host's clock last moved are left out: their start was not read.
  if (lastSteady_) Count(now - *lastSteady_);
  pending_ = 0.0;
  lastSteady_ = now;
}

void HostPace::Count(double elapsed) {
  lead_ = std::max(0.0, lead_ + pending_ - elapsed);
  pending_ = 0.0;
}

}  // namespace quillon
