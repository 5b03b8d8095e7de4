#include "plugin/project/ProjectHeader.h"

#include <cstdio>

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

std::u16string VersionNumberText(std::int32_t version) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(version) * 0.00001);
  return platform::Utf8ToUtf16(text);
}

std::int32_t ReadInt(CArchive& ar) {
  std::int32_t value = 0;
  ar >> value;
  return value;
}

std::u16string ReadWide(CArchive& ar) {
  std::u16string text;
  ArchiveReadWstring(ar, text);
  return text;
}

void ReadEmbeddedFiles(CArchive& ar, std::int32_t version, EmbeddedFileList& embedded) {
  std::uint64_t count = 0;
  if (version < kCountedEmbeddedFiles) {
    count = ar.ReadCount();
  } else {
    const std::int32_t stored = ReadInt(ar);
    if (stored < 0) throw CArchiveException(CArchiveException::genericException, ar.GetFileName(), ar.GetPosition(),
                                            "negative embedded file count");
    count = static_cast<std::uint64_t>(stored);
  }
  // Each reference takes at least two bytes.
  ar.CheckCount(count, 2);
  for (std::uint64_t i = 0; i < count; ++i) {
    // The archive keeps what it read until the whole load succeeds; the list gets copies, which
    // outlive a load that fails later.
    const imbedded_file* file = ar.ReadObjectAs<imbedded_file>();
    if (file != nullptr) embedded.push_back(std::make_unique<imbedded_file>(file->Name(), file->Data()));
  }
}

void ReadLaterTexts(CArchive& ar, ProjectHeader& h) {
  const std::int32_t v = h.version;
  if (v > 85) h.thirdText = ReadWide(ar);
  if (v >= 120690) {
    if (v >= 120910) {
      ArchiveReadString(ar, h.byteText1);
      ArchiveReadString(ar, h.byteText2);
    } else {
      h.byteText1 = platform::Utf16ToUtf8(ReadWide(ar));
      h.byteText2 = platform::Utf16ToUtf8(ReadWide(ar));
    }
  }
  if (v < 94400) ReadWide(ar);
}

}  // namespace

std::optional<std::u16string> RefusedVersionMessage(std::int32_t version) {
  if (version > kCurrentFileVersion) {
    return u"Load Cancelled.  File created by a newer version of Quillon (V" + VersionNumberText(version) +
           u"). Please get the latest version of Quillon from its maker's web site.";
  }
  if (version < kOldestFileVersion) {
    return u"Load Cancelled.  File created by a very old version of Quillon (V" + VersionNumberText(version) +
           u"). Quillon Version 1.1 may be able to upgrade this project file..";
  }
  return std::nullopt;
}

bool ReadProjectHeader(CArchive& ar, ProjectHeader& h, EmbeddedFileList& embedded) {
  if (!ar.IsLoading()) {
    throw CArchiveException(CArchiveException::writeOnly, ar.GetFileName(), 0, "project header needs a loading archive");
  }
  h.version = ReadInt(ar);
  if (auto message = RefusedVersionMessage(h.version)) {
    SetLoadingFileVersion(kCurrentFileVersion);
    platform::MessageBox(*message, platform::MB_ICONINFORMATION);
    return false;
  }
  const std::int32_t v = h.version;
  SetLoadingFileVersion(v);
  if (v > 82) ReadEmbeddedFiles(ar, v, embedded);
  h.documentName = ReadWide(ar);
  h.flagA = ReadInt(ar) != 0;
  h.flagB = v >= 111000 ? ReadInt(ar) != 0 : true;
  if (v < 94960) ReadInt(ar);
  ReadInt(ar);
  h.uniqueIdText = ReadWide(ar);
  h.secondName = ReadWide(ar);
  h.flagC = ReadInt(ar) != 0;
  h.aboutText = ReadWide(ar);
  // Every writer of an accepted version stores the can-mono word, so it is always read.
  h.canMono = ReadInt(ar) != 0;
  h.editorWidth = ReadInt(ar);
  h.editorHeight = ReadInt(ar);
  h.flags = ReadInt(ar);
  h.programCount = ReadInt(ar);
  h.vendorText = ReadWide(ar);
  ReadLaterTexts(ar, h);
  h.productText = ReadWide(ar);
  h.hasSkins = ReadInt(ar) == 1;
  if (h.hasSkins) {
    throw CArchiveException(CArchiveException::badClass, ar.GetFileName(), ar.GetPosition(),
                            "project skins cannot be read by this build");
  }
  if (v > 95272) {
    std::uint8_t dropped = 0;
    ar >> dropped;
  }
  return true;
}

}  // namespace quillon
