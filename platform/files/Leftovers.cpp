#include "platform/files/Leftovers.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "platform/files/GoneFolders.h"
#include "platform/files/MessageLog.h"
#include "platform/files/PartialFile.h"
#include "platform/files/RenameNoReplace.h"
#include "platform/text/TextCodec.h"

namespace quillon::platform {
namespace {

std::u16string NameOf(const std::filesystem::path& path) {
  return Utf8ToUtf16(path.filename().string());
}

std::u16string Number(std::int64_t value) { return Utf8ToUtf16(std::to_string(value)); }

std::u16string ErrorText(int error) {
  return Utf8ToUtf16(std::error_code(error, std::generic_category()).message());
}

std::mutex& CausesLock() {
  static std::mutex lock;
  return lock;
}

// The hidden takes this process left for a later start, by path, and what cut them short: the
// disk they were on keeps no note of it when it failed, so only a later start in this process
// can tell that cause. Any other leftover was cut short by a crash.
std::map<std::filesystem::path, std::u16string>& Causes() {
  static std::map<std::filesystem::path, std::u16string> causes;
  return causes;
}

// A take closed under its hidden name (File::CloseHidden, Unnamed::keepHidden) for a later start.
void NoteCause(const File& take, std::u16string cause) {
  const std::lock_guard guard(CausesLock());
  Causes().insert_or_assign(take.Path().lexically_normal(), std::move(cause));
}

// What cut the leftover at `path` short, when this process knows (else empty); told once.
std::u16string TakeCause(const std::filesystem::path& path) {
  const std::lock_guard guard(CausesLock());
  const auto noted = Causes().find(path.lexically_normal());
  if (noted == Causes().end()) return {};
  std::u16string cause = std::move(noted->second);
  Causes().erase(noted);
  return cause;
}

std::u16string FailedWriteCause(int error) { return u"a failed write (" + ErrorText(error) + u")"; }

// A rename of ours (RenameNoReplace.h) that a crash stopped midway leaves the leftover at `path`
// with its new name taken too, by the leftover itself or by a claim: the whole mark's (where an
// empty file is a claim as well: no one else gives that name), or a recovered one. The rename is
// finished; answers the recovered name it now has only there, else empty.
std::filesystem::path FinishRename(const std::filesystem::path& path,
                                   const std::filesystem::path& target) {
  if (MarkOf(path.filename().string(), target) == PartialMark::partial &&
      FinishInterruptedRename(path, WholeNameOf(path), EmptyAtName::ourClaim))
    return {};
  for (const std::filesystem::path& name : RecoveredNames(target))
    if (FinishInterruptedRename(path, name, EmptyAtName::maybeAUsersFile)) return name;
  return {};
}

// An empty file under a mark holds nothing of anyone's: not one the repair needs to see.
LeftoverRepair JudgeLeftover(File& file, const std::function<LeftoverRepair(File&)>& repair) {
  return file.Size() == 0 ? LeftoverRepair::empty : repair(file);
}

std::u16string CutTakeText(const std::filesystem::path& kept) {
  return u"This take, cut short by a failed write, was kept as " + NameOf(kept) + u".";
}

// The recovered name a later start gives a take of `target`, told.
std::u16string RecoveredNameText(const std::filesystem::path& target) {
  const std::vector<std::filesystem::path> kept = RecoveredNames(target);
  return kept.empty() ? u"." : u" as " + NameOf(kept.front()) + u" (or the next free such name).";
}

// A take that could not be flushed to the disk (a disk that failed, or went read-only), closed as
// it is under its hidden name: what it holds past its recorder's last flush may be lost.
std::u16string CloseUnflushedTake(File& take, const std::filesystem::path& target,
                                  const TakeLength& onDisk) {
  const int error = take.Error();
  take.CloseHidden();
  NoteCause(take, u"a disk that failed (" + ErrorText(error) + u")");
  const std::u16string why = u"the disk failed (" + ErrorText(error) + u")";
  if (onDisk.count == 0)
    return u"This take was lost: " + why + u" before any of it was known to be on it.";
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", onDisk.seconds);
  return u"This take could not be finished: " + why + u". Only its first " + Number(onDisk.count) +
         u" " + onDisk.unit + u" (" + Utf8ToUtf16(seconds) +
         u" s) are known to be on the disk, hidden in the folder " +
         Utf8ToUtf16(FolderOf(target).string()) +
         u"; the rest may be lost. Once the disk is back, the recorder's next start in that folder "
         u"keeps what reached it" +
         RecoveredNameText(target);
}

// A take a failed write cut short (a createWrite File), closed as its repair left it: a whole one
// is kept as Close with Unnamed::keepRecovered keeps it, an empty one is removed, and one the
// repair could not make whole stays hidden under its mark for a later start's recovery, once
// flushed to the disk.
std::u16string CloseCutTake(File& take, LeftoverRepair repair, const TakeLength& onDisk) {
  const std::filesystem::path target = take.Path();
  switch (repair) {
    case LeftoverRepair::whole:
      // The repair is on the disk before the file takes a name that says it is whole.
      if (!take.Sync()) return CloseUnflushedTake(take, target, onDisk);
      take.Close(Unnamed::keepRecovered);
      return CutTakeText(take.Path());
    case LeftoverRepair::empty:
      take.Close(Unnamed::remove);
      return u"This take, cut short by a failed write, held nothing to keep.";
    case LeftoverRepair::notOurs:
      break;
  }
  const int error = take.Error();
  if (!take.Sync()) return CloseUnflushedTake(take, target, onDisk);
  take.Close(Unnamed::keepHidden);
  NoteCause(take, FailedWriteCause(error));
  return u"This take, cut short by a failed write, could not be made whole: it stays as " +
         NameOf(take.Path()) + u" for a later start to repair.";
}

std::u16string ReplacedTakeText(const std::filesystem::path& name, const ReplacedFile& replaced,
                                std::int64_t bytes) {
  const std::u16string earlier =
      replaced.changedSinceOpen ? u"the file another recorder or program wrote there while this "
                                  u"take ran"
                                : u"the earlier take there";
  return NameOf(name) + u" now holds this take (" + Number(bytes) + u" bytes); " + earlier + u" (" +
         Number(replaced.bytes) + u" bytes, written " +
         Utf8ToUtf16(UtcTimeText(replaced.writtenSeconds)) + u") was replaced.";
}

// What became of a take whose file, or the folder holding it, went while it was recorded.
std::u16string LostTakeText(const File& take, FileRemoval removal) {
  if (removal == FileRemoval::file)
    return u"This take was lost: the hidden file it was recorded into was removed before it was "
           u"finished.";
  return u"This take was lost: the folder " + Utf8ToUtf16(FolderOf(take.Path()).string()) +
         u", which held it, was removed or moved before the take was finished.";
}

// A take whose folder went away with it (moved, or its file system gone) is still whole in it
// under its hidden name, where no name can be given to it now: it stays so, told, for the next
// start there, once flushed to the disk.
std::u16string CloseMovedTake(File& take, const TakeLength& onDisk) {
  const std::filesystem::path target = take.Path();
  const bool whole = !take.Failed();
  if (!take.Sync()) return CloseUnflushedTake(take, target, onDisk);
  take.CloseHidden();
  NoteCause(take, u"its folder going away");
  std::u16string text = u"This take stays as " + NameOf(take.Path());
  text += whole ? u", whole," : u", with what reached the disk,";
  text += u" in the folder " + Utf8ToUtf16(FolderOf(target).string()) +
          u", which was moved or removed (or its file system went away) before the take was "
          u"finished: the recorder's next start in that folder keeps it";
  return text + RecoveredNameText(target);
}

// A take whose place went while it was recorded, told what became of it.
TakeEnd CloseRemovedTake(File& take, FileRemoval removal, const TakeLength& onDisk) {
  if (removal == FileRemoval::movedAway) {
    NoteFolderGone(FolderOf(take.Path()));
    return {CloseMovedTake(take, onDisk), false};
  }
  std::u16string text = LostTakeText(take, removal);
  take.Close(Unnamed::remove);
  return {std::move(text), false};
}

}  // namespace

std::vector<LeftoverOutcome> RecoverLeftovers(const std::filesystem::path& target,
                                              const std::function<LeftoverRepair(File&)>& repair) {
  std::vector<LeftoverOutcome> outcomes;
  const std::filesystem::path folder = FolderOf(target);
  const std::filesystem::path named = folder / target.filename();
  std::error_code error;
  std::vector<std::filesystem::path> found;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error))
    if (MarkOf(it->path().filename().string(), target) != PartialMark::none)
      found.push_back(it->path());
  std::sort(found.begin(), found.end());
  for (const std::filesystem::path& path : found)
    if (const std::filesystem::path kept = FinishRename(path, named); !kept.empty())
      outcomes.push_back({path, kept, TakeCause(path)});
  for (const std::filesystem::path& path : found) {
    File file;
    if (!file.Open(path, FileMode::update)) continue;
    switch (JudgeLeftover(file, repair)) {
      case LeftoverRepair::whole: {
        // The repair is on the disk before the file takes a name that says it is whole.
        if (!file.Sync()) break;
        // Still locked while renamed: no other cleaner takes it meanwhile. The repair may have
        // given it the whole mark first.
        const std::filesystem::path kept = KeepRecovered(file.Path(), named);
        outcomes.push_back({path, kept.empty() ? file.Path() : kept, TakeCause(path)});
        break;
      }
      case LeftoverRepair::empty:
        ::unlink(file.Path().c_str());
        outcomes.push_back({path, {}, TakeCause(path)});
        break;
      case LeftoverRepair::notOurs:
        break;
    }
  }
  return outcomes;
}

