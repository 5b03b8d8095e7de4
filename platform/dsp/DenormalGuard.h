#pragma once
// Scoped flush-to-zero and denormals-are-zero for the SSE unit of the calling thread. The guard
// saves MXCSR on construction, sets FTZ and DAZ, and writes the saved value back on every exit
// from the scope (return or exception), so guards nest and the host's own mode survives.
// Use on the thread that runs the block; never allocates or blocks. Writing MXCSR costs several
// times reading it, so a guard writes only a mode that differs (a nested guard writes none).

#include <cstdint>
#include <xmmintrin.h>

namespace quillon::platform {

class DenormalGuard {
 public:
  static constexpr std::uint32_t kFlushToZero = 0x8000;       // FTZ: denormal results become 0
  static constexpr std::uint32_t kDenormalsAreZero = 0x0040;  // DAZ: denormal inputs read as 0

  DenormalGuard() noexcept : saved_(_mm_getcsr()) {
    const std::uint32_t mode = saved_ | kFlushToZero | kDenormalsAreZero;
    if (mode != saved_) _mm_setcsr(mode);
  }
  ~DenormalGuard() {
    if (_mm_getcsr() != saved_) _mm_setcsr(saved_);
  }

  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;

 private:
  std::uint32_t saved_;
};

}  // namespace quillon::platform
