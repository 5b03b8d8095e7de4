/*
 * Loads a plug-in library, calls its entry and forwards calls into the plug-in behind exception
 * barriers. Load runs a chain of checks, and a failure after the library is in frees it again
 * before reporting. The host is found in two ways: through a thread-local value while the entry
 * runs, and afterwards through a reserved field of the plug-in's record.
 */
#include "hosting/vst2host/Vst2Library.h"

#include <mutex>

#include "platform/vst2/Opcodes.h"

namespace quillon::hosting {
namespace {

using namespace quillon::vst2;

// Entry calls of the process, one at a time.
std::mutex& EntryLock() {
  static std::mutex lock;
  return lock;
}
// The entry call running on this thread, if any: its callback and host. A call the plug-in makes
// from another thread before its record is known reaches no host.
struct Pending {
  audioMasterCallback callback = nullptr;
  void* host = nullptr;
};
// Being per thread, it can be read by HostOf without taking the entry lock, which the entry call
// on this thread already holds.
thread_local Pending pending;

AEffect* CallEntry(PluginEntryProc entry, audioMasterCallback callback) noexcept {
  try {
    return entry(callback);
  } catch (...) {
    return nullptr;
  }
}

bool ChannelsFit(const AEffect& effect) {
  return effect.numInputs >= 0 && effect.numOutputs >= 0 && effect.numInputs <= kMaxChannels &&
         effect.numOutputs <= kMaxChannels;
}

}  // namespace

LoadFailure Vst2Library::Load(const std::filesystem::path& file, EntryName entry,
                              audioMasterCallback callback, void* host) {
  Free();
  libraryError_.clear();
  if (!library_.Load(file)) {
    libraryError_ = library_.ErrorText();
    return LoadFailure::library;
  }
  const PluginEntryProc proc = FindEntry(entry);
  if (proc == nullptr) {
    Free();
    return LoadFailure::noEntry;
  }
  AEffect* effect = nullptr;
  {
    const std::lock_guard<std::mutex> lock(EntryLock());
    pending = {callback, host};
    effect = CallEntry(proc, callback);
    // CallEntry turns exceptions into null, so this reset is reached even when the entry throws
    // and no stale host stays behind.
    pending = {};
  }
  // Without the magic the function pointers in the record cannot be relied on, so no effClose is
  // sent.
  if (effect == nullptr || effect->magic != kEffectMagic) {
    // The record may vanish with the library, so after this the pointer is only compared with
    // null.
    Free();
    return effect == nullptr ? LoadFailure::noEffect : LoadFailure::notAnEffect;
  }
  // Set before the channel check, so that calls the plug-in makes during the effClose below still
  // find their host.
  effect->resvd1 = reinterpret_cast<std::intptr_t>(host);
  if (!ChannelsFit(*effect)) {
    // The record is the plug-in's: closed through its own dispatcher before the library goes.
    Dispatch(effect, effClose, 0, 0, nullptr, 0.0f);
    Free();
    return LoadFailure::tooManyChannels;
  }
  effect_ = effect;
  return LoadFailure::none;
}

PluginEntryProc Vst2Library::FindEntry(EntryName entry) {
  const auto lookUp = [this](const char* name, EntryName used) {
    auto* proc = library_.SymbolAs<PluginEntryProc>(name);
    if (proc != nullptr) usedEntry_ = used;
    return proc;
  };
  PluginEntryProc proc = nullptr;
  // With `automatic` both lookups may run; naming one entry skips the other. usedEntry_ changes
  // only when a name is found.
  if (entry != EntryName::main) proc = lookUp("VSTPluginMain", EntryName::vstPluginMain);
  if (proc == nullptr && entry != EntryName::vstPluginMain) proc = lookUp("main", EntryName::main);
  return proc;
}

void Vst2Library::Free() {
  effect_ = nullptr;
  library_.Free();
}

void* Vst2Library::HostOf(AEffect* effect, audioMasterCallback callback) {
  if (effect != nullptr && effect->resvd1 != 0) return reinterpret_cast<void*>(effect->resvd1);
  // The callback is compared because the host is an untyped pointer: another kind of host, with
  // its own callback, must not receive it and cast it to the wrong type.
  return pending.callback == callback ? pending.host : nullptr;
}

std::intptr_t Vst2Library::Dispatch(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                    std::intptr_t value, void* ptr, float opt) noexcept {
  if (effect == nullptr) return 0;
  try {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
  } catch (...) {
    return 0;
  }
}

float Vst2Library::GetParameter(AEffect* effect, std::int32_t index) noexcept {
  if (effect == nullptr) return 0.0f;
  try {
    return effect->getParameter(effect, index);
  } catch (...) {
    return 0.0f;
  }
}

void Vst2Library::SetParameter(AEffect* effect, std::int32_t index, float value) noexcept {
  if (effect == nullptr) return;
  try {
    effect->setParameter(effect, index, value);
  } catch (...) {
  }
}

void Vst2Library::Process(ProcessProc proc, AEffect* effect, float** inputs, float** outputs,
                          std::int32_t frames) noexcept {
  if (proc == nullptr || effect == nullptr) return;
  try {
    proc(effect, inputs, outputs, frames);
  } catch (...) {
    // A plug-in that throws leaves the block as it left it.
  }
}

}  // namespace quillon::hosting
