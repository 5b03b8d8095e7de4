#pragma once
// A rename that never replaces what is at the new name, on any file system we may meet. Local
// file systems refuse a taken name in one step (renameat2 with RENAME_NOREPLACE); NFS, and FUSE
// file systems without rename2, refuse that flag (EINVAL). There a hard link to the new name
// takes its place, which fails on a taken name as well, before the old name goes; a file system
// that also refuses hard links (some FUSE ones) has the new name claimed by an exclusive create,
// which fails on a taken name too, and then renamed over that claim, which is checked to be still
// ours just before.
// A crash may stop the last two midway: a hard-linked file then has both names (finished by
// FinishInterruptedRename), and a claim is left as an empty file under the new name.
// Any thread but the audio thread; no shared state.

#include <filesystem>

namespace quillon::platform {

// `from` takes the name `to` when nothing is there; false with errno set when it did not (EEXIST
// when the name was taken), and then both names are as they were. An exclusive lock (flock) on
// the file is kept.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// For a file whose hard-linked rename a crash stopped: when `from` and `to` are one file with
// these two names only and no process holds its lock, `from` goes, which finishes that rename;
// true when it did.
bool FinishInterruptedRename(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quillon::platform
