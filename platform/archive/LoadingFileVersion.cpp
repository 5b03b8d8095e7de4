/*
 * Holds one atomic file version, which starts as the current one.
 */
#include "platform/archive/LoadingFileVersion.h"

#include <atomic>

namespace quillon {
namespace {

std::atomic<std::int32_t>& Version() {
  static std::atomic<std::int32_t> version{kCurrentFileVersion};
  return version;
}

}  // namespace

// Relaxed order suffices for the number alone; it publishes no other data.
std::int32_t LoadingFileVersion() { return Version().load(std::memory_order_relaxed); }

void SetLoadingFileVersion(std::int32_t version) {
  Version().store(version, std::memory_order_relaxed);
}

}  // namespace quillon
