#include "platform/files/Leftovers.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "platform/files/MessageLog.h"
#include "platform/files/PartialFile.h"
#include "platform/text/TextCodec.h"

namespace quillon::platform {
namespace {

std::u16string NameOf(const std::filesystem::path& path) {
  return Utf8ToUtf16(path.filename().string());
}

std::u16string Number(std::int64_t value) { return Utf8ToUtf16(std::to_string(value)); }

}  // namespace

std::vector<LeftoverOutcome> RecoverLeftovers(const std::filesystem::path& target,
                                              const std::function<LeftoverRepair(File&)>& repair) {
  std::vector<LeftoverOutcome> outcomes;
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const std::string name = target.filename().string();
  std::error_code error;
  std::vector<std::filesystem::path> found;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error))
    if (MarkOf(it->path().filename().string(), target) != PartialMark::none)
      found.push_back(it->path());
  std::sort(found.begin(), found.end());
  for (const std::filesystem::path& path : found) {
    File file;
    if (!file.Open(path, FileMode::update)) continue;
    switch (repair(file)) {
      case LeftoverRepair::whole: {
        // The repair is on the disk before the file takes a name that says it is whole.
        if (!file.Sync()) break;
        // Still locked while renamed: no other cleaner takes it meanwhile. The repair may have
        // given it the whole mark first.
        const std::filesystem::path kept = KeepRecovered(file.Path(), folder / name);
        outcomes.push_back({path, kept.empty() ? file.Path() : kept});
        break;
      }
      case LeftoverRepair::empty:
        ::unlink(file.Path().c_str());
        outcomes.push_back({path, {}});
        break;
      case LeftoverRepair::notOurs:
        break;
    }
  }
  return outcomes;
}

std::u16string LeftoverText(const LeftoverOutcome& outcome) {
  if (outcome.kept.empty())
    return u"A take cut short by a crash held nothing to keep: " + NameOf(outcome.leftover) +
           u" was removed.";
  if (outcome.kept == outcome.leftover)
    return u"A take cut short by a crash stays as " + NameOf(outcome.leftover) +
           u": no free name to keep it under.";
  return u"A take cut short by a crash was kept as " + NameOf(outcome.kept) + u".";
}

std::u16string TakeOpenErrorText(const std::filesystem::path& path, int error) {
  std::u16string text = u"File open error : " + Utf8ToUtf16(path.string());
  if (error == ENAMETOOLONG)
    text += u" (" + Utf8ToUtf16(std::error_code(error, std::generic_category()).message()) + u")";
  return text;
}

std::u16string CutTakeText(const std::filesystem::path& kept) {
  return u"This take, cut short by a failed write, was kept as " + NameOf(kept) + u".";
}

std::u16string CloseCutTake(File& take, LeftoverRepair repair) {
  switch (repair) {
    case LeftoverRepair::whole:
      // The repair is on the disk before the file takes a name that says it is whole.
      if (!take.Sync()) break;
      take.Close(Unnamed::keepRecovered);
      return CutTakeText(take.Path());
    case LeftoverRepair::empty:
      take.Close(Unnamed::remove);
      return u"This take, cut short by a failed write, held nothing to keep.";
    case LeftoverRepair::notOurs:
      break;
  }
  take.Close(Unnamed::keepHidden);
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

}  // namespace quillon::platform
