#pragma once
// A project read in the test's own process the way the plug-in reads it: the real loader, the
// real document and module registry, a test application. Test thread only.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "plugin/project/CQuillonDocBase.h"
#include "registry/ModuleFactory.h"
#include "tests/plugin/app/TestApp.h"

namespace quillon::test {

class LocalProject {
 public:
  LocalProject(const std::vector<std::uint8_t>& project, const std::filesystem::path& folder);
  ~LocalProject();

  HostStructure& Top() { return *document_.GetRootContainer(); }
  CQuillonDocVST& Document() { return document_; }
  // The top structure's document, found through the owner of its first published parameter.
  CContainer* Structure();
  bool loaded = false;

 private:
  ProjectTreeReader previousReader_;
  ModuleFactory registry_;
  TestApp app_;
  CQuillonDocVST document_{app_};
};

}  // namespace quillon::test
