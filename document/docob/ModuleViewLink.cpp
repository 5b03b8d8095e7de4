#include "document/docob/ModuleViewLink.h"

#include <atomic>

namespace quillon {

namespace {
std::atomic<const ModuleViewLink*> gLink{nullptr};
}  // namespace

void SetModuleViewLink(const ModuleViewLink* link) { gLink.store(link); }

const ModuleViewLink* GetModuleViewLink() { return gLink.load(); }

}  // namespace quillon
