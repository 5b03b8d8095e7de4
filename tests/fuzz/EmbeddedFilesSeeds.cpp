// Seeds of fuzz_embedded_files: project headers carrying module libraries and media files, in
// both list forms: names with folders and parent steps, the planted link's name, an empty file,
// one file referenced many times.

#include <cstdint>

#include "platform/archive/LoadingFileVersion.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tools/projectwriter/ProjectWriter.h"

namespace quillon::test {

bool WriteEmbeddedFilesSeeds(const std::filesystem::path& folder) {
  using namespace quillon::projectwriter;
  for (std::int32_t version : {83, quillon::kCurrentFileVersion}) {
    ArchiveModel model;
    ProjectHeader header;
    header.version = version;
    ArchiveObject& shared = MakeEmbeddedFile(model, u"Shared.qnm", {9, 9, 9});
    header.embeddedFiles = {&MakeEmbeddedFile(model, u"lib\\Filter.dll", {1, 2, 3}),
                            &MakeEmbeddedFile(model, u"..\\..\\up.qnp", {4}),
                            &MakeEmbeddedFile(model, u"Planted.dll", {5, 6}),
                            &MakeEmbeddedFile(model, u"Empty.qn1", {}),
                            &MakeEmbeddedFile(model, u"Kick.wav", {7}),
                            &shared,
                            &shared,
                            &shared};
    ArchiveWriter writer;
    WriteProjectHeader(writer, header);
    SaveSeed(folder, "header-" + std::to_string(version), writer.TakeBytes());
  }
  return true;
}

}  // namespace quillon::test