std::u16string LeftoverText(const LeftoverOutcome& outcome) {
  const std::u16string take =
      u"A take cut short by " + (outcome.cause.empty() ? u"a crash" : outcome.cause);
  if (outcome.kept.empty())
    return take + u" held nothing to keep: " + NameOf(outcome.leftover) + u" was removed.";
  if (outcome.kept == outcome.leftover)
    return take + u" stays as " + NameOf(outcome.leftover) + u": no free name to keep it under.";
  return take + u" was kept as " + NameOf(outcome.kept) + u".";
}

std::u16string TakeOpenErrorText(const std::filesystem::path& path, int error) {
  std::u16string text = u"File open error : " + Utf8ToUtf16(path.string());
  if (error == ENAMETOOLONG) text += u" (" + ErrorText(error) + u")";
  return text;
}

TakeEnd FinishTake(File& take, const std::function<void(File&)>& writeLast,
                   const std::function<LeftoverRepair(File&)>& repair,
                   const std::function<TakeLength()>& onDisk) {
  // Gone before its last steps, it takes no mark and keeps the last bytes it has.
  if (const FileRemoval removal = take.Removed(); removal != FileRemoval::none)
    return CloseRemovedTake(take, removal, onDisk());
  const bool cut = take.Failed();
  // From the whole mark on, a crash leaves a take the next start knows as finished.
  const bool marked = !cut && take.MarkWhole();
  if (marked) writeLast(take);
  const std::int64_t bytes = take.Size();
  if (const FileRemoval removal = take.Removed(); removal != FileRemoval::none)
    return CloseRemovedTake(take, removal, onDisk());
  const std::filesystem::path target = take.Path();
  if (!cut && !marked) {
    const int error = take.Error();
    if (!take.Sync()) return {CloseUnflushedTake(take, target, onDisk()), true};
    take.Close(Unnamed::keepHidden);
    NoteCause(take, FailedWriteCause(error));
    return {u"This take could not be marked as finished (" + ErrorText(error) + u"): it stays as " +
                NameOf(take.Path()) + u" for a later start to keep.",
            true};
  }
  if (take.Failed()) return {CloseCutTake(take, JudgeLeftover(take, repair), onDisk()), true};
  if (!take.Sync()) return {CloseUnflushedTake(take, target, onDisk()), true};
  // A take that cannot replace the file at its name is kept beside it, and the file stays.
  if (!take.Close(Unnamed::keepRecovered)) return {CutTakeText(take.Path()), true};
  if (take.Replaced()) return {ReplacedTakeText(take.Path(), *take.Replaced(), bytes), false};
  return {};
}

}  // namespace quillon::platform
