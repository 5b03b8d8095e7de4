// libFuzzer target: any bytes as a program file and as a bank file, loaded into a patch manager
// with one parameter of every datatype. Nothing may crash or throw, and a refused file must leave
// the patch memory and the program name exactly as they were.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/fuzz/PatchFileFuzzRig.h"
#include "tests/support/MessageBoxRecorder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static quillon::test::ScopedMessageBoxRecorder boxes;
  static quillon::test::PatchFileFuzzRig rig;
  for (const bool program : {true, false}) {
    const auto before = rig.rig.manager.SavePatchMemory(false);
    const auto name = rig.GetCurrentProgramName();
    const bool loaded = quillon::LoadPatchFileBytes(rig, program, {data, size});
    if (!loaded &&
        (rig.rig.manager.SavePatchMemory(false) != before || rig.GetCurrentProgramName() != name))
      std::abort();
    rig.rig.owner.TakeMessages();
  }
  boxes->Clear();
  return 0;
}
