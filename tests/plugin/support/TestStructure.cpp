/*
 * Reads a small test project out of an archive and then plays the part of the document's top
 * structure for the plug-in shell. ReadTestProjectTree is the way in: the archive builds the
 * TestStructure through Serialize, and a TestTree takes ownership of it. From then on the shell's
 * questions are answered from the public fields, which tests can also set and inspect. The program
 * name and preset methods work on currentProgram, which is -1 until SetProgram is called.
 */
#include "tests/plugin/support/TestStructure.h"

#include <cstdio>

#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"
#include "registry/ModuleFactory.h"

namespace quillon::test {

// The class name and schema number must match those MakeTestStructure passes to the archive model.
QUILLON_IMPLEMENT_SERIAL(TestStructure, platform::CObject, 1)

namespace {

using platform::CArchive;

// The sign is tested before the cast, since -1 would become 18446744073709551615 as an unsigned
// 64-bit number. Callers size their vectors by the result, so the count is checked first.
std::uint32_t ReadListSize(CArchive& ar) {
  const std::int32_t count = ar.Read<std::int32_t>();
  if (count < 0)
    throw platform::CArchiveException(platform::CArchiveException::genericException, "", 0,
                                      "count");
  ar.CheckCount(static_cast<std::uint64_t>(count), 1);
  return static_cast<std::uint32_t>(count);
}

std::vector<TestPlug> ReadPlugs(CArchive& ar) {
  std::vector<TestPlug> plugs(ReadListSize(ar));
  for (TestPlug& plug : plugs) {
    plug.name = ArchiveReadWstring(ar);
    plug.used = ar.Read<std::int32_t>() != 0;
  }
  return plugs;
}

// The index counts used plugs only, because index-- runs only when plug.used holds. With A used, B
// unused and C used, index 1 passes A, skips B and gives C. The pointer is into the caller's
// vector.
const TestPlug* UsedPlug(const std::vector<TestPlug>& plugs, std::int32_t index) {
  for (const TestPlug& plug : plugs) {
    if (plug.used && index-- == 0) return &plug;
  }
  return nullptr;
}

class TestTree : public LoadedProject {
 public:
  explicit TestTree(TestStructure* top) : top_(top) {}
  HostStructure* TopStructure() override { return top_.get(); }

