/*
 * Builds file images with a block of resources after them and checks what ResourceReader makes of
 * them and what the writers produce. The block holds the data, then a table of records, then a
 * trailer at the very end of the file, so a reader starts from the end and works back. The early
 * tests keep to memory and simple files. The middle ones patch single fields of a good block
 * through Layout, Put32 and Put64. The later ones go through WriteFileWithResources and look at
 * the target and its folder afterwards, ending with a real shared library that is bundled, loaded
 * and asked for its own resource.
 */
#include "platform/files/ResourceBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "platform/files/ResourceBlockWriter.h"
#include "platform/os/DynamicLibrary.h"
#include "tests/support/ResourceImages.h"
#include "tests/support/TempFolder.h"

namespace quillon::platform {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Status = ResourceReader::Status;

constexpr std::size_t kImageSize = 100;

Bytes ReadFile(const fs::path& file) {
  // A file that cannot be opened gives an empty vector, so a lost file shows up as a failed
  // comparison rather than an error here.
  std::ifstream in(file, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& file, const Bytes& bytes) {
  // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
  // before the next line of the test reads it.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void ExpectSampleResources(const ResourceReader& reader) {
  // A failed ASSERT leaves this helper, not the test that called it.
  ASSERT_EQ(reader.GetStatus(), Status::ok) << reader.Error();
  EXPECT_EQ(reader.ImageSize(), kImageSize);
  ASSERT_EQ(reader.Entries().size(), 3u);
  for (const Resource& expected : test::SampleResources()) {
    const ResourceEntry* entry = reader.Find(expected.type, expected.id);
    ASSERT_NE(entry, nullptr) << expected.type;
    EXPECT_EQ(reader.Read(*entry), expected.bytes) << expected.type;
  }
}

TEST(ResourceBlock, RoundTripsThroughMemoryAndFiles) {
  const Bytes image = test::ImageWithResources(kImageSize, test::SampleResources());
  ExpectSampleResources(ResourceReader::FromMemory(image));

  test::TempFolder folder;
  WriteFile(folder / "quillon.so", image);
  ExpectSampleResources(ResourceReader::FromFile(folder / "quillon.so"));
}

TEST(ResourceBlock, FindMatchesTypeTextAndIdExactly) {
  const Bytes image = test::ImageWithResources(kImageSize, test::SampleResources());
  const auto reader = ResourceReader::FromMemory(image);
  // Near misses of entries that exist: a neighbouring id, a prefix of the type, and the type with
  // a space after it. Ids are signed: "EMPTY" is stored under -2.
  EXPECT_EQ(reader.Find("QN1", 166), nullptr);
  EXPECT_EQ(reader.Find("QN", 165), nullptr);
  EXPECT_EQ(reader.Find("QN1 ", 165), nullptr);
  EXPECT_EQ(reader.Find("EMPTY", 2), nullptr);
  EXPECT_NE(reader.Find("EMPTY", -2), nullptr);
}

TEST(ResourceBlock, FilesWithoutATrailerHaveNoResources) {
  // Nothing at all, one byte less than the 32-byte trailer, and a file long enough for a trailer
  // but without its magic. The whole file then counts as image.
  const Bytes cases[] = {{}, Bytes(31, 'Q'), Bytes(5000, 0x7F)};
  for (const Bytes& bytes : cases) {
    const auto reader = ResourceReader::FromMemory(bytes);
    EXPECT_EQ(reader.GetStatus(), Status::noBlock) << bytes.size();
    EXPECT_TRUE(reader.Entries().empty());
    EXPECT_EQ(reader.ImageSize(), bytes.size());
  }
  // A valid block with no entries is not the same as none.
  Bytes empty(10, 1);
  // With no data and no records only the trailer is added, and the ten bytes before it are still
  // told apart as the image.
  AppendResourceBlock(empty, {});
  EXPECT_EQ(ResourceReader::FromMemory(empty).GetStatus(), Status::ok);
  EXPECT_EQ(ResourceReader::FromMemory(empty).ImageSize(), 10u);
}

TEST(ResourceBlock, MissingOrUnreadableFilesAreReportedWithTheirName) {
  test::TempFolder folder;
  const auto missing = ResourceReader::FromFile(folder / "gone.so");
  EXPECT_EQ(missing.GetStatus(), Status::unreadable);
  EXPECT_NE(missing.Error().find("gone.so"), std::string::npos) << missing.Error();
  EXPECT_NE(missing.Error().find("No such file"), std::string::npos) << missing.Error();
  // On Linux a folder can be opened for reading but not read, and that must not pass for an empty
  // file without resources.
  EXPECT_EQ(ResourceReader::FromFile(folder.Path()).GetStatus(), Status::unreadable);
}

// Offsets of the fields, from the format: the trailer is the last 32 bytes, the table the
// 40-byte records before it.
struct Layout {
  std::size_t trailer;
  std::size_t Record(std::size_t i) const {
    // Counts back from the trailer, so it holds just for the three sample entries. With the
    // trailer at 525, record 1 starts at 525 - 120 + 40 = 445.
    return trailer - 3 * kResourceRecordSize + i * kResourceRecordSize;
  }
};

void Put64(Bytes& b, std::size_t at, std::uint64_t v) {
  // Lowest byte first, written over bytes that must already exist: 405, which is 0x195, becomes 95
  // 01 and six zeros.
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint64_t Get64(const Bytes& b, std::size_t at) {
  std::uint64_t v = 0;
  // Starts at the highest byte, so each later one shifts it up: 01, then 95, gives 0x195 = 405.
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

TEST(ResourceBlock, DamagedBlocksAreReportedWithoutReadingPastThem) {
  // The sample's data ends at 100 + 300 + 5 = 405, where the table starts. Three records put the
  // trailer at 525 and the end of the file at 557.
  const Bytes good = test::ImageWithResources(kImageSize, test::SampleResources());
  const Layout at{good.size() - kResourceTrailerSize};
  const std::size_t start = at.trailer, table = at.trailer + 8, count = at.trailer + 16,
                    version = at.trailer + 20;
  // In the sample, entry 0 holds 300 bytes at 100, entry 1 five bytes at 400, entry 2 none.
  const std::uint64_t tableAt = Get64(good, table);
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    Status status;
  };
  // Several cases pass a careless check. A size of ~0 - 50 added to offset 100 wraps round to 49,
  // which looks well inside the file. Four records from 365 still end exactly at the trailer, 365
  // + 160 = 525, though the first of them is data. Entry 2 is empty, yet its offset must still not
  // pass the table. Entry 1 moved to 399 shares one byte with entry 0, which ends at 400. Cutting
  // the last byte shifts the magic out of place, so that file counts as having no block rather
  // than a damaged one.
  const Case cases[] = {
      {"trailer cut short", [](Bytes& b) { b.pop_back(); }, Status::noBlock},
      {"image bytes lost before the block", [](Bytes& b) { b.erase(b.begin()); }, Status::damaged},
      {"data bytes lost", [&](Bytes& b) { b.erase(b.begin() + 150); }, Status::damaged},
      {"unknown version", [&](Bytes& b) { Put32(b, version, 2); }, Status::damaged},
      {"table past the end", [&](Bytes& b) { Put64(b, table, b.size()); }, Status::damaged},
      {"table offset wraps", [&](Bytes& b) { Put64(b, table, ~0ull); }, Status::damaged},
      {"huge entry count", [&](Bytes& b) { Put32(b, count, 0xFFFFFFFF); }, Status::damaged},
      {"one entry too few", [&](Bytes& b) { Put32(b, count, 2); }, Status::damaged},
      {"data bytes taken for a record",
       [&](Bytes& b) { Put32(b, count, 4), Put64(b, table, tableAt - 40); }, Status::damaged},
      {"block starts after table", [&](Bytes& b) { Put64(b, start, tableAt + 1); },
       Status::damaged},
      {"data before the block", [&](Bytes& b) { Put64(b, at.Record(0) + 24, kImageSize - 1); },
       Status::damaged},
      {"data runs into the table",
       [&](Bytes& b) { Put64(b, at.Record(1) + 32, tableAt - 400 + 1); }, Status::damaged},
      {"data offset past table", [&](Bytes& b) { Put64(b, at.Record(2) + 24, tableAt + 1); },
       Status::damaged},
      {"size wraps the offset", [&](Bytes& b) { Put64(b, at.Record(0) + 32, ~0ull - 50); },
       Status::damaged},
      {"entries overlap", [&](Bytes& b) { Put64(b, at.Record(1) + 24, 399); }, Status::damaged},
      {"type not terminated",
       [&](Bytes& b) { std::memset(&b[at.Record(0)], 'A', kResourceTypeSize); }, Status::damaged},
      {"every trailer byte 0xFF but the magic", [&](Bytes& b) { std::memset(&b[start], 0xFF, 24); },
       Status::damaged},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    c.damage(bytes);
    // An exactly sized copy, so the sanitizers see any read past the end.
    auto exact = std::make_unique<std::uint8_t[]>(bytes.size());
    std::memcpy(exact.get(), bytes.data(), bytes.size());
    const auto reader = ResourceReader::FromMemory({exact.get(), bytes.size()});
    EXPECT_EQ(reader.GetStatus(), c.status) << c.name;
    // One bad field rejects the whole block: the entries that are still intact are not offered
    // either, so a caller who skips the status finds nothing.
    EXPECT_TRUE(reader.Entries().empty()) << c.name;
    EXPECT_EQ(reader.Find("QN1", 165), nullptr) << c.name;
    if (c.status == Status::damaged) {
      EXPECT_FALSE(reader.Error().empty()) << c.name;
    }
  }
}

TEST(ResourceBlock, WriterRefusesTypesTheFormatCannotHold) {
  // An empty type, one of 16 characters that leaves no room for the terminating zero, one with a
  // zero inside, and the same type and id twice. The explicit length 3 matters: without it the
  // string would end at "A" and be valid.
  const std::vector<Resource> bad[] = {
      {{"", 1, {}}},
      {{std::string(16, 'T'), 1, {}}},
      {{std::string("A\0B", 3), 1, {}}},
      {{"QN1", 165, {1}}, {"QN1", 165, {2}}},
  };
  for (const auto& resources : bad) {
    Bytes image(4, 9);
    EXPECT_THROW(AppendResourceBlock(image, resources), std::invalid_argument);
    // The refusal must come before the first byte is appended, so the caller's image is still four
    // nines.
    EXPECT_EQ(image, Bytes(4, 9));
  }
  Bytes image;
  // The longest type that fits, on an empty image: a block may start at offset 0.
  AppendResourceBlock(image, std::vector<Resource>{{std::string(15, 'T'), 1, {}}});
  EXPECT_NE(ResourceReader::FromMemory(image).Find(std::string(15, 'T'), 1), nullptr);
}

TEST(ResourceBlock, WritingAFileReplacesItsBlockAndKeepsOtherEntries) {
  test::TempFolder folder;
  WriteFile(folder / "plain.so", Bytes(kImageSize, 0x55));
  std::string error;
  ASSERT_TRUE(WriteFileWithResources(folder / "plain.so", folder / "one.so",
                                     test::SampleResources(), error))
      << error;
  ExpectSampleResources(ResourceReader::FromFile(folder / "one.so"));

  // Bundling again replaces "QN1" 165 rather than stacking a second block.
  const std::vector<Resource> newer{{"QN1", 165, {9, 8, 7}}, {"QN1", 166, {6}}};
  ASSERT_TRUE(WriteFileWithResources(folder / "one.so", folder / "two.so", newer, error)) << error;
  const auto reader = ResourceReader::FromFile(folder / "two.so");
  ASSERT_EQ(reader.GetStatus(), Status::ok) << reader.Error();
  EXPECT_EQ(reader.ImageSize(), kImageSize);
  EXPECT_EQ(reader.Entries().size(), 4u);
  EXPECT_EQ(reader.Read(*reader.Find("QN1", 165)), Bytes({9, 8, 7}));
  EXPECT_EQ(reader.Read(*reader.Find("TEXT", 1)), Bytes({'h', 'e', 'l', 'l', 'o'}));
  // 100 + 5 + 0 + 3 + 1 + 160 + 32 = 301 bytes. The old 300 bytes of "QN1" 165 must be gone, not
  // merely left out of the table.
  EXPECT_EQ(ReadFile(folder / "two.so").size(),
            kImageSize + 5 + 0 + 3 + 1 + 4 * kResourceRecordSize + kResourceTrailerSize);
}

TEST(ResourceBlock, AFailedWriteLeavesTheTargetAsItWas) {
  test::TempFolder folder;
  Bytes damaged = test::ImageWithResources(kImageSize, test::SampleResources());
  // Twelve bytes from the end is offset 20 of the trailer, the low byte of the version.
  damaged[damaged.size() - 12] = 7;  // unknown version
  WriteFile(folder / "damaged.so", damaged);
  WriteFile(folder / "target.so", Bytes{1, 2, 3});
  const std::vector<Resource> project{{"QN1", 165, {1}}};

  std::string error;
  EXPECT_FALSE(WriteFileWithResources(folder / "damaged.so", folder / "target.so", project, error));
  EXPECT_NE(error.find("damaged.so"), std::string::npos) << error;
  // Cleared between calls so that each check sees the text of its own failure.
  error.clear();
  EXPECT_FALSE(WriteFileWithResources(folder / "missing.so", folder / "target.so", project, error));
  EXPECT_NE(error.find("missing.so"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(WriteFileWithResources(folder.Path(), folder / "target.so", project, error));
  error.clear();
  // The source is a plain three-byte file that reads well, so the failure comes from the missing
  // target folder.
  EXPECT_FALSE(
      WriteFileWithResources(folder / "target.so", folder / "no-folder" / "x.so", project, error));
  EXPECT_FALSE(error.empty());

  EXPECT_EQ(ReadFile(folder / "target.so"), Bytes({1, 2, 3}));
}

std::vector<fs::path> FolderEntries(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Directory order is unspecified, so the names are sorted before they are compared with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// Hostile surroundings of the target: a link planted under the name a temporary file once had,
// and a target that cannot be replaced. No victim file changes and no temporary file stays.
TEST(ResourceBlock, WritingIsAtomicAndNeverFollowsAPlantedLink) {
  test::TempFolder folder;
  const Bytes image = test::ImageWithResources(kImageSize, {});
  WriteFile(folder / "source.so", image);
  // Mode 0740 is not what a newly created file usually gets, so finding it on the target shows
  // that it came from the source.
  fs::permissions(folder / "source.so", fs::perms::owner_all | fs::perms::group_read);
  WriteFile(folder / "victim", Bytes{9, 9});
  // Opening this name for writing would follow the link and overwrite the victim. The link itself
  // must also survive, as the listing below checks.
  fs::create_symlink(folder / "victim", folder / "target.so.partial");
  const std::vector<Resource> project{{"QN1", 165, {1, 2}}};
  std::string error;
  ASSERT_TRUE(WriteFileWithResources(folder / "source.so", folder / "target.so", project, error))
      << error;
  EXPECT_EQ(ReadFile(folder / "victim"), Bytes({9, 9}));
  EXPECT_FALSE(fs::is_symlink(folder / "target.so"));
  EXPECT_EQ(fs::status(folder / "target.so").permissions(),
            fs::perms::owner_all | fs::perms::group_read);
  EXPECT_EQ(FolderEntries(folder.Path()),
            (std::vector<fs::path>{"source.so", "target.so", "target.so.partial", "victim"}));

  fs::create_directories(folder / "busy.so" / "inside");  // a folder in use cannot be replaced
  // Source and resources are good, so what fails is putting the result in place, and the temporary
  // file has to be cleaned up after that.
  EXPECT_FALSE(WriteFileWithResources(folder / "source.so", folder / "busy.so", project, error));
  EXPECT_NE(error.find("busy.so"), std::string::npos) << error;
  EXPECT_EQ(
      FolderEntries(folder.Path()),
      (std::vector<fs::path>{"busy.so", "source.so", "target.so", "target.so.partial", "victim"}));
}

TEST(ResourceBlockThreadTest, TwoWritersAtOnceLeaveOneWholeCopy) {
  test::TempFolder folder;
  WriteFile(folder / "source.so", test::ImageWithResources(kImageSize, {}));
  const std::vector<Resource> a{{"QN1", 1, Bytes(5000, 0xAA)}};
  const std::vector<Resource> b{{"QN1", 2, Bytes(7000, 0xBB)}};
  // Each thread gets its own flag and error text, and the flags are read only after both joins.
  // Using &= runs all 50 writes even after one has failed.
  auto writer = [&](const std::vector<Resource>& resources, bool& allOk) {
    std::string e;
    for (int i = 0; i < 50; ++i)
      allOk &= WriteFileWithResources(folder / "source.so", folder / "race.so", resources, e);
  };
  bool okA = true, okB = true;
  std::thread first(writer, std::cref(a), std::ref(okA));
  std::thread second(writer, std::cref(b), std::ref(okB));
  first.join();
  second.join();
  EXPECT_TRUE(okA && okB);
  const auto reader = ResourceReader::FromFile(folder / "race.so");
  // The source has no entries, so a whole copy from either writer holds exactly one. Two would
  // mean that the writers had mixed their output.
  ASSERT_EQ(reader.Entries().size(), 1u);
  EXPECT_TRUE(reader.Find("QN1", 1) || reader.Find("QN1", 2));
  EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<fs::path>{"race.so", "source.so"}));
}

TEST(ResourceBlock, ABundledLibraryStillLoadsAndFindsItsOwnResource) {
  test::TempFolder folder;
  const Bytes project(5000, 0xA5);
  std::string error;
  ASSERT_TRUE(WriteFileWithResources(QUILLON_TEST_LIBRARY, folder / "bundled.so",
                                     std::vector<Resource>{{"QN1", 165, project}}, error))
      << error;
  using OwnResource = long (*)(const char*, int, unsigned char*, long);
  // Larger than the resource, so the 5000 returned below is the size of the resource and not the
  // room offered.
  Bytes found(8192);

  DynamicLibrary bundled;
  ASSERT_TRUE(bundled.Load(folder / "bundled.so")) << bundled.ErrorText();
  const auto ownResource = bundled.SymbolAs<OwnResource>("quillon_test_own_resource");
  ASSERT_NE(ownResource, nullptr);
  const long size = ownResource("QN1", 165, found.data(), static_cast<long>(found.size()));
  ASSERT_EQ(size, 5000);
  found.resize(5000);
  EXPECT_EQ(found, project);
  EXPECT_EQ(ownResource("QN1", 1, found.data(), 0), -1);

  DynamicLibrary plain;
  ASSERT_TRUE(plain.Load(QUILLON_TEST_LIBRARY));
  // Asked while the bundled copy is still loaded: the plain library must look in its own file and
  // not find the other's resource.
  EXPECT_EQ(
      plain.SymbolAs<OwnResource>("quillon_test_own_resource")("QN1", 165, found.data(), 5000), -1);
}

}  // namespace
}  // namespace quillon::platform
