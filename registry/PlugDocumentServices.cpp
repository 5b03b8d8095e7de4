#include "registry/PlugDocumentServices.h"

namespace quillon {
namespace {
PlugDocumentServices* installed = nullptr;
}

PlugDocumentServices* PlugDocumentServices::Installed() { return installed; }

void PlugDocumentServices::Install(PlugDocumentServices* services) { installed = services; }

}  // namespace quillon
