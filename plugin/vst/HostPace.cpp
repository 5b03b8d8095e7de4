#include "plugin/vst/HostPace.h"

#include <algorithm>
#include <chrono>

namespace quillon {

void HostPace::Block(std::optional<double> hostSeconds, std::int32_t frames, double rate) {
  const double steady =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  if (started_) {
    const bool hostMoved = hostSeconds && lastHost_ && *hostSeconds > *lastHost_;
    const double elapsed = hostMoved ? *hostSeconds - *lastHost_ : steady - lastSteady_;
    lead_ = std::max(0.0, lead_ + lastSound_ - elapsed);
  }
  started_ = true;
  lastSteady_ = steady;
  lastHost_ = hostSeconds;
  lastSound_ = rate > 0.0 ? frames / rate : 0.0;
}

}  // namespace quillon
