// The structure's program slots and the plug-in's chunk, through its own patch manager.
// GUI thread (the host's chunk calls are handed to it by the shell).
#include <string>

#include "document/docob/IDocument.h"
#include "document/patchlink/IPatchManager.h"
#include "document/structure/CContainer.h"
#include "engine/text/FourCC.h"
#include "platform/archive/CArchive.h"

namespace quillon {

std::int32_t CContainer::GetPresetFileId() {
  IDocument* document = GetDocument();
  return StringToFourcc(document ? document->GetUniqueIdText() : std::u16string());
}

// A structure without patch memory of its own uses the one that serves it (GetPatchManager).
void CContainer::SetProgramName(const std::u16string& name) {
  IPatchManager* patches = GetPatchManager();
  if (!patches) return;
  patches->SetProgramName(name, -1);
  Notify(docob_code::kProgramList, 0);
}

std::u16string CContainer::GetCurrentProgramName() {
  IPatchManager* patches = GetPatchManager();
  return patches ? patches->GetProgramName(-1) : std::u16string();
}

std::u16string CContainer::GetProgramName(std::int32_t program) {
  IPatchManager* patches = GetPatchManager();
  return patches ? patches->GetProgramName(program) : std::u16string();
}

void CContainer::OnMenuCommand(std::int32_t, std::int32_t commandId, std::int32_t, std::int32_t) {
  if (IPatchManager* patches = GetPatchManager()) patches->RunMenuCommand(commandId);
}

void CContainer::CopyPatchNames(std::int32_t first, std::int32_t last) {
  IPatchManager* patches = GetPatchManager();
  if (!patches) return;
  const std::u16string current = patches->GetProgramName(-1);
  std::int32_t n = 1;
  for (std::int32_t program = first; program <= last; ++program, ++n) {
    const std::string number = std::to_string(n);
    patches->SetProgramName(
        u"(Copy " + std::u16string(number.begin(), number.end()) + u") " + current, program);
  }
  patches->CopyCurrentToPrograms(first, last);
}

const std::vector<std::uint8_t>& CContainer::SavePatchMemory(bool preset) {
  platform::CArchive ar(platform::CArchive::store);
  if (IPatchManager* patches = GetPatchManager()) patches->SavePatchMemory(ar, preset);
  chunk_ = ar.TakeBytes();
  return chunk_;
}

bool CContainer::LoadPatchMemory(const std::uint8_t* data, std::size_t size, bool preset) {
  IPatchManager* patches = GetPatchManager();
  if (!patches || (!data && size)) return false;
  try {
    platform::CArchive ar({data, size});
    return patches->LoadPatchMemory(ar, preset);
  } catch (const platform::CArchiveException&) {
    // A truncated or lying chunk from the host: the patch manager keeps what it had.
    return false;
  }
}

}  // namespace quillon
