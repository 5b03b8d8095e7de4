/*
 * Keeps one unowned pointer to the services; Install swaps it and returns the old one for
 * restoring.
 */
#include "registry/PlugDocumentServices.h"

#include <utility>

namespace quillon {
namespace {
PlugDocumentServices* installed = nullptr;
}

PlugDocumentServices* PlugDocumentServices::Installed() { return installed; }

PlugDocumentServices* PlugDocumentServices::Install(PlugDocumentServices* services) {
  return std::exchange(installed, services);
}

}  // namespace quillon
