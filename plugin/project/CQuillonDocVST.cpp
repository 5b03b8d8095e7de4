/*
 * Loads the project stored as a resource in a plug-in library file. ReadBundledProject fetches the
 * bytes and unscrambles them, then LoadFromResource wraps them in an archive and hands it to Load.
 * Each failure handled here leaves the document without a tree and answers false.
 */
#include "document/loader/ProjectTree.h"
#include "platform/archive/ProjectScramble.h"
#include "platform/files/ResourceBlock.h"
#include "platform/gui/MessageBox.h"
#include "platform/text/TextCodec.h"
#include "plugin/project/CQuillonDocBase.h"

namespace quillon {
namespace {

std::u16string Wide(const std::filesystem::path& path) {
  return platform::Utf8ToUtf16(path.string());
}

void ReportDamaged(const std::filesystem::path& libraryPath, const char* why) {
  platform::MessageBox(Wide(libraryPath.stem()) +
                           u": The project inside this plug-in is damaged and could not be "
                           u"loaded (" +
                           platform::Utf8ToUtf16(why) + u").",
                       platform::MB_ICONERROR);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadBundledProject(
    const std::filesystem::path& libraryPath) {
  platform::ResourceReader resources = platform::ResourceReader::FromFile(libraryPath);
  const platform::ResourceEntry* entry =
      resources.Find(CQuillonDocVST::kProjectResourceType, CQuillonDocVST::kProjectResourceId);
  if (entry == nullptr) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> bytes = resources.Read(*entry);
  // Works in place on the bytes that Read returned, so the library file stays as it is. A failed
  // read goes out as nullopt, which the caller cannot tell from a missing entry.
  if (bytes) UnscrambleProject(*bytes);
  return bytes;
}

// Names what to do rather than a side file: nothing reads one.
std::u16string MissingResourceMessage(const std::filesystem::path& libraryPath) {
  return Wide(libraryPath.stem()) +
         u": Can't find plugin resource data. This file carries no project: bundle a project "
         u"into a copy of it (./run bundle PROJECT OUT.so) and load that copy.";
}

bool CQuillonDocVST::LoadFromResource(const std::filesystem::path& libraryPath) {
  DeleteContents();
  std::optional<std::vector<std::uint8_t>> bytes = ReadBundledProject(libraryPath);
  if (!bytes) {
    platform::MessageBox(MissingResourceMessage(libraryPath), platform::MB_ICONWARNING);
    return false;
  }
  try {
    // The bytes are declared outside the try block and so outlive the archive built on them.
    platform::CArchive ar(*bytes, libraryPath.filename().string());
    if (!Load(ar)) {
      DeleteContents();
      return false;
    }
  } catch (const ProjectRefusal& refusal) {
    // A throw from Load may come after root_ was set, so whatever was loaded is dropped before the
    // message appears. The header values already read stay in header_.
    DeleteContents();
    platform::MessageBox(Wide(libraryPath.stem()) +
                             u": The project inside this plug-in could not be loaded: " +
                             platform::Utf8ToUtf16(refusal.Reason()) + u".",
                         platform::MB_ICONERROR);
    return false;
  } catch (const std::exception& error) {
    DeleteContents();
    ReportDamaged(libraryPath, error.what());
    return false;
  }
  return !HasNoRoot();
}

}  // namespace quillon
