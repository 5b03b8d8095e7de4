// Leftovers of the safe write: only a file a crashed writer left (the exact marked name, a regular
// file with one name, no writer holding it) is handed to the repair; a repaired one takes the
// first free recovered name and never replaces a file, an empty one goes, and everything else in
// the folder, the files the repair does not know included, stays as it was.
#include "platform/files/Leftovers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "platform/files/GoneFolders.h"
#include "platform/files/PartialFile.h"
#include "platform/text/TextCodec.h"
#include "tests/support/TempFolder.h"

namespace quillon::platform {
namespace {

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

TEST(Leftovers, OnlyACrashedWritersFileIsRepairedOrRemovedAndNothingIsReplaced) {
  test::TempFolder folder;
  const std::filesystem::path target = folder / "take.wav";
  const std::string mark = ".take.wav.quillon-partial-";
  Write(target, "earlier take");
  Write(folder / "take (recovered).wav", "earlier recovery");
  Write(folder / (mark + "Aaaaa1"), "keep me");                       // repaired
  Write(folder / (mark + "Bbbbb2"), "nothing");                       // ours, not worth keeping
  Write(folder / (mark + "Hhhhh8"), "not the writer's");              // the repair does not know it
  Write(folder / (mark + "abc"), "short suffix");                     // not the pattern
  Write(folder / (mark + "abcdefg"), "long");                         // not the pattern
  Write(folder / (mark + "abc-ef"), "not alnum");                     // not the pattern
  Write(folder / ("take.wav.quillon-partial-Ccccc3"), "not hidden");  // not the pattern
  Write(folder / ".other.wav.quillon-partial-Ddddd4", "other name");  // another target's
  // A user's or a tool's names beside the take, close to the mark but not it.
  for (const char* name :
       {".take.wav.Iiiii9", ".take.wav.backup", ".take.wav.notes1", ".take.wav.quillon-partial"})
    Write(folder / name, "keep me");
  Write(folder / "outside", "outside");
  std::filesystem::create_symlink(folder / "outside", folder / (mark + "Eeeee5"));
  std::filesystem::create_hard_link(folder / "outside", folder / (mark + "Fffff6"));
  std::filesystem::create_directory(folder / (mark + "Ggggg7"));
  // A writer still at work: its file is locked until it is renamed.
  File live;
  ASSERT_TRUE(live.Open(target, FileMode::createWrite));
  ASSERT_TRUE(live.Write("new take", 8));

  std::vector<std::string> repaired;
  const std::vector<LeftoverOutcome> outcomes = RecoverLeftovers(target, [&](File& file) {
    repaired.push_back(file.Path().filename().string());
    std::string text(static_cast<std::size_t>(file.Size()), ' ');
    file.ReadAt(0, text.data(), file.Size());
    if (text == "nothing") return LeftoverRepair::empty;
    if (text != "keep me") return LeftoverRepair::notOurs;
    return file.WriteAt(0, "KEPT", 4) && file.Truncate(4) ? LeftoverRepair::whole
                                                          : LeftoverRepair::notOurs;
  });
  EXPECT_EQ(repaired,
            (std::vector<std::string>{mark + "Aaaaa1", mark + "Bbbbb2", mark + "Hhhhh8"}));
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0].kept, folder / "take (recovered 2).wav");
  EXPECT_TRUE(outcomes[1].kept.empty());
  EXPECT_EQ(LeftoverText(outcomes[0]),
            u"A take cut short by a crash was kept as take (recovered 2).wav.");
  EXPECT_EQ(LeftoverText(outcomes[1]),
            u"A take cut short by a crash held nothing to keep: "
            u".take.wav.quillon-partial-Bbbbb2 was removed.");

