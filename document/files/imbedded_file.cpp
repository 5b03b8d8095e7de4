/*
 * Fills a named block of bytes from a file on disk or from a project archive, and can later write
 * it out as a file. Both ways in end in the same two fields, so the write-out does not depend on
 * where the bytes came from. The stored name is kept as given and cut to its last component only
 * when a target is chosen. Failures are told differently: the disk read shows a message box, the
 * archive read throws, and the write-out answers an empty path.
 */
#include "document/files/imbedded_file.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/archive/ArchiveStrings.h"
#include "platform/files/Files.h"
#include "platform/files/ModulePath.h"
#include "platform/gui/MessageBox.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(imbedded_file, platform::CObject, 1)

imbedded_file::imbedded_file(const FilenameResolver& resolve, std::u16string name,
                             const std::u16string& path)
    : name_(std::move(name)) {
  if (name_.empty()) return;
  const std::u16string& given = path.empty() ? name_ : path;
  platform::File file;
  if (file.Open(platform::NativePath(resolve(given, u"*")), platform::FileMode::read)) {
    // A negative size counts as zero; cast to size_t it would ask for a huge buffer.
    data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(file.Size(), 0)));
    if (file.Read(data_.data(), static_cast<std::int64_t>(data_.size())) ==
        static_cast<std::int64_t>(data_.size()))
      return;
    // A short read lands here too, so a partly filled buffer is never kept.
    data_.clear();
  }
  platform::MessageBox(u"Can't find/open imbeded file: " + given,
                       platform::MB_OK | platform::MB_ICONERROR);
}

void imbedded_file::Serialize(platform::CArchive& ar) {
  ArchiveReadWstring(ar, name_);
  std::int32_t length = 0;
  ar >> length;
  if (length < 0) {
    throw platform::CArchiveException(platform::CArchiveException::genericException,
                                      ar.GetFileName(), ar.GetPosition(),
                                      "negative embedded file length");
  }
  // The length comes from the file and can be as large as 2147483647, so it is checked before the
  // buffer is sized by it.
  ar.CheckCount(static_cast<std::uint64_t>(length), 1);
  data_.resize(static_cast<std::size_t>(length));
  if (length > 0) ar.ReadBytes(data_.data(), data_.size());
}

std::u16string imbedded_file::TargetName() const { return platform::LastPathComponent(name_); }

std::filesystem::path imbedded_file::WriteIfOutdated(const std::filesystem::path& folder,
                                                     std::uint64_t referenceTime,
                                                     platform::ReplaceResult* failure) const {
  platform::ReplaceResult result;
  // Each refusal goes through here; `failure` is left untouched on success.
  const auto refuse = [&](int code, const std::string& why) {
    result = {code, why};
    if (failure != nullptr) *failure = result;
    return std::filesystem::path();
  };
  // Only the last component: a stored name never reaches outside the folder.
  const std::u16string leaf = TargetName();
  if (leaf.empty())
    return refuse(EINVAL, "its name does not name a file inside the plug-in data folder");
  const std::filesystem::path wanted = folder / platform::NativePath(leaf);
  // A file that differs only in case is taken over under its existing spelling, so no second copy
  // appears beside it.
  const std::filesystem::path target = platform::FindIgnoringCase(wanted).value_or(wanted);
  std::error_code error;
  // Looks at the entry itself; a call that follows links would never report one. A missing file
  // gives a status that does not exist, and the code goes on to write.
  const std::filesystem::file_status status = std::filesystem::symlink_status(target, error);
  if (std::filesystem::is_symlink(status)) return refuse(ELOOP, target.string() + " is a link");
  if (std::filesystem::exists(status)) {
    if (!std::filesystem::is_regular_file(status))
      return refuse(EISDIR, target.string() + " is not a file");
    // Equal times count as up to date.
    if (platform::FileLastWriteTime(target) >= referenceTime) return target;
  }
  result = platform::ReplaceFile(target, data_, 0644);
  if (!result) return refuse(result.code, result.error);
  return target;
}

}  // namespace quillon
