#pragma once
// The owner of program and bank files that the patch-file fuzz target loads into and its seeds
// are saved from: the patch-memory fuzz rig's manager under the id "QTst".

#include "patches/files/PatchFiles.h"
#include "engine/text/FourCC.h"
#include "tests/fuzz/PatchMemoryFuzzRig.h"

namespace quillon::test {

struct PatchFileFuzzRig final : IPatchFileOwner {
  std::u16string Title() override { return u"Fuzz"; }
  std::int32_t GetPresetFileId() override { return MakeFourCC("QTst"); }
  void SetProgram(std::int32_t program) override { rig.manager.SetProgram(program); }
  std::int32_t GetCurrentProgram() override { return rig.manager.GetProgram(); }
  void CopyPatchNames(std::int32_t, std::int32_t) override {}
  std::u16string GetCurrentProgramName() override { return rig.manager.GetProgramName(-1); }
  void SetProgramName(const std::u16string& name) override { rig.manager.SetProgramName(name, -1); }
  std::vector<std::uint8_t> SavePatchMemory(bool program) override {
    return rig.manager.SavePatchMemory(program);
  }
  bool LoadPatchMemory(std::span<const std::uint8_t> chunk, bool program) override {
    return rig.manager.LoadPatchMemory(chunk.data(), chunk.size(), program);
  }
  std::u16string ResolveFilename(const std::u16string& name, const std::u16string&) override {
    return name;
  }

  PatchMemoryFuzzRig rig;
};

}  // namespace quillon::test
