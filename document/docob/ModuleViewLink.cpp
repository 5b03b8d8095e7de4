#include "document/docob/ModuleViewLink.h"

#include <atomic>

namespace quillon {

namespace {
std::atomic<const ModuleViewLink*> gLink{nullptr};
}  // namespace

const ModuleViewLink* SetModuleViewLink(const ModuleViewLink* link) { return gLink.exchange(link); }

const ModuleViewLink* GetModuleViewLink() { return gLink.load(); }

}  // namespace quillon
