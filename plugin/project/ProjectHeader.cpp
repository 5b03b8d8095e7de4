#include "plugin/project/ProjectHeader.h"

#include <cstdio>
#include <unordered_set>

#include "document/files/imbedded_file.h"
#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/LoadingFileVersion.h"
#include "platform/gui/MessageBox.h"
#include "platform/text/TextCodec.h"

namespace quillon {
namespace {

using platform::CArchive;
using platform::CArchiveException;

constexpr std::int32_t kCountedEmbeddedFiles = 119080;
// A version is the release number times 100000 (120960 is 1.2096): a first word past release 9,
// or below 0, is no version at all, as a text, an image or a library starts.
constexpr std::int32_t kLargestVersionNumber = 999999;

std::u16string VersionNumberText(std::int32_t version) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(version) * 0.00001);
  return platform::Utf8ToUtf16(text);
}

void ReadEmbeddedFiles(CArchive& ar, std::int32_t version, EmbeddedFileList& embedded) {
  std::uint64_t count = 0;
  if (version < kCountedEmbeddedFiles) {
    count = ar.ReadCount();
  } else {
    const std::int32_t stored = ar.Read<std::int32_t>();
    if (stored < 0)
      throw CArchiveException(CArchiveException::genericException, ar.GetFileName(),
                              ar.GetPosition(), "negative embedded file count");
    count = static_cast<std::uint64_t>(stored);
  }
  // Each reference takes at least two bytes.
  ar.CheckCount(count, 2);
  // A file referenced again is the same object: it is kept, and later written, once.
  std::unordered_set<const imbedded_file*> seen;
  for (std::uint64_t i = 0; i < count; ++i) {
    // The archive keeps what it read until the whole load succeeds; the list gets copies, which
    // outlive a load that fails later.
    const imbedded_file* file = ar.ReadObjectAs<imbedded_file>();
    if (file != nullptr && seen.insert(file).second)
      embedded.push_back(std::make_unique<imbedded_file>(file->Name(), file->Data()));
  }
}

void ReadLaterTexts(CArchive& ar, ProjectHeader& h) {
  const std::int32_t v = h.version;
  if (v > 85) h.thirdText = ArchiveReadWstring(ar);
  if (v >= 120690) {
    if (v >= 120910) {
      ArchiveReadString(ar, h.byteText1);
      ArchiveReadString(ar, h.byteText2);
    } else {
      h.byteText1 = platform::Utf16ToUtf8(ArchiveReadWstring(ar));
      h.byteText2 = platform::Utf16ToUtf8(ArchiveReadWstring(ar));
    }
  }
  if (v < 94400) ArchiveReadWstring(ar);
}

}  // namespace

std::optional<std::u16string> RefusedVersionMessage(std::int32_t version) {
  if (version < 0 || version > kLargestVersionNumber)
    return u"Load Cancelled.  This file is not a Quillon project.";
  if (version > kCurrentFileVersion) {
    return u"Load Cancelled.  File created by a newer version of Quillon (V" +
           VersionNumberText(version) +
           u"). Please get the latest version of Quillon from its maker's web site.";
  }
  if (version < kOldestFileVersion) {
    return u"Load Cancelled.  File created by a very old version of Quillon (V" +
           VersionNumberText(version) +
           u"). Quillon Version 1.1 may be able to upgrade this project file..";
  }
  return std::nullopt;
}

bool ReadProjectHeader(CArchive& ar, ProjectHeader& h, EmbeddedFileList& embedded) {
  if (!ar.IsLoading()) {
    throw CArchiveException(CArchiveException::writeOnly, ar.GetFileName(), 0,
                            "project header needs a loading archive");
  }
  h.version = ar.Read<std::int32_t>();
  if (auto message = RefusedVersionMessage(h.version)) {
    SetLoadingFileVersion(kCurrentFileVersion);
    platform::MessageBox(*message, platform::MB_ICONINFORMATION);
    return false;
  }
  const std::int32_t v = h.version;
  SetLoadingFileVersion(v);
  if (v > 82) ReadEmbeddedFiles(ar, v, embedded);
  h.documentName = ArchiveReadWstring(ar);
  h.flagA = ar.Read<std::int32_t>() != 0;
  h.flagB = v >= 111000 ? ar.Read<std::int32_t>() != 0 : true;
  if (v < 94960) ar.Read<std::int32_t>();
  ar.Read<std::int32_t>();
  h.uniqueIdText = ArchiveReadWstring(ar);
  h.secondName = ArchiveReadWstring(ar);
  h.flagC = ar.Read<std::int32_t>() != 0;
  h.aboutText = ArchiveReadWstring(ar);
  // Every writer of an accepted version stores the can-mono word, so it is always read.
  h.canMono = ar.Read<std::int32_t>() != 0;
  h.editorWidth = ar.Read<std::int32_t>();
  h.editorHeight = ar.Read<std::int32_t>();
  h.flags = ar.Read<std::int32_t>();
  h.programCount = ar.Read<std::int32_t>();
  h.vendorText = ArchiveReadWstring(ar);
  ReadLaterTexts(ar, h);
  h.productText = ArchiveReadWstring(ar);
  h.hasSkins = ar.Read<std::int32_t>() == 1;
  if (h.hasSkins) h.skins = ReadStoredSkins(ar);
  if (v > 95272) {
    std::uint8_t dropped = 0;
    ar >> dropped;
  }
  return true;
}

}  // namespace quillon
