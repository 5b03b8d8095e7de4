// Leftovers of the safe write: only a file a crashed writer left (the exact marked name, a regular
// file with one name, no writer holding it) is handed to the repair; a repaired one takes the
// first free recovered name and never replaces a file, an empty one goes, and everything else in
// the folder, the files the repair does not know included, stays as it was.
#include "platform/files/Leftovers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "platform/files/PartialFile.h"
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

}  // namespace
}  // namespace quillon::platform
