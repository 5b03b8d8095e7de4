#include "tools/projectwriter/ProjectWriter.h"

#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/ProjectScramble.h"
#include "platform/text/TextCodec.h"

namespace quillon::projectwriter {
namespace {

void WriteEmbeddedFiles(ArchiveWriter& w, const ProjectHeader& h) {
  const auto count = static_cast<std::uint32_t>(h.embeddedFiles.size());
  if (h.version >= 119080) {
    w.Archive() << static_cast<std::int32_t>(count);
  } else {
    w.Archive().WriteCount(count);
  }
  for (const ArchiveObject* file : h.embeddedFiles) w.WriteObject(file);
}

void WriteLaterTexts(platform::CArchive& ar, const ProjectHeader& h) {
  if (h.version > 85) ArchiveWriteWstring(ar, h.thirdText);
  if (h.version < 120690) return;
  for (const std::string* text : {&h.byteText1, &h.byteText2}) {
    if (h.version >= 120910) {
      ArchiveWriteString(ar, *text);
    } else {
      ArchiveWriteWstring(ar, platform::Utf8ToUtf16(*text));
    }
  }
}

}  // namespace

ArchiveObject& MakeEmbeddedFile(ArchiveModel& model, std::u16string name, std::vector<std::uint8_t> bytes) {
  auto& file = model.Make("imbedded_file");
  file.Wstring(std::move(name)).Int32(static_cast<std::int32_t>(bytes.size())).Bytes(std::move(bytes));
  return file;
}

void WriteProjectHeader(ArchiveWriter& w, const ProjectHeader& h) {
  auto& ar = w.Archive();
  const std::int32_t v = h.version;
  ar << v;
  if (v > 82) WriteEmbeddedFiles(w, h);
  ArchiveWriteWstring(ar, h.documentName);
  ar << h.flagA;
  if (v >= 111000) ar << h.flagB;
  if (v < 94960) ar << h.droppedOld;
  ar << h.dropped;
  ArchiveWriteWstring(ar, h.uniqueId);
  ArchiveWriteWstring(ar, h.secondName);
  ar << h.flagC;
  ArchiveWriteWstring(ar, h.aboutText);
  ar << h.canMono << h.editorWidth << h.editorHeight << h.flags << h.programCount;
  ArchiveWriteWstring(ar, h.vendorText);
  WriteLaterTexts(ar, h);
  if (v < 94400) ArchiveWriteWstring(ar, h.droppedText);
  ArchiveWriteWstring(ar, h.productText);
  ar << h.skinFlag;
  if (v > 95272) ar << h.droppedByte;
}

std::vector<std::uint8_t> WriteProject(const ProjectHeader& header, const ArchiveObject* root,
                                       std::span<const ArchiveObject* const> moduleTypes, TagForm form) {
  ArchiveWriter writer(form);
  WriteProjectHeader(writer, header);
  writer.WriteObject(root);
  if (header.version > 110000) {
    for (const ArchiveObject* type : moduleTypes) writer.WriteObject(type);
    writer.WriteObject(nullptr);
  }
  return writer.TakeBytes();
}

std::vector<std::uint8_t> Scrambled(std::vector<std::uint8_t> project) {
  ScrambleProject(project);
  return project;
}

}  // namespace quillon::projectwriter
