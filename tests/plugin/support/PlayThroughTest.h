#pragma once
// A test that bundles play-through projects into quillon.so, each in the test's own folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {

class PlayThroughTest : public testing::Test {
 protected:
  std::filesystem::path Bundle(const std::function<void(PlayThroughParts&)>& addition,
                               const std::string& name) {
    return BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject({addition}), folder_.Path(),
                         name + ".so");
  }
  TempFolder folder_;
};

}  // namespace quillon::test
