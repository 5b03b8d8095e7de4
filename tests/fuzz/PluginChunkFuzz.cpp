// libFuzzer target: any bytes as a host's chunk, through the real top structure's setChunk, as a
// bank and as a program. It never throws; a chunk it refuses leaves the patch memory exactly as
// it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/fuzz/PluginChunkRig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static quillon::test::PluginChunkRig rig;
  if (rig.top == nullptr) std::abort();
  for (const bool preset : {false, true}) {
    const auto before = rig.top->SavePatchMemory(false);
    const bool loaded = rig.top->LoadPatchMemory({data, size}, preset);
    if (!loaded && rig.top->SavePatchMemory(false) != before) std::abort();
  }
  return 0;
}
