#pragma once
// Writer of whole project files: the project header with its version-gated fields, the
// embedded files, the root structure and (from version 110001) the project's module-type list,
// in the order the loader reads them; optionally scrambled as the plug-in's resource carries
// them. The document records themselves are described with ArchiveModel (ArchiveWriter.h).
// One thread.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/archive/LoadingFileVersion.h"
#include "tools/projectwriter/ArchiveWriter.h"

namespace quillon::projectwriter {

// A stored skin: its name, "CAnimBitmap" records and "SkinFontInfo" records.
struct SkinRecord {
  std::u16string name;
  std::vector<const ArchiveObject*> images;
  std::vector<const ArchiveObject*> styles;
};

struct ProjectHeader {
  std::int32_t version = kCurrentFileVersion;
  std::vector<const ArchiveObject*> embeddedFiles;  // "imbedded_file" objects (from version 83)
  std::u16string documentName = u"Test";
  std::int32_t flagA = 0;
  std::int32_t flagB = 1;       // from version 111000
  std::int32_t droppedOld = 0;  // below version 94960
  std::int32_t dropped = 0;
  std::u16string uniqueId = u"QnTs";
  std::u16string secondName;
  std::int32_t flagC = 0;
  std::u16string aboutText;
  std::int32_t canMono = 0;
  std::int32_t editorWidth = 400;
  std::int32_t editorHeight = 300;
  std::int32_t flags = 0;
  std::int32_t programCount = 1;
  std::u16string vendorText;
  std::u16string thirdText;  // from version 86
  std::string byteText1;     // from version 120690 (UTF-8; written wide below 120910)
  std::string byteText2;
  std::u16string droppedText;  // below version 94400
  std::u16string productText;
  std::int32_t skinFlag = 0;  // 1: the skins follow
  std::vector<SkinRecord> skins;
  std::uint8_t droppedByte = 0;  // from version 95273
};

// An "imbedded_file" record: wide name, int32 length, the bytes.
ArchiveObject& MakeEmbeddedFile(ArchiveModel& model, std::u16string name,
                                std::vector<std::uint8_t> bytes);

// A "CAnimBitmap" record for `version`: size, name, kind (from 95163), then the bytes (raw 32-bit
// pixels up to version 94960, else PNG data), the layout numbers (12) and the padding (from
// 95061).
ArchiveObject& MakeSkinImage(ArchiveModel& model, std::int32_t version, std::u16string name,
                             std::int32_t width, std::int32_t height, std::int32_t kind,
                             std::vector<std::uint8_t> bytes,
                             const std::array<std::int32_t, 12>& layout,
                             const std::array<std::int32_t, 4>& padding);
// A "SkinFontInfo" record for `version` (background and flags from 95130).
ArchiveObject& MakeTextStyle(ArchiveModel& model, std::int32_t version, std::u16string category,
                             std::u16string face, std::int32_t size, std::int32_t colour,
                             std::int32_t background, std::int32_t flags);

// Everything before the root structure.
void WriteProjectHeader(ArchiveWriter& writer, const ProjectHeader& header);

// The whole unscrambled project: header, root reference, then from version 110001 the module
// types (references, then the null reference).
std::vector<std::uint8_t> WriteProject(const ProjectHeader& header, const ArchiveObject* root,
                                       std::span<const ArchiveObject* const> moduleTypes = {},
                                       TagForm form = TagForm::shortest);

// A copy scrambled the way the plug-in's resource stores it.
std::vector<std::uint8_t> Scrambled(std::vector<std::uint8_t> project);

}  // namespace quillon::projectwriter
