#pragma once
// A rename that never replaces what is at the new name, on any file system we may meet. Local
// file systems refuse a taken name in one step (renameat2 with RENAME_NOREPLACE); NFS, and FUSE
// file systems without rename2, refuse that flag (EINVAL). There a hard link to the new name
// takes its place, which fails on a taken name as well, before the old name goes; a file system
// that also refuses hard links (some FUSE ones) has the new name claimed by a symbolic link to the
// old one (or, where those are refused too, by an empty file), which fails on a taken name too,
// and then renamed over that claim, which is checked to be still ours just before.
// A crash may stop the last two midway: a hard-linked file then has both names, and a claim is
// left under the new name, a link that names the old one (both finished by
// FinishInterruptedRename), or an empty file.
// `from` and `to` are in one folder. Any thread but the audio thread; no shared state.

#include <filesystem>

namespace quillon::platform {

// `from` takes the name `to` when nothing is there; false with errno set when it did not (EEXIST
// when the name was taken), and then both names are as they were. An exclusive lock (flock) on
// the file is kept.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Who may have left an empty file at the name a rename of ours was to give: anyone, or, for a name
// that only we give (under a mark of ours), only the claim of such a rename.
enum class EmptyAtName { maybeAUsersFile, ourClaim };

// For a file whose rename to `to` a crash stopped, when no process holds its lock: `from` and
// `to` are one file with these two names only, and `from` goes; or `to` holds a claim, and `from`
// takes its place. A claim is a link that names `from`, or an empty file of this user where
// `empty` says it is ours. True when that finished the rename.
bool FinishInterruptedRename(const std::filesystem::path& from, const std::filesystem::path& to,
                             EmptyAtName empty);

}  // namespace quillon::platform
