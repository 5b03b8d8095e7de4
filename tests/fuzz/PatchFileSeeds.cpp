// Writes the seed files of fuzz_patch_file into the folder given as the only argument: a program
// and a bank file as the plug-in saves them, and one of each under the generic id.

#include "patches/files/FxpFxb.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/PatchFileFuzzRig.h"

namespace quillon::test {

bool WritePatchFileSeeds(const std::filesystem::path& folder) {
  test::PatchFileFuzzRig rig;
  for (const bool program : {true, false}) {
    fxfile::FxFileHeader header{rig.GetPresetFileId(), 0, 128, u"Seed"};
    const std::string kind = program ? ".fxp" : ".fxb";
    test::SaveSeed(folder, "own" + kind,
                   fxfile::WriteFxFile(program, header, rig.SavePatchMemory(program)));
    header.fxId = fxfile::kGenericId;
    test::SaveSeed(folder, "generic" + kind,
                   fxfile::WriteFxFile(program, header, rig.SavePatchMemory(program)));
  }
  return true;
}

}  // namespace quillon::test
