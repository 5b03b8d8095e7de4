// CQuillonAppBase::ExtractEmbeddedFiles: module libraries carried by the project go into the
// data folder before any module type is read; media files stay in memory.
#include <cerrno>
#include <system_error>

#include "document/files/imbedded_file.h"
#include "engine/text/Paths.h"
#include "platform/files/ModulePath.h"
#include "platform/gui/MessageBox.h"
#include "platform/text/TextCodec.h"
#include "plugin/app/CQuillonAppBase.h"
#include "registry/ModuleFactory.h"

namespace quillon {
namespace {

bool StaysInMemory(const imbedded_file& file) {
  const std::u16string extension = GetFileExtension(file.Name());
  return extension == u"mid" || extension == u"wav" || extension == u"sf2";
}

void ShowUnwritable(const std::filesystem::path& folder) {
  platform::MessageBox(
      u"Unable to write to VST Plugin Folder. Ensure folder's Write and Modify permissions are "
      u"enabled . Folder: " +
          platform::Utf8ToUtf16(folder.string()) + u".",
      platform::MB_ICONERROR);
}

// Creates the folder; false (after telling the user) when it neither exists nor can be made.
bool MakeDataFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!error || std::filesystem::is_directory(folder)) return true;
  ShowUnwritable(folder);
  return false;
}

// The folder refuses every file alike: unpacking stops at the first.
bool IsFolderFault(int code) {
  return code == EACCES || code == EPERM || code == EROFS || code == ENOSPC || code == EDQUOT;
}

// One file that cannot be written (a name that names no file, a link or a folder in its place):
// the others are still written.
void ShowSkipped(const imbedded_file& file, const std::string& why) {
  platform::MessageBox(u"The embedded file \"" + file.Name() + u"\" was not written: " +
                           platform::Utf8ToUtf16(why) + u".",
                       platform::MB_ICONERROR);
}

}  // namespace

void CQuillonAppBase::ExtractEmbeddedFiles(EmbeddedFileList files) {
  if (files.empty()) return;
  if (!embeddedFiles_.empty()) return;  // a second load: the new objects go with `files`
  embeddedFiles_ = std::move(files);
  ModuleFactory& registry = ModuleRegistry();
  if (registry.IsProjectInstalled()) return;
  const std::filesystem::path folder = DataFolder();
  bool folderReady = false;
  std::uint64_t libraryTime = 0;
  for (auto it = embeddedFiles_.begin(); it != embeddedFiles_.end();) {
    const imbedded_file& file = **it;
    if (StaysInMemory(file)) {
      ++it;
      continue;
    }
    if (!folderReady) {
      libraryTime = platform::FileLastWriteTime(LibraryPath());
      if (!MakeDataFolder(folder)) return;
      folderReady = true;
    }
    platform::ReplaceResult failure;
    const std::filesystem::path written = file.WriteIfOutdated(folder, libraryTime, &failure);
    if (written.empty() && IsFolderFault(failure.code)) {
      ShowUnwritable(folder);
      return;
    }
    if (written.empty()) {
      ShowSkipped(file, failure.error);
      ++it;
      continue;
    }
    const std::u16string path = platform::Utf8ToUtf16(written.string());
    registry.LoadModuleFile(u"", FileNameFromPath(path), path);
    it = embeddedFiles_.erase(it);
  }
}

}  // namespace quillon
