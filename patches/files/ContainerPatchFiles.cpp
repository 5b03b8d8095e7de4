/*
 * Answers the program and bank file code on behalf of one structure, mostly by passing the call
 * straight to the referenced CContainer. Own decisions are made only for saving without patch
 * memory, for the change notice and for completing file names. Nothing but the reference is
 * stored, so the structure must outlive this object.
 */
#include "patches/files/ContainerPatchFiles.h"

#include "document/docob/IDocument.h"
#include "document/patchlink/IPatchManager.h"
#include "document/structure/CContainer.h"

namespace quillon {

std::u16string ContainerPatchFiles::Title() { return structure_.GetTitle(); }

std::int32_t ContainerPatchFiles::GetPresetFileId() { return structure_.GetPresetFileId(); }

std::int32_t ContainerPatchFiles::GetMaxPrograms() { return structure_.GetMaxPrograms(); }

void ContainerPatchFiles::SetProgram(std::int32_t program) { structure_.SetProgram(program); }

std::int32_t ContainerPatchFiles::GetCurrentProgram() { return structure_.GetCurrentProgram(); }

void ContainerPatchFiles::CopyPatchNames(std::int32_t first, std::int32_t last) {
  structure_.CopyPatchNames(first, last);
}

std::u16string ContainerPatchFiles::GetCurrentProgramName() {
  return structure_.GetCurrentProgramName();
}

void ContainerPatchFiles::SetProgramName(const std::u16string& name) {
  structure_.SetProgramName(name);
}

// The empty result is what makes SavePatchFile stop before it writes.
std::vector<std::uint8_t> ContainerPatchFiles::SavePatchMemory(bool program) {
  // A structure without patch memory has no chunk to save.
  if (!structure_.GetPatchManager()) return {};
  return structure_.SavePatchMemory(program);
}

bool ContainerPatchFiles::LoadPatchMemory(std::span<const std::uint8_t> chunk, bool program) {
  return structure_.LoadPatchMemory(chunk.data(), chunk.size(), program);
}

// LoadPatchFileBytes calls this last, once the name and the patch memory are both in place.
void ContainerPatchFiles::OnPatchesChanged() {
  structure_.NotifyChange(docob_code::kProgramList, 0);
}

std::u16string ContainerPatchFiles::ResolveFilename(const std::u16string& name,
                                                    const std::u16string& extension) {
  // A structure without a document gets the chosen name back unchanged, with no extension added.
  IDocument* document = structure_.GetDocument();
  return document ? document->ResolveFilename(name, extension) : name;
}

}  // namespace quillon
