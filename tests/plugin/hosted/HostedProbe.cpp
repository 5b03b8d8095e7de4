/*
 * Opens each probe library once per path and hands out the record that its exported function
 * returns.
 */
#include "tests/plugin/hosted/HostedProbe.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "platform/os/DynamicLibrary.h"

namespace quillon::test {

hostedprobe::ProbeRecord& ProbeRecordOf(const std::filesystem::path& library) {
  static std::mutex mutex;
  // Entries are not removed while the process runs, so a library stays open and the reference
  // handed out stays valid after a host lets go of it.
  static std::map<std::filesystem::path, std::unique_ptr<platform::DynamicLibrary>> open;
  const std::lock_guard<std::mutex> lock(mutex);
  auto& held = open[library];
  if (!held) {
    held = std::make_unique<platform::DynamicLibrary>();
    if (!held->Load(library)) throw std::runtime_error(held->ErrorText());
  }
  using RecordFn = hostedprobe::ProbeRecord* (*)();
  auto fn = held->SymbolAs<RecordFn>("QuillonHostedProbe");
  if (!fn) throw std::runtime_error("no probe record in " + library.string());
  return *fn();
}

}  // namespace quillon::test
