// Seeds of fuzz_plugin_chunk: the bank and program chunks the real structure writes, before and
// after a program change and a rename.

#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/PluginChunkRig.h"

int main(int argc, char** argv) {
  using namespace quillon::test;
  const auto folder = SeedFolder(argc, argv);
  if (folder.empty()) return 2;
  PluginChunkRig rig;
  if (rig.top == nullptr) return 1;
  SaveSeed(folder, "bank", rig.top->SavePatchMemory(false));
  SaveSeed(folder, "program", rig.top->SavePatchMemory(true));
  rig.top->SetProgram(3);
  rig.top->SetProgramName(u"Renamed");
  SaveSeed(folder, "bank-renamed", rig.top->SavePatchMemory(false));
  SaveSeed(folder, "program-renamed", rig.top->SavePatchMemory(true));
  return 0;
}
