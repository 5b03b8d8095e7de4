#pragma once
// The temporary files a crash left behind: a writer that ended (its process killed) between
// creating its temporary file and renaming it leaves that file, under the mark of PartialFile.h,
// beside the target. A later writer of the same target looks for them, and the caller's repair
// decides, from what the file holds, whether it is one of its own.
//
// Only a file that is provably such a leftover is touched: a regular file of this process's user
// with one name only (no hard link elsewhere), under exactly one of the marks' names (partial, or
// whole: its writer was putting in its last bytes), that no writer holds (a writer keeps its file
// locked until it is renamed), and whose bytes the repair recognises as its own for that mark. A link, a folder, any other name, a file being written or a file the repair does not
// recognise stays as it is, byte for byte. A repaired file never replaces another one.
// Any thread but the audio thread.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/Files.h"

namespace quillon::platform {

// What a repair found in a leftover (opened with FileMode::update). A repair that changes the
// file gives it the whole mark first (File::MarkWhole), so that a crash during the repair leaves
// a file the next recovery knows; PartialMark of its name tells the repair which mark it had.
enum class LeftoverRepair {
  whole,    // its own, made whole: kept
  empty,    // its own, holding nothing worth keeping: removed
  notOurs,  // not provably its own, or it could not be made whole: stays as it is
};

struct LeftoverOutcome {
  std::filesystem::path leftover;
  std::filesystem::path kept;  // where the repaired file now is; empty when it was removed
};

// Each leftover of `target`, handed to `repair`. A whole one is renamed, never over an existing
// file, to "<stem> (recovered)<extension>" beside the target ("(recovered 2)" and on while the
// name is taken) and stays hidden where it is when no name is free; an empty one is removed.
std::vector<LeftoverOutcome> RecoverLeftovers(const std::filesystem::path& target,
                                              const std::function<LeftoverRepair(File&)>& repair);

// What the user is told of one outcome, naming the files.
std::u16string LeftoverText(const LeftoverOutcome& outcome);

// What the user is told of a take whose file could not be created at `path` (`error`, an errno):
// "File open error : " and the path; a name the folder cannot hold (ENAMETOOLONG) is refused with
// that reason in brackets.
std::u16string TakeOpenErrorText(const std::filesystem::path& path, int error);

// What the user is told of a take that a failed write cut short, kept where `kept` says
// (File::Close with Unnamed::keepRecovered).
std::u16string CutTakeText(const std::filesystem::path& kept);

// Closes a take a failed write cut short (a createWrite File) as its repair left it: a whole one
// is kept as File::Close with Unnamed::keepRecovered keeps it, an empty one is removed, and one
// the repair could not make whole stays hidden under its mark for a later start's recovery.
// Answers what the user is told.
std::u16string CloseCutTake(File& take, LeftoverRepair repair);

// What the user is told when a take took the name `name` over the file `replaced`: which file
// it was and what replaced it (`bytes` of this take).
std::u16string ReplacedTakeText(const std::filesystem::path& name, const ReplacedFile& replaced,
                                std::int64_t bytes);

}  // namespace quillon::platform