  EXPECT_EQ(Read(folder / "take (recovered 2).wav"), "KEPT");
  EXPECT_EQ(Read(folder / "take (recovered).wav"), "earlier recovery");
  EXPECT_EQ(Read(target), "earlier take");
  EXPECT_FALSE(std::filesystem::exists(folder / (mark + "Aaaaa1")));
  EXPECT_FALSE(std::filesystem::exists(folder / (mark + "Bbbbb2")));
  EXPECT_EQ(Read(folder / (mark + "Hhhhh8")), "not the writer's");
  for (const std::string& name :
       {mark + "abc", mark + "abcdefg", mark + "abc-ef",
        std::string("take.wav.quillon-partial-Ccccc3"),
        std::string(".other.wav.quillon-partial-Ddddd4"), mark + "Fffff6"})
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / name)) << name;
  for (const char* name :
       {".take.wav.Iiiii9", ".take.wav.backup", ".take.wav.notes1", ".take.wav.quillon-partial"})
    EXPECT_EQ(Read(folder / name), "keep me") << name;
  EXPECT_TRUE(std::filesystem::is_symlink(folder / (mark + "Eeeee5")));
  EXPECT_TRUE(std::filesystem::is_directory(folder / (mark + "Ggggg7")));
  EXPECT_EQ(Read(folder / "outside"), "outside");

  // The live writer was passed over and finishes as always.
  EXPECT_TRUE(live.Close());
  EXPECT_EQ(Read(target), "new take");
}

// A name as long as the folder takes leaves no room for the mark: its temporary file has a name of
// fixed length that a later writer of the same name finds, and a writer of another long name does
// not. What is kept takes "(recovered)" with the name cut, at a character, to fit.
TEST(Leftovers, ATakeWithALongNameIsFoundAgainAndKeptUnderANameThatFits) {
  test::TempFolder folder;
  std::string stem;
  while (stem.size() < 249) stem += "\xE9\x8C\xB2";  // 83 characters of three bytes
  const std::filesystem::path target = folder / (stem + ".wav");
  const std::filesystem::path other = folder / (stem + "x.wav");
  for (const auto& [path, text] : {std::pair{target, "take"}, std::pair{other, "other"}}) {
    // A writer that ends after writing, as a crash ends it: its file stays under its mark.
    const PartialFile left = CreateBeside(path);
    ASSERT_GE(left.fd, 0) << std::strerror(errno);
    EXPECT_LE(left.path.filename().string().size(), 40u) << left.path;
    ASSERT_EQ(::write(left.fd, text, std::strlen(text)), static_cast<ssize_t>(std::strlen(text)));
    ::close(left.fd);
  }

  std::vector<std::string> seen;
  const std::vector<LeftoverOutcome> outcomes = RecoverLeftovers(target, [&](File& file) {
    std::string text(static_cast<std::size_t>(file.Size()), ' ');
    file.ReadAt(0, text.data(), file.Size());
    seen.push_back(text);
    return LeftoverRepair::whole;
  });
  EXPECT_EQ(seen, std::vector<std::string>{"take"});
  ASSERT_EQ(outcomes.size(), 1u);
  const std::string kept = outcomes[0].kept.filename().string();
  EXPECT_LE(kept.size(), 255u);
  EXPECT_TRUE(kept.ends_with("\xB2 (recovered).wav")) << kept;
  EXPECT_TRUE(stem.starts_with(kept.substr(0, kept.size() - 16)));
  EXPECT_EQ(Read(outcomes[0].kept), "take");
}

// The repair of the first test: "keep me" is its own and made whole as "KEPT", anything else is
// not; it notes every file it was asked about.
LeftoverRepair KeepMe(File& file, std::vector<std::string>& asked) {
  asked.push_back(file.Path().filename().string());
  std::string text(static_cast<std::size_t>(file.Size()), ' ');
  file.ReadAt(0, text.data(), file.Size());
  if (text != "keep me") return LeftoverRepair::notOurs;
  return file.MarkWhole() && file.WriteAt(0, "KEPT", 4) && file.Truncate(4)
             ? LeftoverRepair::whole
             : LeftoverRepair::notOurs;
}

