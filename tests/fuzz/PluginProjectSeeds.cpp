// Seeds of fuzz_plugin_project: whole projects (header, then tree) as the bundler carries them:
// the sound chain of the document tests, a root with an enabled structure, projects with
// embedded files, at versions on both sides of the header's gates.

#include <cstdint>

#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/DamagedProjects.h"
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

int main(int argc, char** argv) {
  const auto folder = SeedFolder(argc, argv);
  if (folder.empty()) return 2;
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
  return 0;
}
