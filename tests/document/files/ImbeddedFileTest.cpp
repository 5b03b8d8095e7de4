// Embedded files: the archive record, reading one from disk, and writing it out only when the
// data folder has no up-to-date copy.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/files/imbedded_file.h"
#include "platform/files/ModulePath.h"
#include "tools/projectwriter/ArchiveWriter.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {

using namespace quillon::projectwriter;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives no bytes. The contents expected from it below are not empty,
// so a missing file fails the compare.
Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads one object from a whole archive and hands it to the caller as owner. The unique_ptr is
// made after FinishLoad, so a damaged record leaves by exception before there is a result.
std::unique_ptr<imbedded_file> Load(const Bytes& bytes) {
  platform::CArchive ar(bytes);
  auto* file = ar.ReadObjectAs<imbedded_file>();
  ar.Adopt(nullptr, file);
  ar.FinishLoad();
  return std::unique_ptr<imbedded_file>(file);
}

TEST(ImbeddedFile, RecordReadsNameLengthAndBytes) {
  for (const Bytes& data : {Bytes{}, Bytes{1, 2, 3}}) {
    ArchiveModel model;
    auto& record = model.Make("imbedded_file", 1);
    // The record is the name, a 32-bit byte count and then the bytes; the empty case checks that a
    // count of 0 is a valid file.
    record.Wstring(u"Mod.qnm").Int32(static_cast<std::int32_t>(data.size())).Bytes(data);
    auto file = Load(WriteArchive(&record));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Name(), u"Mod.qnm");
    EXPECT_EQ(file->Data(), data);
  }
}

TEST(ImbeddedFile, ShortOrNegativeRecordsRaiseTheArchiveError) {
  // The first record claims 4 bytes and holds 2. The second has a count of -1, which would become
  // a huge size if it were converted to unsigned without a check.
  for (const auto& [length, bytes] : {std::pair{4, Bytes{1, 2}}, std::pair{-1, Bytes{}}}) {
    ArchiveModel model;
    auto& record = model.Make("imbedded_file", 1);
    record.Wstring(u"x").Int32(length).Bytes(bytes);
    EXPECT_THROW(Load(WriteArchive(&record)), platform::CArchiveException) << length;
  }
}

TEST(ImbeddedFile, ReadFromDiskThroughTheResolver) {
  TempFolder folder;
  WriteFileBytes(folder / "lib.qnm", {7, 8, 9});
  ScopedMessageBoxRecorder boxes;
  std::u16string asked;
  // The resolver notes what it was asked for and maps the name into the temporary folder, dropping
  // any path in front of it.
  const imbedded_file::FilenameResolver resolve = [&](const std::u16string& name,
                                                      const std::u16string& extension) {
    asked = name + u"|" + extension;
    return (folder.Path() / fs::path(name).filename()).u16string();
  };
  const imbedded_file found(resolve, u"lib.qnm", u"");
  // The extension passed along is "*" and is not taken from the name.
  EXPECT_EQ(asked, u"lib.qnm|*");
  EXPECT_EQ(found.Data(), (Bytes{7, 8, 9}));
  // The second argument is what the resolver gets; the third is what the message box shows, here
  // with its sub/ folder. A missing file leaves the data empty and raises one box rather than an
  // exception.
  const imbedded_file missing(resolve, u"gone.qnm", u"sub/gone.qnm");
  EXPECT_TRUE(missing.Data().empty());
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Boxes()[0].text, u"Can't find/open imbeded file: sub/gone.qnm");
  const imbedded_file empty(resolve, u"", u"");
  EXPECT_EQ(boxes->Count(), 1u) << "an empty name reads nothing";
}

TEST(ImbeddedFile, WriteIfOutdated) {
  // An hour back keeps even the newer copy, at reference plus 5 seconds, in the past. Five seconds
  // also clear the two-second steps of coarse file systems.
  const auto reference = fs::file_time_type::clock::now() - std::chrono::hours(1);
  enum class Existing { none, older, equal, newer };
  struct Case {
    // Just the last part of the name is used, with either slash as separator: C:\a/b\x.qnp is
    // written to the folder as x.qnp.
    const char16_t* name;
    Existing existing;
    const char* onDisk;  // the file name the folder holds beforehand
    // A rewrite needs a copy strictly older than the reference; an equal time counts as up to
    // date.
    bool written;
  };
  const Case cases[] = {
      {u"x.qnp", Existing::none, "", true},
      {u"x.qnp", Existing::older, "x.qnp", true},
      {u"x.qnp", Existing::equal, "x.qnp", false},
      {u"x.qnp", Existing::newer, "x.qnp", false},
      {u"sub\\x.qnp", Existing::none, "", true},
      {u"C:\\a/b\\x.qnp", Existing::older, "x.qnp", true},
      {u"X.QNP", Existing::newer, "x.qnp", false},  // the copy that differs only in case is up to date
      {u"X.QNP", Existing::older, "x.qnp", true},  // ... and is the one rewritten
  };
  for (const Case& c : cases) {
    TempFolder folder;
    if (c.existing != Existing::none) {
      // Five bytes, longer than the three that may replace them, so a rewrite that did not
      // truncate would leave two 0xEE at the end and fail the compare.
      WriteFileBytes(folder / c.onDisk, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
      const auto offset = c.existing == Existing::older   ? -std::chrono::seconds(5)
                          : c.existing == Existing::newer ? std::chrono::seconds(5)
                                                          : std::chrono::seconds(0);
      fs::last_write_time(folder / c.onDisk, reference + offset);
    }
    // The reference is the time the test set, seen the way the writer sees file times.
    fs::path probe = folder / "probe";
    WriteFileBytes(probe, {});
    fs::last_write_time(probe, reference);
    const std::uint64_t time = platform::FileLastWriteTime(probe);
    // Has to go before the folder is counted, as exactly one entry is expected there.
    fs::remove(probe);

    const imbedded_file file(c.name, {1, 2, 3});
    const fs::path answer = file.WriteIfOutdated(folder.Path(), time);
    const fs::path expected = folder / (c.existing == Existing::none ? "x.qnp" : c.onDisk);
    const std::string label = fs::path(std::u16string(c.name)).string();
    EXPECT_EQ(answer, expected) << label;
    EXPECT_EQ(ReadFile(expected),
              c.written ? (Bytes{1, 2, 3}) : (Bytes{0xEE, 0xEE, 0xEE, 0xEE, 0xEE}))
        << label;
    // One entry means that no subfolder was made for sub\x.qnp and no second file stands beside a
    // copy that differs in case.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1)
        << label;
  }
}

TEST(ImbeddedFile, NoTargetOrAnUnwritableOneAnswersEmpty) {
  TempFolder folder;
  // These names end in nothing, a dot or two dots, which leaves no file name to write. The answer
  // is then an empty path.
  for (const char16_t* name : {u"", u"..", u"sub\\..", u"a/.", u"dir/"})
    EXPECT_TRUE(imbedded_file(name, {1}).WriteIfOutdated(folder.Path(), 1).empty())
        << fs::path(std::u16string(name));
  // A file where the folder should be: refused even for root.
  WriteFileBytes(folder / "notafolder", {});
  EXPECT_TRUE(imbedded_file(u"x.qnp", {1}).WriteIfOutdated(folder / "notafolder", 1).empty());
  // The one entry is notafolder itself, so none of the refused names created anything.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace quillon::test