// What a crash leaves in the midst of a rename through a hard link (where the file system refuses
// renameat2's flag), or of one over an exclusive claim (where it refuses hard links too), and a
// kill right after a writer made its file: the rename is finished, the empty files go without the
// repair being asked, and the take comes back. A file whose second name is not the one such a
// rename gives, one still held by its writer, and a user's file under the mark stay as they were.
TEST(Leftovers, ARenameACrashStoppedMidwayIsFinishedAndEmptyFilesUnderTheMarkGo) {
  test::TempFolder folder;
  const std::filesystem::path target = folder / "take.wav";
  const std::string partial = ".take.wav.quillon-partial-", whole = ".take.wav.quillon-whole-";
  Write(target, "earlier take");
  // Given the whole mark: linked, not yet unlinked.
  Write(folder / (partial + "Aaaaa1"), "keep me");
  std::filesystem::create_hard_link(folder / (partial + "Aaaaa1"), folder / (whole + "Aaaaa1"));
  // Made whole and kept as "(recovered 3)": linked, not yet unlinked.
  Write(folder / (whole + "Bbbbb2"), "KEPT");
  std::filesystem::create_hard_link(folder / (whole + "Bbbbb2"), folder / "take (recovered 3).wav");
  // Linked to its whole name by a writer that is still at it.
  Write(folder / (partial + "Ccccc3"), "keep me");
  std::filesystem::create_hard_link(folder / (partial + "Ccccc3"), folder / (whole + "Ccccc3"));
  const int held = ::open((folder / (whole + "Ccccc3")).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // A user's hard link under the mark to their own file of another name.
  Write(folder / "mine.wav", "keep me");
  std::filesystem::create_hard_link(folder / "mine.wav", folder / (partial + "Ddddd4"));
  // Empty: made and killed at once, and a claim a crash left; and one a live writer just made.
  for (const std::string& name : {partial + "Eeeee5", whole + "Fffff6"}) Write(folder / name, "");
  File live;
  ASSERT_TRUE(live.Open(target, FileMode::createWrite));
  Write(folder / (partial + "Us3rNt"), "my notes");

  std::vector<std::string> asked;
  const std::vector<LeftoverOutcome> outcomes =
      RecoverLeftovers(target, [&](File& file) { return KeepMe(file, asked); });
  EXPECT_EQ(asked, (std::vector<std::string>{partial + "Us3rNt", whole + "Aaaaa1"}));
  std::vector<std::u16string> told;
  for (const LeftoverOutcome& outcome : outcomes) told.push_back(LeftoverText(outcome));
  EXPECT_EQ(told, (std::vector<std::u16string>{
                      u"A take cut short by a crash was kept as take (recovered 3).wav.",
                      u"A take cut short by a crash held nothing to keep: "
                      u".take.wav.quillon-partial-Eeeee5 was removed.",
                      u"A take cut short by a crash was kept as take (recovered).wav.",
                      u"A take cut short by a crash held nothing to keep: "
                      u".take.wav.quillon-whole-Fffff6 was removed.",
                  }));

  EXPECT_EQ(Read(folder / "take (recovered).wav"), "KEPT");
  EXPECT_EQ(Read(folder / "take (recovered 3).wav"), "KEPT");
  EXPECT_EQ(std::filesystem::hard_link_count(folder / "take (recovered 3).wav"), 1u);
  EXPECT_EQ(Read(target), "earlier take");
  for (const std::string& name : {partial + "Aaaaa1", whole + "Aaaaa1", whole + "Bbbbb2",
                                  partial + "Eeeee5", whole + "Fffff6"})
    EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
  for (const std::string& name : {partial + "Ccccc3", whole + "Ccccc3", partial + "Ddddd4"})
    EXPECT_EQ(Read(folder / name), "keep me") << name;
  EXPECT_EQ(Read(folder / "mine.wav"), "keep me");
  EXPECT_EQ(Read(folder / (partial + "Us3rNt")), "my notes");
  EXPECT_TRUE(live.Close());
  EXPECT_EQ(Read(target), "");
  ::close(held);
}

// What a kill leaves where hard links are refused: the claim of a name, a link that names the file
// it was for (or an empty file under the whole mark, where those links are refused too). The next
// recovery finishes each rename, so that the take comes back as "(recovered)" at once and no
// claim stays visible; a user's link under a recovered name, and a claim for a file its writer
// still holds, stay as they are.
TEST(Leftovers, ClaimsAKillLeftAreFinishedByTheFilesTheyWereFor) {
  test::TempFolder folder;
  const std::filesystem::path target = folder / "take.wav";
  const std::string partial = ".take.wav.quillon-partial-", whole = ".take.wav.quillon-whole-";
  // Killed as the take claimed its whole mark by a link, and by an empty file.
  Write(folder / (partial + "Aaaaa1"), "keep me");
  std::filesystem::create_symlink(partial + "Aaaaa1", folder / (whole + "Aaaaa1"));
  Write(folder / (partial + "Bbbbb2"), "keep me");
  Write(folder / (whole + "Bbbbb2"), "");
  // Killed as a recovery claimed "(recovered 2)" for a take made whole.
  Write(folder / "take (recovered).wav", "earlier recovery");
  Write(folder / (whole + "Ccccc3"), "KEPT");
  std::filesystem::create_symlink(whole + "Ccccc3", folder / "take (recovered 2).wav");
  // A user's link under a recovered name, and the claim of a writer at work.
  Write(folder / "outside", "outside");
  std::filesystem::create_symlink(folder / "outside", folder / "take (recovered 4).wav");
  Write(folder / (whole + "Ddddd4"), "KEPT");
  std::filesystem::create_symlink(whole + "Ddddd4", folder / "take (recovered 5).wav");
  const int held = ::open((folder / (whole + "Ddddd4")).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  std::vector<std::string> asked;
  std::vector<std::u16string> told;
  for (const LeftoverOutcome& outcome :
       RecoverLeftovers(target, [&](File& file) { return KeepMe(file, asked); }))
    told.push_back(LeftoverText(outcome));
  EXPECT_EQ(asked, (std::vector<std::string>{whole + "Aaaaa1", whole + "Bbbbb2"}));
  EXPECT_EQ(told, (std::vector<std::u16string>{
                      u"A take cut short by a crash was kept as take (recovered 2).wav.",
                      u"A take cut short by a crash was kept as take (recovered 3).wav.",
                      u"A take cut short by a crash was kept as take (recovered 6).wav.",
                  }));
  EXPECT_EQ(Read(folder / "take (recovered).wav"), "earlier recovery");
  for (const char* kept :
       {"take (recovered 2).wav", "take (recovered 3).wav", "take (recovered 6).wav"})
    EXPECT_EQ(Read(folder / kept), "KEPT") << kept;
  EXPECT_FALSE(std::filesystem::is_symlink(folder / "take (recovered 2).wav"));
  EXPECT_EQ(std::filesystem::read_symlink(folder / "take (recovered 4).wav"), folder / "outside");
  EXPECT_EQ(std::filesystem::read_symlink(folder / "take (recovered 5).wav"), whole + "Ddddd4");
  EXPECT_EQ(Read(folder / (whole + "Ddddd4")), "KEPT");
  for (const std::string& name : {partial + "Aaaaa1", whole + "Aaaaa1", partial + "Bbbbb2",
                                  whole + "Bbbbb2", whole + "Ccccc3"})
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder / name))) << name;
  ::close(held);
}

