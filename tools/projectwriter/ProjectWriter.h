#pragma once
// Writer of whole project files: the project header with its version-gated fields, the
// embedded files, the root structure and (from version 110001) the project's module-type list,
// in the order the loader reads them; optionally scrambled as the plug-in's resource carries
// them. The document records themselves are described with ArchiveModel (ArchiveWriter.h).
// One thread.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/archive/LoadingFileVersion.h"
#include "tools/projectwriter/ArchiveWriter.h"

namespace quillon::projectwriter {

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
  std::int32_t skinFlag = 0;     // 1 means skins follow; no writer for them yet
  std::uint8_t droppedByte = 0;  // from version 95273
};

// An "imbedded_file" record: wide name, int32 length, the bytes.
ArchiveObject& MakeEmbeddedFile(ArchiveModel& model, std::u16string name, std::vector<std::uint8_t> bytes);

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
