/*
 * Writes a project front to back through one ArchiveWriter: the header fields, the root's tree,
 * then the module types. The version in the header decides which fields are present and how counts
 * and texts are stored, so the object records passed in must have been made for that same version.
 * The Make functions describe the records that the header refers to, and the caller puts them into
 * ProjectHeader before writing.
 */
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

// The two byte texts are absent below 120690, written as UTF-16 from there to 120909, and written
// as their own bytes from 120910.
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

// The two lists of a skin are delimited differently: images run until a null reference, styles
// follow a count. A null among the images would therefore end them early.
void WriteSkins(ArchiveWriter& w, const ProjectHeader& h) {
  w.Archive() << static_cast<std::int32_t>(h.skins.size());
  for (const SkinRecord& skin : h.skins) {
    ArchiveWriteWstring(w.Archive(), skin.name);
    for (const ArchiveObject* image : skin.images) w.WriteObject(image);
    w.WriteObject(nullptr);
    w.Archive().WriteCount(static_cast<std::uint32_t>(skin.styles.size()));
    for (const ArchiveObject* style : skin.styles) w.WriteObject(style);
  }
}

}  // namespace

ArchiveObject& MakeSkinImage(ArchiveModel& model, std::int32_t version, std::u16string name,
                             std::int32_t width, std::int32_t height, std::int32_t kind,
                             std::vector<std::uint8_t> bytes,
                             const std::array<std::int32_t, 12>& layout,
                             const std::array<std::int32_t, 4>& padding) {
  auto& image = model.Make("CAnimBitmap");
  // Height is stored before width, the reverse of the parameter order.
  image.Int32(height).Int32(width).Wstring(std::move(name));
  if (version > 95162) image.Int32(kind);
  // Up to 94960 the number counts 32-bit pixels, not bytes: a 2 by 2 image of 16 bytes stores 4,
  // then a zero. Either way it must be taken before the bytes are moved below.
  if (version <= 94960)
    image.Int32(static_cast<std::int32_t>(bytes.size() / 4)).Int32(0);
  else
    image.Int32(static_cast<std::int32_t>(bytes.size()));
  image.Bytes(std::move(bytes));
  for (std::int32_t value : layout) image.Int32(value);
  if (version >= 95061)
    for (std::int32_t value : padding) image.Int32(value);
  return image;
}

ArchiveObject& MakeTextStyle(ArchiveModel& model, std::int32_t version, std::u16string category,
                             std::u16string face, std::int32_t size, std::int32_t colour,
                             std::int32_t background, std::int32_t flags) {
  auto& style = model.Make("SkinFontInfo");
  style.Wstring(std::move(category)).Wstring(std::move(face)).Int32(size).Int32(colour);
  if (version > 95129) style.Int32(background).Int32(flags);
  return style;
}

ArchiveObject& MakeEmbeddedFile(ArchiveModel& model, std::u16string name,
                                std::vector<std::uint8_t> bytes) {
  auto& file = model.Make("imbedded_file");
  // The chained calls run left to right, so the length is read before the bytes are moved away.
  file.Wstring(std::move(name))
      .Int32(static_cast<std::int32_t>(bytes.size()))
      .Bytes(std::move(bytes));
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
  // Older versions hold two numbers here, this one first; from 94960 only the second remains.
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
  // Skins are written only for the exact value 1; with another flag the skins vector is ignored.
  if (h.skinFlag == 1) WriteSkins(w, h);
  if (v > 95272) ar << h.droppedByte;
}

std::vector<std::uint8_t> WriteProject(const ProjectHeader& header, const ArchiveObject* root,
                                       std::span<const ArchiveObject* const> moduleTypes,
                                       TagForm form) {
  ArchiveWriter writer(form);
  WriteProjectHeader(writer, header);
  writer.WriteObject(root);
  // Below 110001 the file has no type list and moduleTypes is ignored. From there on the null
  // reference is written even for an empty list, as its end mark.
  if (header.version > 110000) {
    for (const ArchiveObject* type : moduleTypes) writer.WriteObject(type);
    writer.WriteObject(nullptr);
  }
  return writer.TakeBytes();
}

// The project is taken by value and scrambled in place, so the caller's bytes stay unscrambled
// unless they are moved in.
std::vector<std::uint8_t> Scrambled(std::vector<std::uint8_t> project) {
  ScrambleProject(project);
  return project;
}

}  // namespace quillon::projectwriter
