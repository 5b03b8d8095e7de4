/*
 * Turns a test's description of a project into archive bytes and, if asked, into a plug-in library
 * that carries them. MakeTestStructure lays out the record that TestStructure::Serialize reads
 * back, WriteTestProject puts a header with it, and BundleForTest joins the resulting bytes to a
 * copy of the library.
 */
#include "tests/plugin/support/TestStructureWriter.h"

#include <stdexcept>

#include "tools/bundle/Bundler.h"

namespace quillon::test {
namespace {

// The counterpart of ReadPlugs: the count comes first, and unused plugs are written too.
void AddPlugs(ArchiveObject& object, const std::vector<TestPlug>& plugs) {
  object.Int32(static_cast<std::int32_t>(plugs.size()));
  for (const TestPlug& plug : plugs) object.Wstring(plug.name).Int32(plug.used ? 1 : 0);
}

}  // namespace

ArchiveObject& MakeTestStructure(ArchiveModel& model, const TestStructureSpec& design) {
  ArchiveObject& object = model.Make("TestStructure", 1);
  object.Wstring(design.title).Int32(design.automator ? 1 : 0);
  AddPlugs(object, design.inputs);
  AddPlugs(object, design.outputs);
  object.Int32(design.midiIn ? 1 : 0).Int32(design.midiOut ? 1 : 0);
  object.Int32(static_cast<std::int32_t>(design.parameters.size()));
  // The order matters: the reader numbers handles by position, so the first parameter gets handle
  // 1.
  for (const TestParameterSpec& p : design.parameters) {
    object.Wstring(p.name).Int32(p.persistent ? 1 : 0).Int32(p.isPrivate ? 1 : 0).Float(p.value);
  }
  object.Int32(static_cast<std::int32_t>(design.programNames.size()));
  for (const std::u16string& name : design.programNames) object.Wstring(name);
  return object;
}

std::vector<std::uint8_t> WriteTestProject(const ProjectHeader& header,
                                           const TestStructureSpec& design) {
  // The model must outlive the WriteProject call, which is handed a pointer to an object made in
  // it.
  ArchiveModel model;
  return WriteProject(header, &MakeTestStructure(model, design));
}

std::filesystem::path BundleForTest(const std::filesystem::path& plugin,
                                    const std::vector<std::uint8_t>& project,
                                    const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path output = folder / name;
  // Filled in by the bundler and thrown on, so that the failing test shows the cause.
  std::string error;
  if (!tools::BundleProject(plugin, project, output, error))
    throw std::runtime_error("bundling failed: " + error);
  return output;
}

}  // namespace quillon::test
