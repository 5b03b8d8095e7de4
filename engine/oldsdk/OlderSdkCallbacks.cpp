/*
 * Routes calls from older-SDK libraries to the wrapper named in the calling descriptor.
 * CallMainFor keeps the wrapper in a static pointer while a library's main runs, because the
 * library may call back before its host slot is written, and HostCallback1 falls back to that
 * pointer. HostCallback2 has no such fallback: without a wrapper it answers only the version
 * number or -1.
 */
#include "engine/oldsdk/OlderSdkCallbacks.h"

#include <mutex>

#include "engine/oldsdk/ug_plugin2.h"

namespace quillon::oldsdk {
namespace {

// Held while a "main" runs; the pending wrapper is valid only under it.
std::recursive_mutex& ModuleLock() {
  static std::recursive_mutex lock;
  return lock;
}
ug_plugin* pendingWrapper = nullptr;

}  // namespace

std::intptr_t HostCallback1(void* descriptor, std::int32_t opcode, std::intptr_t index,
                            std::intptr_t value, void* pointer, float option) {
  auto* d = static_cast<DspDescriptor1*>(descriptor);
  auto* wrapper = d ? static_cast<ug_plugin*>(d->host) : nullptr;
  if (!wrapper) wrapper = pendingWrapper;
  return wrapper ? wrapper->OnHostCall(opcode, index, value, pointer, option) : 0;
}

std::intptr_t HostCallback2(void* descriptor, std::int32_t opcode, std::intptr_t index,
                            std::intptr_t value, void* pointer, float option) {
  auto* d = static_cast<DspDescriptor2*>(descriptor);
  auto* wrapper = d ? static_cast<ug_plugin2*>(d->host) : nullptr;
  if (!wrapper) return opcode == kHostVersion ? kHostVersionNumber : kForeignDescriptor;
  if (!wrapper->Owns(descriptor) && opcode != kHostVersion) return kForeignDescriptor;
  return wrapper->OnHostCall(opcode, index, value, pointer, option);
}

void* CallMainFor(MainFunction main, ug_plugin& wrapper) {
  std::lock_guard lock(ModuleLock());
  pendingWrapper = &wrapper;
  void* descriptor = nullptr;
  try {
    descriptor = main(&HostCallback1);
  } catch (...) {
    descriptor = nullptr;
  }
  // Reached after a throw too, so the pointer does not outlast the call that set it.
  pendingWrapper = nullptr;
  return descriptor;
}

}  // namespace quillon::oldsdk
