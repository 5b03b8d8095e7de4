#include "document/files/imbedded_file.h"

#include <fstream>

#include "engine/text/Paths.h"
#include "platform/archive/ArchiveStrings.h"
#include "platform/files/ModulePath.h"
#include "platform/text/TextCodec.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(imbedded_file, platform::CObject, 1)

void imbedded_file::Serialize(platform::CArchive& ar) {
  ArchiveReadWstring(ar, name_);
  std::int32_t length = 0;
  ar >> length;
  if (length < 0) {
    throw platform::CArchiveException(platform::CArchiveException::genericException, ar.GetFileName(),
                                      ar.GetPosition(), "negative embedded file length");
  }
  ar.CheckCount(static_cast<std::uint64_t>(length), 1);
  data_.resize(static_cast<std::size_t>(length));
  if (length > 0) ar.ReadBytes(data_.data(), data_.size());
}

std::filesystem::path imbedded_file::WriteIfOutdated(const std::filesystem::path& folder,
                                                      std::uint64_t referenceTime) const {
  // Only the last component: a stored name never reaches outside the folder.
  const std::u16string leaf = FileNameFromPath(name_);
  if (leaf.empty() || leaf == u"." || leaf == u"..") return {};
  const std::filesystem::path target = folder / platform::Utf16ToUtf8(leaf);
  if (platform::FileLastWriteTime(target) >= referenceTime && std::filesystem::exists(target)) return target;
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) return {};
  out.write(reinterpret_cast<const char*>(data_.data()), static_cast<std::streamsize>(data_.size()));
  out.close();
  if (!out) return {};
  return target;
}

}  // namespace quillon
