// Seeds of fuzz_project_types: document objects referring to module types, then the type list,
// written by the test archive writer as the authoring tool does, at several file versions.

#include <cstdint>

#include "platform/archive/LoadingFileVersion.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tools/projectwriter/ArchiveWriter.h"
#include "tools/projectwriter/ModuleTypeRecords.h"

namespace quillon::test {

bool WriteProjectTypesSeeds(const std::filesystem::path& folder) {
  using namespace quillon::projectwriter;
  // Index into the fuzz target's version table, and the version itself.
  const std::pair<std::uint8_t, std::int32_t> versions[] = {
      {2, 118000}, {5, 120260}, {6, quillon::kCurrentFileVersion}};
  for (const auto& [index, version] : versions) {
    ArchiveModel model;
    ArchiveWriter writer;
    auto& fresh = ModuleTypeRecord(model, version, u"Fresh");
    auto& taken = ModuleTypeRecord(model, version, u"Ext");
    writer.WriteObject(&model.Make("CDocOb").Ref(&fresh).Int32(12));
    writer.WriteObject(&model.Make("CDocOb").Ref(&taken).Int32(13));
    writer.WriteObject(&model.Make("CDocOb").Null().Int32(14));
    writer.WriteObject(nullptr);
    writer.WriteObject(&fresh);
    writer.WriteObject(&taken);
    writer.WriteObject(&ModuleTypeRecord(model, version, u"Other"));
    writer.WriteObject(nullptr);
    auto bytes = writer.TakeBytes();
    bytes.insert(bytes.begin(), index);
    SaveSeed(folder, "project-" + std::to_string(version), bytes);
  }
  return true;
}

}  // namespace quillon::test
