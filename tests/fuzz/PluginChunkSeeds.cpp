// Seeds of fuzz_plugin_chunk: the bank and program chunks the real structure writes, before and
// after a program change and a rename.

#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/PluginChunkRig.h"

namespace quillon::test {

bool WritePluginChunkSeeds(const std::filesystem::path& folder) {
  PluginChunkRig rig;
  if (rig.top == nullptr) return false;
  SaveSeed(folder, "bank", rig.top->SavePatchMemory(false));
  SaveSeed(folder, "program", rig.top->SavePatchMemory(true));
  rig.top->SetProgram(3, kNoStamp);
  rig.top->SetProgramName(u"Renamed");
  SaveSeed(folder, "bank-renamed", rig.top->SavePatchMemory(false));
  SaveSeed(folder, "program-renamed", rig.top->SavePatchMemory(true));
  return true;
}

}  // namespace quillon::test
