#include "platform/files/Leftovers.h"

#include <unistd.h>

#include <algorithm>
#include <string>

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
    if (IsPartialName(it->path().filename().string(), name)) found.push_back(it->path());
  std::sort(found.begin(), found.end());
  for (const std::filesystem::path& path : found) {
    File file;
    if (!file.Open(path, FileMode::update)) continue;
    switch (repair(file)) {
      case LeftoverRepair::whole: {
        // The repair is on the disk before the file takes a name that says it is whole.
        if (!file.Sync()) break;
        // Still locked while renamed: no other cleaner takes it meanwhile.
        const std::filesystem::path kept = KeepRecovered(path, folder / name);
        outcomes.push_back({path, kept.empty() ? path : kept});
        break;
      }
      case LeftoverRepair::empty:
        ::unlink(path.c_str());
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

std::u16string CutTakeText(const std::filesystem::path& kept) {
  return u"This take, cut short by a failed write, was kept as " + NameOf(kept) + u".";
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
