// Any bytes as the end of a library file: the reader must answer a status and only ever hand
// out entries whose bytes it can read in full.

#include <cstdint>
#include <cstdlib>

#include "platform/files/ResourceBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillon::platform::ResourceReader;
  const auto reader = ResourceReader::FromMemory({data, size});
  if (reader.GetStatus() != ResourceReader::Status::ok && !reader.Entries().empty()) std::abort();
  if (reader.ImageSize() > size) std::abort();
  for (const auto& entry : reader.Entries()) {
    const auto bytes = reader.Read(entry);
    if (!bytes || bytes->size() != entry.size) std::abort();
    if (reader.Find(entry.type, entry.id) == nullptr) std::abort();
  }
  return 0;
}
