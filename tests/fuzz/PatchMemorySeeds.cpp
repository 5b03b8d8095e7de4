// Writes the seed files of fuzz_patch_memory into the folder given as the only argument: a
// program and a bank of the current version and hand-written blocks of the older ones.

#include <cstdio>
#include <filesystem>

#include "tests/fuzz/PatchMemoryFuzzRig.h"
#include "tests/support/TempFolder.h"

int main(int argc, char** argv) {
  using quillon::test::BlockWriter;
  using quillon::test::WriteFileBytes;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  quillon::test::PatchMemoryFuzzRig rig;
  WriteFileBytes(folder / "preset-852174", rig.manager.SavePatchMemory(true));
  WriteFileBytes(folder / "bank-852174", rig.manager.SavePatchMemory(false));
  const std::int32_t gain = rig.manager.ParameterList().front()->GetHandle();
  WriteFileBytes(
      folder / "preset-852173",
      BlockWriter().Int(852173).Int(1).Int(gain).Int(1).Text(u"P").Int(6).Int(1).Float(1).Take());
  WriteFileBytes(folder / "bank-852172", BlockWriter()
                                             .Int(852172)
                                             .Int(0)
                                             .Int(2)
                                             .Int(8)
                                             .Int(9)
                                             .Int(2)
                                             .Text(u"A")
                                             .Text(u"B")
                                             .Int(10)
                                             .Int(1)
                                             .Int(2)
                                             .Short(0x0102)
                                             .Int(0)
                                             .Int(2)
                                             .Short(1)
                                             .Short(2)
                                             .Take());
  WriteFileBytes(folder / "preset-852171", BlockWriter()
                                               .Int(852171)
                                               .Int(1)
                                               .Int(1)
                                               .Int(7)
                                               .Int(8)
                                               .Int(1)
                                               .Text(u"P")
                                               .Text(u"b.wav")
                                               .Int(1)
                                               .Int(0)
                                               .Take());
  WriteFileBytes(folder / "bank-852170", BlockWriter()
                                             .Int(852170)
                                             .Int(1)
                                             .Int(7)
                                             .Int(2)
                                             .Text(u"A")
                                             .Text(u"B")
                                             .Text(u"x")
                                             .Text(u"y")
                                             .Take());
  WriteFileBytes(folder / "bank-852154",
                 BlockWriter().Int(852154).Int(1).Int(0).Int(1).Text(u"A").Text(u"x").Take());
  WriteFileBytes(
      folder / "bank-852218",
      BlockWriter().Int(852218).Int(1).Text(u"File").Int(1).Text(u"A").Text(u"x").Take());
  return 0;
}
