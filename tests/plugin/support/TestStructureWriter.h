#pragma once
// Writes projects whose root is a TestStructure (TestStructure.h), and bundles them into copies
// of a plug-in library for the end-to-end tests. Test thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/plugin/support/TestStructure.h"
#include "tools/projectwriter/ProjectWriter.h"

namespace quillon::test {

using namespace quillon::projectwriter;
using projectwriter::ProjectHeader;  // the written header, not the one the plug-in reads into

struct TestParameterSpec {
  std::u16string name;
  bool persistent = true;
  bool isPrivate = false;
  float value = 0.0f;
};

struct TestStructureSpec {
  std::u16string title = u"Test Synth";
  bool automator = true;
  std::vector<TestPlug> inputs;
  std::vector<TestPlug> outputs = {{u"Left"}, {u"Right"}};
  bool midiIn = true;
  bool midiOut = false;
  std::vector<TestParameterSpec> parameters;
  std::vector<std::u16string> programNames = {u"First", u"Second", u"Third"};
};

ArchiveObject& MakeTestStructure(ArchiveModel& model, const TestStructureSpec& design);

// The whole unscrambled project.
std::vector<std::uint8_t> WriteTestProject(const ProjectHeader& header,
                                           const TestStructureSpec& design);

// Writes `folder`/`name` as a copy of `plugin` carrying `project`; fails the test on error.
std::filesystem::path BundleForTest(const std::filesystem::path& plugin,
                                    const std::vector<std::uint8_t>& project,
                                    const std::filesystem::path& folder, const std::string& name);

}  // namespace quillon::test
