#pragma once
// The recorders' tests' host of its own (TakeHost.cpp), started as a process under the preloaded
// file system (RefusingFileSystem.cpp). Test thread only.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ForkedChild.h"

namespace quillon::test {

// A take host playing `blocks` blocks with `notes` notes, then "close", "hold" or "live"
// (TakeHost.cpp), with the preloaded library and its `settings` ("NAME=VALUE"); its standard error
// goes to `errorFd` when one is given.
std::unique_ptr<ForkedChild> StartTakeHost(const std::filesystem::path& plugin, std::int32_t blocks,
                                           std::int32_t notes, const char* then,
                                           const std::vector<std::string>& settings,
                                           int errorFd = -1);

}  // namespace quillon::test
