#pragma once
// What every VST 2 host of ours shares: a plug-in library loaded and its entry called the one safe
// way, and calls into the plug-in's code. Entry calls of the whole process run one at a time under
// one lock; the host whose entry runs is the pending host, which the plug-in's calls reach before
// its record is known. An exception from the plug-in's code stops here. A record without the
// magic, or with a negative count or more than kMaxChannels inputs or outputs, is refused (closed
// through its own dispatcher first). Loading: a host's GUI thread; the calls: any thread the
// VST 2 contract allows for them.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/os/DynamicLibrary.h"
#include "platform/vst2/AEffect.h"

namespace quillon::hosting {

// The most inputs or outputs a plug-in may declare.
inline constexpr std::int32_t kMaxChannels = 64;

// The exported name the host calls. `automatic` tries "VSTPluginMain", then "main", as Linux
// hosts do.
enum class EntryName { automatic, vstPluginMain, main };

enum class LoadFailure { none, library, noEntry, noEffect, notAnEffect, tooManyChannels };

class Vst2Library {
 public:
  Vst2Library() = default;
  ~Vst2Library() { Free(); }
  Vst2Library(const Vst2Library&) = delete;
  Vst2Library& operator=(const Vst2Library&) = delete;

  // Frees what was loaded, loads the library and calls its entry with `callback`, `host` being
  // the pending host meanwhile; on success the record carries `host` (resvd1).
  LoadFailure Load(const std::filesystem::path& file, EntryName entry,
                   vst2::audioMasterCallback callback, void* host);
  vst2::AEffect* Effect() const { return effect_; }
  EntryName UsedEntry() const { return usedEntry_; }
  // Why the library did not load.
  const std::string& LibraryError() const { return libraryError_; }
  // Forgets the record (the host closed it) and frees the library.
  void Free();

  // The host a call of the plug-in is for: the one the record carries, else the pending host of
  // the entry call running with that callback, else null.
  static void* HostOf(vst2::AEffect* effect, vst2::audioMasterCallback callback);

  // The plug-in's code, an exception from it stopped (0, or nothing done); null records answer 0.
  static std::intptr_t Dispatch(vst2::AEffect* effect, std::int32_t opcode, std::int32_t index,
                                std::intptr_t value, void* ptr, float opt) noexcept;
  static float GetParameter(vst2::AEffect* effect, std::int32_t index) noexcept;
  static void SetParameter(vst2::AEffect* effect, std::int32_t index, float value) noexcept;
  static void Process(vst2::ProcessProc proc, vst2::AEffect* effect, float** inputs,
                      float** outputs, std::int32_t frames) noexcept;

 private:
  vst2::PluginEntryProc FindEntry(EntryName entry);

  platform::DynamicLibrary library_;
  vst2::AEffect* effect_ = nullptr;
  EntryName usedEntry_ = EntryName::automatic;
  std::string libraryError_;
};

}  // namespace quillon::hosting
