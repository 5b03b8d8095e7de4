// Leftovers of the safe write: only a file a crashed writer left (the exact hidden pattern, a
// regular file with one name, no writer holding it) is handed to the repair; a repaired one takes
// the first free recovered name and never replaces a file, an unrepairable one goes, and
// everything else in the folder stays as it was.
#include "platform/files/Leftovers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/Files.h"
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
  Write(target, "earlier take");
  Write(folder / "take (recovered).wav", "earlier recovery");
  Write(folder / ".take.wav.Aaaaa1", "keep me");      // repaired
  Write(folder / ".take.wav.Bbbbb2", "nothing");      // not worth keeping
  Write(folder / ".take.wav.abc", "short suffix");    // not the pattern
  Write(folder / ".take.wav.abcdefg", "long");        // not the pattern
  Write(folder / ".take.wav.abc-ef", "not alnum");    // not the pattern
  Write(folder / "take.wav.Ccccc3", "not hidden");    // not the pattern
  Write(folder / ".other.wav.Ddddd4", "other name");  // another target's
  Write(folder / "outside", "outside");
  std::filesystem::create_symlink(folder / "outside", folder / ".take.wav.Eeeee5");
  std::filesystem::create_hard_link(folder / "outside", folder / ".take.wav.Fffff6");
  std::filesystem::create_directory(folder / ".take.wav.Ggggg7");
  // A writer still at work: its file is locked until it is renamed.
  File live;
  ASSERT_TRUE(live.Open(target, FileMode::createWrite));
  ASSERT_TRUE(live.Write("new take", 8));

  std::vector<std::string> repaired;
  const std::vector<LeftoverOutcome> outcomes = RecoverLeftovers(target, [&](LeftoverFile& file) {
    repaired.push_back(file.Path().filename().string());
    std::string text(static_cast<std::size_t>(file.Size()), ' ');
    file.ReadAt(0, text.data(), file.Size());
    if (text != "keep me") return false;
    return file.WriteAt(0, "KEPT", 4) && file.Truncate(4);
  });
  EXPECT_EQ(repaired, (std::vector<std::string>{".take.wav.Aaaaa1", ".take.wav.Bbbbb2"}));
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0].kept, folder / "take (recovered 2).wav");
  EXPECT_TRUE(outcomes[1].kept.empty());
  EXPECT_EQ(LeftoverText(outcomes[0]),
            u"A take cut short by a crash was kept as take (recovered 2).wav.");
  EXPECT_EQ(LeftoverText(outcomes[1]),
            u"A take cut short by a crash held nothing to keep: .take.wav.Bbbbb2 was removed.");

  EXPECT_EQ(Read(folder / "take (recovered 2).wav"), "KEPT");
  EXPECT_EQ(Read(folder / "take (recovered).wav"), "earlier recovery");
  EXPECT_EQ(Read(target), "earlier take");
  EXPECT_FALSE(std::filesystem::exists(folder / ".take.wav.Aaaaa1"));
  EXPECT_FALSE(std::filesystem::exists(folder / ".take.wav.Bbbbb2"));
  for (const char* name : {".take.wav.abc", ".take.wav.abcdefg", ".take.wav.abc-ef",
                           "take.wav.Ccccc3", ".other.wav.Ddddd4", ".take.wav.Fffff6"})
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / name)) << name;
  EXPECT_TRUE(std::filesystem::is_symlink(folder / ".take.wav.Eeeee5"));
  EXPECT_TRUE(std::filesystem::is_directory(folder / ".take.wav.Ggggg7"));
  EXPECT_EQ(Read(folder / "outside"), "outside");

  // The live writer was passed over and finishes as always.
  EXPECT_TRUE(live.Close());
  EXPECT_EQ(Read(target), "new take");
}

}  // namespace
}  // namespace quillon::platform
