// Seeds of fuzz_plugin_project: whole projects (header, then tree) as the bundler carries them:
// the sound chain of the document tests, a root with an enabled structure, projects with
// embedded files, at versions on both sides of the header's gates, and a large skin: many images
// of 16 MB each when decoded, and text styles of a million pixels.

#include <cstdint>

#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/DamagedProjects.h"
#include "tests/support/ImageFiles.h"
#include "tools/projectwriter/DocumentRecords.h"
#include "tools/projectwriter/ProjectWriter.h"

namespace {

using namespace quillon::test;
using namespace quillon::projectwriter;

std::vector<std::uint8_t> Join(const ProjectHeader& header, const std::vector<std::uint8_t>& tree) {
  ArchiveWriter writer;
  WriteProjectHeader(writer, header);
  std::vector<std::uint8_t> bytes = writer.TakeBytes();
  bytes.insert(bytes.end(), tree.begin(), tree.end());
  return bytes;
}

}  // namespace

namespace quillon::test {

bool WritePluginProjectSeeds(const std::filesystem::path& folder) {
  SaveSeed(folder, "sound-chain", Join(ProjectHeader{}, SoundChainProject()));
  for (std::int32_t version : {83, 94959, 110000, 119080, 120909, quillon::kCurrentFileVersion}) {
    DocumentRecords records(version);
    auto& root = records.Structure(u"Main", 1);
    auto& synth = records.Structure(u"Synth", 2);
    records.AddChild(root, synth.record);
    ProjectHeader header;
    header.version = version;
    header.embeddedFiles = {&MakeEmbeddedFile(records.Model(), u"lib\\Filter.dll", {1, 2, 3}),
                            &MakeEmbeddedFile(records.Model(), u"Kick.wav", {4, 5})};
    SaveSeed(folder, "structure-" + std::to_string(version), records.Write(root, header));
  }
  {
    DocumentRecords records(quillon::kCurrentFileVersion);
    auto& root = records.Structure(u"Main", 1);
    PngPicture grey;
    grey.width = 2048, grey.height = 2048, grey.colourType = 0, grey.bitDepth = 8;
    grey.samples.assign(2048 * 2048, 60);
    const std::vector<std::uint8_t> png = EncodePng(grey);
    const std::int32_t v = quillon::kCurrentFileVersion;
    SkinRecord skin{u"Default", {}, {}};
    for (int i = 0; i < 24; ++i)
      skin.images.push_back(&MakeSkinImage(records.Model(), v, i ? u"large" : u"background", 2048,
                                           2048, i % 2, png,
                                           {5, 0, 50, 0, 0, 0, 10, 10, 64, 64, 0, 1}, {}));
    for (const char16_t* category : {u"control_label", u"normal"})
      skin.styles.push_back(
          &MakeTextStyle(records.Model(), v, category, u"DejaVu Sans", 1000000, 0xFFFFFF, -1, 1));
    ProjectHeader header;
    header.skinFlag = 1;
    header.skins = {skin};
    SaveSeed(folder, "large-skin", records.Write(root, header));
  }
  return true;
}

}  // namespace quillon::test
