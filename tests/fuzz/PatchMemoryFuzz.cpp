// libFuzzer target: any bytes as a host's chunk, loaded as a bank and as a program. The loader
// must never throw, and a block it refuses must leave the patch memory exactly as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/gui/MessageBox.h"
#include "tests/fuzz/PatchMemoryFuzzRig.h"
#include "tests/support/MessageBoxRecorder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static quillon::test::ScopedMessageBoxRecorder boxes;
  static quillon::test::PatchMemoryFuzzRig rig;
  for (const bool preset : {false, true}) {
    const auto before = rig.manager.SavePatchMemory(false);
    const bool loaded = rig.manager.LoadPatchMemory(data, size, preset);
    if (!loaded && rig.manager.SavePatchMemory(false) != before) std::abort();
    rig.owner.TakeMessages();
  }
  boxes->Clear();
  return 0;
}
