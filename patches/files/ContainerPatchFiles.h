#pragma once
// A structure as the owner of program and bank files: its title, the project's id, its programs
// and its patch memory. GUI thread only.

#include "patches/files/PatchFiles.h"

namespace quillon {

class CContainer;

class ContainerPatchFiles final : public IPatchFileOwner {
 public:
  explicit ContainerPatchFiles(CContainer& structure) : structure_(structure) {}

  std::u16string Title() override;
  std::int32_t GetPresetFileId() override;
  std::int32_t GetMaxPrograms() override;
  void SetProgram(std::int32_t program) override;
  std::int32_t GetCurrentProgram() override;
  void CopyPatchNames(std::int32_t first, std::int32_t last) override;
  std::u16string GetCurrentProgramName() override;
  void SetProgramName(const std::u16string& name) override;
  std::vector<std::uint8_t> SavePatchMemory(bool program) override;
  bool LoadPatchMemory(std::span<const std::uint8_t> chunk, bool program) override;
  void OnPatchesChanged() override;
  std::u16string ResolveFilename(const std::u16string& name,
                                 const std::u16string& extension) override;

 private:
  CContainer& structure_;
};

}  // namespace quillon
