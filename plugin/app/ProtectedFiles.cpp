// The GUI side's read-only files for newer-SDK modules: disk files of the project's folders, then
// the project's embedded files kept in memory.
#include "document/files/imbedded_file.h"
#include "engine/sdk3/ProtectedFile.h"
#include "engine/text/TextTransforms.h"
#include "platform/files/Files.h"
#include "plugin/app/CQuillonAppBase.h"

namespace quillon {

ProtectedFile* CQuillonAppBase::OpenProtectedFile(const std::u16string& name) {
  if (ProtectedFile* disk = OpenProtectedDiskFile(*this, name)) return disk;
  const std::u16string wanted = ToLower(platform::LastPathComponent(name));
  if (wanted.empty()) return nullptr;
  for (const auto& file : embeddedFiles_) {
    if (ToLower(platform::LastPathComponent(file->Name())) == wanted)
      return new ProtectedFile(std::span<const std::uint8_t>(file->Data()));
  }
  return nullptr;
}

}  // namespace quillon
