#pragma once
// The folders that went away from under a take of this process (moved, or their file system
// unmounted): ours never makes one of them again where it was, so that the folder finds its place
// free when it is brought back (a folder made in a bare mount point keeps the file system from
// being mounted there again).
// Any thread but the audio thread.

#include <filesystem>

namespace quillon::platform {

void NoteFolderGone(const std::filesystem::path& folder);

// Makes `folder`, and the folders above it that are missing, unless it is one that went away;
// true when it is there now.
bool MakeFolderUnlessGone(const std::filesystem::path& folder);

}  // namespace quillon::platform