// Finishes a take of "sound" whose last bytes are "HEAD" at its start, as a recorder does.
TakeEnd FinishSound(File& take) {
  return FinishTake(
      take, [](File& file) { file.WriteAt(0, "HEAD", 4); },
      [](File&) { return LeftoverRepair::notOurs; }, [] { return TakeLength(); });
}

// The one file of `folder` whose name starts with `start`.
std::filesystem::path OnlyFile(const std::filesystem::path& folder, const std::string& start) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(start)) found.push_back(entry.path());
  EXPECT_EQ(found.size(), 1u) << start;
  return found.empty() ? std::filesystem::path() : found[0];
}

// A take whose whole mark cannot be given (a file planted under that very name) is never named,
// and never gets its last bytes under the partial mark: it stays as it is for a later start, and
// the file at its name and the planted one stay byte for byte. One whose hidden file, or folder,
// went while it was written is lost, and told so; nothing is made in its place.
TEST(Leftovers, ATakeThatCannotBeFinishedIsNeverNamedAndALostOneIsToldSo) {
  test::TempFolder folder;
  const std::filesystem::path target = folder / "take.wav";
  Write(target, "earlier take");
  File take;
  ASSERT_TRUE(take.Open(target, FileMode::createWrite));
  ASSERT_TRUE(take.Write("....sound", 9));
  const std::filesystem::path hidden = OnlyFile(folder.Path(), ".take.wav.quillon-partial-");
  const std::filesystem::path planted = WholeNameOf(hidden);
  Write(planted, "planted");
  const TakeEnd unfinished = FinishSound(take);
  EXPECT_TRUE(unfinished.failed);
  EXPECT_EQ(unfinished.text,
            u"This take could not be marked as finished (File exists): it stays as " +
                Utf8ToUtf16(hidden.filename().string()) + u" for a later start to keep.");
  EXPECT_EQ(Read(hidden), "....sound");
  EXPECT_EQ(Read(planted), "planted");
  EXPECT_EQ(Read(target), "earlier take");

  test::TempFolder lost;
  const std::filesystem::path data = lost / "data";
  std::filesystem::create_directory(data);
  ASSERT_TRUE(take.Open(data / "take.wav", FileMode::createWrite));
  ASSERT_TRUE(take.Write("....sound", 9));
  std::filesystem::remove(OnlyFile(data, ".take.wav.quillon-partial-"));
  const TakeEnd gone = FinishSound(take);
  EXPECT_FALSE(gone.failed);
  EXPECT_EQ(gone.text,
            u"This take was lost: the hidden file it was recorded into was removed before it was "
            u"finished.");
  ASSERT_TRUE(take.Open(data / "take.wav", FileMode::createWrite));
  ASSERT_TRUE(take.Write("....sound", 9));
  std::filesystem::remove_all(data);
  EXPECT_EQ(FinishSound(take).text, u"This take was lost: the folder " +
                                        Utf8ToUtf16(data.string()) +
                                        u", which held it, was removed or moved before the take "
                                        u"was finished.");
  EXPECT_TRUE(std::filesystem::is_empty(lost.Path()));
}

