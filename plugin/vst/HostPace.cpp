#include "plugin/vst/HostPace.h"

#include <algorithm>
#include <chrono>

namespace quillon {

void HostPace::Block(std::optional<double> hostSeconds, std::int32_t frames, double rate) {
  const bool hostMoved = hostSeconds && lastHost_ && *hostSeconds > *lastHost_;
  if (hostMoved) {
    Count(*hostSeconds - *lastHost_);
    lastSteady_.reset();
  } else if (!lastSteady_ || pending_ >= kSteadySpan) {
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // Blocks since the host's clock last moved are left out: their start was not read.
    if (lastSteady_) Count(now - *lastSteady_);
    pending_ = 0.0;
    lastSteady_ = now;
  }
  lastHost_ = hostSeconds;
  pending_ += rate > 0.0 ? frames / rate : 0.0;
}

void HostPace::Count(double elapsed) {
  lead_ = std::max(0.0, lead_ + pending_ - elapsed);
  pending_ = 0.0;
}

}  // namespace quillon
