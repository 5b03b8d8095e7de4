#pragma once
// Whether a tool's output would land on one of its own inputs: the same file by device and inode,
// also when either name is a symbolic or a hard link, so that a typo in the output's name never
// replaces the project or the plug-in it was reading. Any thread; no shared state.

#include <filesystem>
#include <initializer_list>
#include <string>

namespace quillon::tools {

struct NamedInput {
  const char* what;  // "the project", "the plug-in"
  std::filesystem::path path;
};

// "OUT is the project PROJECT (the same file)" for the first input that `output` is; empty when
// it is none of them (or does not exist yet).
std::string OutputIsAnInput(const std::filesystem::path& output,
                            std::initializer_list<NamedInput> inputs);

}  // namespace quillon::tools