 private:
  std::unique_ptr<TestStructure> top_;
};

}  // namespace

// Gives three decimals, so 0.5 reads "0.500"; the characters are plain ASCII and widen one to one.
std::u16string TestParameter::ValueText() const {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Loads only. The order of reads is the order of writes in MakeTestStructure, so a field added
// here must be added at the same place there.
void TestStructure::Serialize(CArchive& ar) {
  title = ArchiveReadWstring(ar);
  automator = ar.Read<std::int32_t>() != 0;
  inputs = ReadPlugs(ar);
  outputs = ReadPlugs(ar);
  midiIn = ar.Read<std::int32_t>() != 0;
  midiOut = ar.Read<std::int32_t>() != 0;
  const std::uint32_t count = ReadListSize(ar);
  for (std::uint32_t i = 0; i < count; ++i) {
    auto parameter = std::make_unique<TestParameter>();
    parameter->name = ArchiveReadWstring(ar);
    parameter->persistent = ar.Read<std::int32_t>() != 0;
    parameter->isPrivate = ar.Read<std::int32_t>() != 0;
    // Set directly, not through SetNormalized, so loading leaves sets at 0 and does not call
    // onSet.
    ar >> parameter->value;
    // Handles run from 1 in file order; 0 stays the mark of a parameter that was not read from a
    // project.
    parameter->handle = static_cast<std::int32_t>(i) + 1;
    parameters.push_back(std::move(parameter));
  }
  programNames.resize(ReadListSize(ar));
  for (std::u16string& name : programNames) name = ArchiveReadWstring(ar);
}

void TestStructure::SetProgramName(const std::u16string& name) {
  if (currentProgram >= 0 && static_cast<std::size_t>(currentProgram) < programNames.size()) {
    programNames[static_cast<std::size_t>(currentProgram)] = name;
  }
}

std::u16string TestStructure::GetProgramName(std::int32_t program) const {
  if (program < 0 || static_cast<std::size_t>(program) >= programNames.size()) return {};
  return programNames[static_cast<std::size_t>(program)];
}

// Both ends are included, and programs outside the list are skipped. With program 0 named "First"
// as the current one, copying to 1 to 2 names both "(Copy 1) First".
void TestStructure::CopyPatchNames(std::int32_t first, std::int32_t last) {
  for (std::int32_t p = first; p <= last; ++p) {
    if (p >= 0 && static_cast<std::size_t>(p) < programNames.size()) {
      programNames[static_cast<std::size_t>(p)] = u"(Copy 1) " + GetProgramName(currentProgram);
    }
  }
}

std::int32_t TestStructure::CountAudioPlugs(PlugDirection direction) const {
  std::int32_t count = 0;
  for (const TestPlug& plug : direction == PlugDirection::input ? inputs : outputs)
    count += plug.used ? 1 : 0;
  return count;
}

// A used plug with an empty name gives an empty string; nullopt means there is no used plug at
// that index.
std::optional<std::u16string> TestStructure::AudioPlugName(PlugDirection direction,
                                                           std::int32_t index) const {
  const TestPlug* plug = UsedPlug(direction == PlugDirection::input ? inputs : outputs, index);
  if (plug == nullptr) return std::nullopt;
  return plug->name;
}

std::vector<std::uint8_t> TestStructure::SavePatchMemory(bool preset) {
  CArchive ar(CArchive::store);
  ar << kPatchMemoryVersion << static_cast<std::int32_t>(parameters.size());
  for (const auto& parameter : parameters) ar << parameter->value;
  if (preset) {
    // A preset writes a name count of 1, so presets and banks share one layout and LoadPatchMemory
    // can read either before it checks the count.
    ar << std::int32_t{1};
    ArchiveWriteWstring(ar, GetProgramName(currentProgram));
  } else {
    ar << static_cast<std::int32_t>(programNames.size());
    for (const auto& name : programNames) ArchiveWriteWstring(ar, name);
  }
  return ar.TakeBytes();
}

// Everything is read into locals and checked before the first field changes, so a refused block
// leaves the structure as it was.
bool TestStructure::LoadPatchMemory(std::span<const std::uint8_t> block, bool preset) {
  try {
    CArchive ar(block);
    if (ar.Read<std::int32_t>() != kPatchMemoryVersion) return false;
    if (ar.Read<std::int32_t>() != static_cast<std::int32_t>(parameters.size())) return false;
    std::vector<float> values(parameters.size());
    for (float& value : values) ar >> value;
    std::vector<std::u16string> names(ReadListSize(ar));
    for (std::u16string& name : names) name = ArchiveReadWstring(ar);
    // A preset must hold exactly one name, which also makes names.front() below valid.
    if (preset ? names.size() != 1 : names.size() != programNames.size()) return false;
    for (std::size_t i = 0; i < values.size(); ++i) parameters[i]->value = values[i];
    if (preset) {
      SetProgramName(names.front());
    } else {
      programNames = std::move(names);
    }
    return true;
  } catch (const platform::CArchiveException&) {
    return false;
  }
}

// Private parameters are left out, so positions here can differ from those in parameters: with the
// second of three private, the third comes at index 1. The pointers stay owned by parameters.
std::vector<HostParameterSource*> TestStructure::CollectHostParameters() {
  std::vector<HostParameterSource*> sources;
  for (const auto& parameter : parameters) {
    if (!parameter->isPrivate) sources.push_back(parameter.get());
  }
  return sources;
}

// Gives null when the archive yields no root object. The document goes unused, as a TestStructure
// keeps no link to it.
std::unique_ptr<LoadedProject> ReadTestProjectTree(CArchive& ar, std::int32_t version, IDocument&) {
  TestStructure* top = ar.ReadObjectAs<TestStructure>();
  if (top == nullptr) return nullptr;
  ar.Adopt(nullptr, top);
  // Test projects carry no module types of their own: the list is only read past.
  if (version > 110000) (void)ModuleFactory::ReadProjectModuleInfos(ar);
  return std::make_unique<TestTree>(top);
}

}  // namespace quillon::test
