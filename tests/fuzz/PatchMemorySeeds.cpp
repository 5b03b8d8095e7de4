// Writes the seed files of fuzz_patch_memory into the folder given as the only argument: a
// program and a bank of the current version and hand-written blocks of the older ones.

#include <filesystem>

#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/PatchMemoryFuzzRig.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {

// Each hand-written block starts with its version number, the same one its file name ends in.
// BlockWriter appends in call order, so moving or dropping one call shifts every field after it.
bool WritePatchMemorySeeds(const std::filesystem::path& folder) {
  quillon::test::PatchMemoryFuzzRig rig;
  // Both files are saved from the rig before any value is changed. Their bytes follow
  // SavePatchMemory, but the number in the names is typed here and has to be kept in step by hand.
  WriteFileBytes(folder / "preset-852174", rig.manager.SavePatchMemory(true));
  WriteFileBytes(folder / "bank-852174", rig.manager.SavePatchMemory(false));
  // Asked of the rig, since its constructor picks no handle for this parameter, unlike the stored
  // handles 7 and 8 it sets itself.
  const std::int32_t gain = rig.manager.ParameterList().front()->GetHandle();
  // The 6 after the text is the number the rig passes to Describe for Gain.
  WriteFileBytes(
      folder / "preset-852173",
      BlockWriter().Int(852173).Int(1).Int(gain).Int(1).Text(u"P").Int(6).Int(1).Float(1).Take());
  // 8 is the stored handle the rig gives Data, and 10 is Data's number in Describe. No stored
  // handle 9 is set in the rig. The 2 before the texts matches the two that follow, A and B.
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
  // 7 and 8 are the stored handles of File and Data. The text b.wav differs from the a.wav the rig
  // gives File, so applying it would show.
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
  // Stored handle 7 is File's. The 2 matches two pairs of texts: A and B, then x and y.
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
  // Same shape as the block above with 0 in place of 7, and 1 with a single pair of texts, A and
  // x.
  WriteFileBytes(folder / "bank-852154",
                 BlockWriter().Int(852154).Int(1).Int(0).Int(1).Text(u"A").Text(u"x").Take());
  // Carries the name File, as the rig spells it, where the two blocks above have a number.
  WriteFileBytes(
      folder / "bank-852218",
      BlockWriter().Int(852218).Int(1).Text(u"File").Int(1).Text(u"A").Text(u"x").Take());
  return true;
}

}  // namespace quillon::test
