#pragma once
// The recorders' tests' host of its own (TakeHost.cpp), started as a process under the preloaded
// file system (RefusingFileSystem.cpp). Test thread only.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ForkedChild.h"

namespace quillon::test {

// A take host playing `blocks` blocks with `notes` notes, then "close", "hold" or "live"
// (TakeHost.cpp), with the preloaded library and its `settings` ("NAME=VALUE"); its standard error
// goes to `errorFd` when one is given. `rate`: the host's sample rate (0: the take host's own).
std::unique_ptr<ForkedChild> StartTakeHost(const std::filesystem::path& plugin, std::int32_t blocks,
                                           std::int32_t notes, const char* then,
                                           const std::vector<std::string>& settings,
                                           int errorFd = -1, std::int32_t rate = 0);

// A take host's run to its end (within 60 s): its wait status and what it told on standard error.
struct HostRun {
  std::optional<int> status;
  std::string told;
};

HostRun RunTakeHost(const std::filesystem::path& plugin, std::int32_t blocks, std::int32_t notes,
                    const char* then, const std::vector<std::string>& settings,
                    std::int32_t rate = 0);

// It exited with status 0.
bool Exited(const HostRun& run);

}  // namespace quillon::test
