/*
 * Keeps the tree reader in one atomic pointer, null until installed; the release store pairs with
 * the acquire load.
 */
#include "plugin/project/HostStructure.h"

#include <atomic>

namespace quillon {
namespace {

std::atomic<ProjectTreeReader> gReader{nullptr};

}  // namespace

void SetProjectTreeReader(ProjectTreeReader reader) {
  gReader.store(reader, std::memory_order_release);
}

ProjectTreeReader GetProjectTreeReader() { return gReader.load(std::memory_order_acquire); }

}  // namespace quillon
