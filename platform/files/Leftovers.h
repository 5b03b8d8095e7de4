#pragma once
// The temporary files a crash left behind: a writer that ended (its process killed) between
// creating its temporary file and renaming it leaves that file, under the mark of PartialFile.h,
// beside the target. A later writer of the same target looks for them, and the caller's repair
// decides, from what the file holds, whether it is one of its own.
//
// Only a file that is provably such a leftover is touched: a regular file of this process's user
// with one name only (no hard link elsewhere), under exactly one of the marks' names (partial, or
// whole: its writer was putting in its last bytes), that no writer holds (a writer keeps its file
// locked until it is renamed), and that is empty or whose bytes the repair recognises as its own
// for that mark. A file with a second name loses its marked name only when the other is the one a
// rename of ours was giving it and a crash stopped that rename midway; the claim such a rename
// left under the new name (a link that names the file, or an empty file under the whole mark) is
// replaced by the file it was for. Any other link, a folder, any other name, a file being written
// or a file the repair does not recognise stays as it is, byte for byte. A repaired file never
// replaces another one (but such a claim of its own).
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
  // What cut it short, as LeftoverText tells it: "a crash", unless a take of this process left it
  // for a later start knowing why (FinishTake: a disk that failed, a failed write, its folder gone).
  std::u16string cause;
};

// Each leftover of `target`, handed to `repair`. A whole one is renamed, never over an existing
// file, to "<stem> (recovered)<extension>" beside the target ("(recovered 2)" and on while the
// name is taken) and stays hidden where it is when no name is free; an empty one is removed, and
// so is one of 0 bytes without asking the repair. A leftover that a crash left with two names in
// the midst of a rename through a hard link (RenameNoReplace.h) first loses its old one.
std::vector<LeftoverOutcome> RecoverLeftovers(const std::filesystem::path& target,
                                              const std::function<LeftoverRepair(File&)>& repair);

// What the user is told of one outcome, naming the files and what cut the take short.
std::u16string LeftoverText(const LeftoverOutcome& outcome);

// What the user is told of a take whose file could not be created at `path` (`error`, an errno):
// "File open error : " and the path; a name the folder cannot hold (ENAMETOOLONG) is refused with
// that reason in brackets.
std::u16string TakeOpenErrorText(const std::filesystem::path& path, int error);

// How a recorder's take ended: what the user is told (empty: nothing), and whether that is a
// failure (a write failed, or the take did not take its name).
struct TakeEnd {
  std::u16string text;
  bool failed = false;
};

// How much of a take its recorder's last flush put on the disk: its first `count` `unit` (say
// "frames"), `seconds` of it; a count of 0 when none of it is known to be there.
struct TakeLength {
  std::int64_t count = 0;
  std::u16string unit;
  double seconds = 0.0;
};

// Finishes a take (a createWrite File): gives it the whole mark, then `writeLast` its last bytes
// (a header that counts the rest; a failed write there is a failed write), then its name, telling
// which file it replaced. Where that cannot be, it is never named with its last bytes written
// under the partial mark: a take a failed write cut short is kept as "(recovered)" at once when
// `repair` makes it whole, removed when empty, else left hidden for a later start's recovery; one
// that could not take the whole mark stays hidden, as it is, for that recovery; one whose hidden
// file was removed while it was written (its folder with it or not) is lost, and told so; one
// whose folder went away with it (moved, or its file system gone) stays in it, as it is, for the
// next start there, told so, and that folder is not made again by us (GoneFolders.h). A take is
// told whole, kept or left for a later start only once it was flushed to the disk after its last
// write; one that cannot be (a disk that failed) is told lost past `onDisk`, what its recorder's
// last flush put there ("its first 44100 frames (1 s)"), stays hidden as it is, and the next start
// in its folder keeps what it finds. The File is closed after.
TakeEnd FinishTake(File& take, const std::function<void(File&)>& writeLast,
                   const std::function<LeftoverRepair(File&)>& repair,
                   const std::function<TakeLength()>& onDisk);

}  // namespace quillon::platform
