/*
 * Keeps the panel's builder in one atomic pointer; the exchange returns the previous one, so a
 * caller can restore it.
 */
#include "document/docob/ModuleViewLink.h"

#include <atomic>

namespace quillon {

namespace {
std::atomic<const ModuleViewLink*> gViewLink{nullptr};
}  // namespace

const ModuleViewLink* SetModuleViewLink(const ModuleViewLink* link) {
  return gViewLink.exchange(link);
}

const ModuleViewLink* GetModuleViewLink() { return gViewLink.load(); }

}  // namespace quillon