// A take whose folder was moved away while it was written stays whole in it under its hidden name,
// told kept for the next start there; the folder is not made again where it was, while a folder
// that never went is.
TEST(Leftovers, ATakeWhoseFolderMovedAwayStaysInItAndTheFolderIsNotMadeAgain) {
  test::TempFolder folder;
  const std::filesystem::path data = folder / "data", away = folder / "away";
  std::filesystem::create_directory(data);
  File take;
  ASSERT_TRUE(take.Open(data / "take.wav", FileMode::createWrite));
  ASSERT_TRUE(take.Write("....sound", 9));
  std::filesystem::rename(data, away);
  ASSERT_TRUE(take.Write(" more", 5));
  const TakeEnd end = FinishSound(take);
  EXPECT_FALSE(end.failed);
  const std::filesystem::path hidden = OnlyFile(away, ".take.wav.quillon-partial-");
  EXPECT_EQ(end.text, u"This take stays as " + Utf8ToUtf16(hidden.filename().string()) +
                          u", whole, in the folder " + Utf8ToUtf16(data.string()) +
                          u", which was moved or removed (or its file system went away) before "
                          u"the take was finished: the recorder's next start in that folder "
                          u"keeps it as take (recovered).wav (or the next free such name).");
  EXPECT_EQ(Read(hidden), "....sound more") << "its last bytes are for the repair to write";
  EXPECT_FALSE(MakeFolderUnlessGone(data));
  EXPECT_FALSE(std::filesystem::exists(data));
  EXPECT_TRUE(MakeFolderUnlessGone(folder / "new" / "data"));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "new" / "data"));
  std::filesystem::rename(away, data);
  EXPECT_TRUE(MakeFolderUnlessGone(data));
}

}  // namespace
}  // namespace quillon::platform
