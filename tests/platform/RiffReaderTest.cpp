// The RIFF chunk reader over bytes made by the test's own RIFF maker: which chunk each wanted
// description receives, with its count and position, where sizes lie, lists nest or the file
// ends early; and the same walk over a disk file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/files/RiffReader.h"
#include "tests/support/RiffFiles.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {

using platform::RiffChunkSpec;
using platform::RiffId;
using platform::RiffReader;

RiffBytes Text(std::string_view s) { return RiffBytes(s.begin(), s.end()); }

// A chunk matches only directly inside the form or list whose type is `enclosing`. Its count is
// the size divided by `elementSize`, rounded down: 46 bytes in records of 4 count as 11.
struct Wanted {
  std::string enclosing, id;
  std::uint32_t elementSize = 1;
};
// What one description received. An expected `{}` also demands a count of 0 and a position of -1,
// so it differs from a chunk that is present but empty, which has empty bytes and a real position.
struct Got {
  std::optional<RiffBytes> bytes;  // nullopt: slot not filled
  std::uint32_t count = 0;
  std::int64_t position = -1;
  bool operator==(const Got&) const = default;
};

// Walks `file` from memory (or from a copy on disk in `folder`) with every wanted chunk read into
// a buffer.
std::vector<Got> Walk(const RiffBytes& file, const std::vector<Wanted>& wanted,
                      bool* walkFailed = nullptr, const TempFolder* folder = nullptr) {
  // Both vectors get their full length here because the reader is handed pointers to their
  // elements; growing either one afterwards would leave those pointers dangling.
  std::vector<RiffBytes> buffers(wanted.size(), RiffBytes{0xEE});  // a marker: never filled
  std::vector<Got> got(wanted.size(), Got{});
  RiffReader reader;
  std::uint32_t form = 0;
  if (folder) {
    WriteFileBytes(*folder / "walked.riff", file);
    EXPECT_FALSE(reader.OpenFile(*folder / "walked.riff", form));
  } else {
    EXPECT_FALSE(reader.OpenMemory(file, form));
  }
  // The order of adding matters when two descriptions name the same chunk: the one added last gets
  // the data.
  for (std::size_t i = 0; i < wanted.size(); ++i)
    reader.AddChunk({u"", RiffId(wanted[i].enclosing), RiffId(wanted[i].id), &buffers[i],
                     &got[i].count, wanted[i].elementSize, &got[i].position});
  const bool failed = reader.ReadChunks();
  if (walkFailed) *walkFailed = failed;
  // The position, not the buffer, tells whether a slot was filled: a chunk of size 0 sets its
  // position yet leaves the buffer empty.
  for (std::size_t i = 0; i < wanted.size(); ++i)
    if (got[i].position >= 0) got[i].bytes = buffers[i];
  return got;
}

// Wraps `inner` from the inside out, so depth 2 gives deep(deep(inner)). All the lists share one
// type, so from depth 1 up the same description finds `inner`.
RiffBytes Nested(int depth, const RiffBytes& inner) {
  RiffBytes body = inner;
  for (int i = 0; i < depth; ++i) body = List("deep", {body});
  return body;
}

// Positions count from the file's start: 12 bytes of RIFF header and 8 of chunk header put the
// first chunk's data at 20. In the first case `w1` fills 20 and 21, the list's header and type
// take 22 to 33, the inner header 34 to 41, and `s1` starts at 42. An odd size adds a pad byte
// that the count leaves out: `abc` ends at 22, the pad is 23, and the next data starts at 32.
TEST(RiffReader, WantedChunksAreFoundByTheirEnclosingTypeAndId) {
  const RiffBytes three = Text("abc");
  struct Case {
    const char* name;
    RiffBytes file;
    std::vector<Wanted> wanted;
    std::vector<Got> expected;
  } cases[] = {
      {"same id under the form and under a list",
       Riff("sfbk", {Chunk("smpl", Text("w1")), List("sdta", {Chunk("smpl", Text("s1"))})}),
       {{"sdta", "smpl"}, {"sfbk", "smpl"}},
       {{Text("s1"), 2, 42}, {Text("w1"), 2, 20}}},
      {"odd size and its pad byte",
       Riff("WAVE", {Chunk("odd ", three), Chunk("next", Text("xy"))}),
       {{"WAVE", "odd "}, {"WAVE", "next"}},
       {{three, 3, 20}, {Text("xy"), 2, 32}}},
      {"lists three deep, then the form goes on",
       Riff("WAVE", {List("a   ", {List("b   ", {List("c   ", {Chunk("in  ", Text("deep"))})})}),
                     Chunk("last", Text("zz"))}),
       {{"c   ", "in  "}, {"WAVE", "last"}},
       {{Text("deep"), 4, 56}, {Text("zz"), 2, 68}}},
      {"a chunk of size 0",
       Riff("WAVE", {Chunk("none", {})}),
       {{"WAVE", "none", 4}},
       {{RiffBytes{}, 0, 20}}},
      {"count in records, remainder dropped",
       Riff("WAVE", {Chunk("recs", RiffBytes(46, 1))}),
       {{"WAVE", "recs", 4}},
       {{RiffBytes(46, 1), 11, 20}}},
      {"the newest description hides an older one",
       Riff("WAVE", {Chunk("data", Text("dd"))}),
       {{"WAVE", "data"}, {"WAVE", "data"}},
       {{}, {Text("dd"), 2, 20}}},
      {"a chunk seen twice fills its slots again",
       Riff("WAVE", {Chunk("twic", Text("1")), Chunk("twic", Text("22"))}),
       {{"WAVE", "twic"}},
       {{Text("22"), 2, 30}}},
      {"a list too short for its type is skipped",
       Riff("WAVE", {Chunk("LIST", Text("ab")), Chunk("afte", Text("r!"))}),
       {{"WAVE", "afte"}},
       {{Text("r!"), 2, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Walk(c.file, c.wanted), c.expected);
  }
}

TEST(RiffReader, SizesThatLieAreCutAtWhatTheFileHolds) {
  // Chunk's third argument is the size written in the header, here 100 over 10 real bytes. The
  // walk has to cut it to the 10 bytes left from position 32.
  RiffBytes data =
      Riff("WAVE", {Chunk("fmt ", Text("ffff")), Chunk("data", RiffBytes(10, 7), 100)});
  RiffBytes huge = Riff("WAVE", {Chunk("data", RiffBytes(10, 7), 0xFFFFFFFF)});
  RiffBytes riffBeyond = Riff("WAVE", {Chunk("data", RiffBytes(6, 7))}, 0x7FFFFFF0);
  // A form size of 16 covers the type (4) and the whole `fmt ` chunk (8 + 4). The form therefore
  // ends at 24, just where the `data` header begins, and that chunk is not found although its
  // bytes are in the file.
  RiffBytes riffShort =
      Riff("WAVE", {Chunk("fmt ", Text("ffff")), Chunk("data", RiffBytes(6, 7))}, 4 + 12);
  // The child's 50 is cut to the 2 bytes its list holds, at 32 and 33. The walk resumes at the
  // list's end, 34, and so finds `ok` at 42.
  RiffBytes childPastParent =
      Riff("WAVE", {List("lst ", {Chunk("big ", Text("12"), 50)}), Chunk("data", Text("ok"))});
  struct Case {
    const char* name;
    RiffBytes file;
    std::vector<Wanted> wanted;
    std::vector<Got> expected;
  } cases[] = {
      {"data claims more than the file", data, {{"WAVE", "data"}}, {{RiffBytes(10, 7), 10, 32}}},
      {"a 4 GiB size", huge, {{"WAVE", "data"}}, {{RiffBytes(10, 7), 10, 20}}},
      {"the form claims more than the file",
       riffBeyond,
       {{"WAVE", "data"}},
       {{RiffBytes(6, 7), 6, 20}}},
      {"the form ends before its last chunk",
       riffShort,
       {{"WAVE", "fmt "}, {"WAVE", "data"}},
       {{Text("ffff"), 4, 20}, {}}},
      // The list's size is right; its child claims more, so the list ends there and the form goes on.
      {"a chunk past its list",
       childPastParent,
       {{"lst ", "big "}, {"WAVE", "data"}},
       {{Text("12"), 2, 32}, {Text("ok"), 2, 42}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Walk(c.file, c.wanted), c.expected);
  }
}

TEST(RiffReader, HeadersThatAreNotARiffFormFail) {
  const RiffBytes ok = Riff("WAVE", {});
  RiffBytes sizeZero = ok;
  // An empty form has size 4, its type alone, stored little-endian from offset 4, so clearing this
  // one byte makes the whole size 0.
  sizeZero[4] = 0;
  const std::vector<std::pair<const char*, RiffBytes>> cases = {
      {"a LIST first", List("WAVE", {Chunk("data", Text("xx"))})},
      {"empty", {}},
      {"cut in the header", RiffBytes(ok.begin(), ok.begin() + 10)},
      {"form size 0", sizeZero},
  };
  for (const auto& [name, bytes] : cases) {
    RiffReader reader;
    std::uint32_t form = 12345;
    EXPECT_TRUE(reader.OpenMemory(bytes, form)) << name;
    EXPECT_EQ(form, 0u) << name;
  }
  RiffReader unopened;
  EXPECT_TRUE(unopened.ReadChunks());
}

TEST(RiffReader, ListsNestedDeeperThanTheStackRefuseTheFile) {
  for (const int depth :
       {RiffReader::kMaxListDepth, RiffReader::kMaxListDepth + 1, RiffReader::kMaxListDepth + 2}) {
    SCOPED_TRACE(depth);
    bool failed = false;
    const auto got =
        Walk(Riff("WAVE", {Nested(depth, Chunk("core", Text("cc")))}), {{"deep", "core"}}, &failed);
    // Failure has to start exactly one list past the limit, and the innermost chunk is then not
    // delivered.
    EXPECT_EQ(failed, depth > RiffReader::kMaxListDepth);
    EXPECT_EQ(got[0].bytes.has_value(), depth <= RiffReader::kMaxListDepth);
  }
}

// Memory given from a position inside a larger block: positions count from that position.
TEST(RiffReader, MemoryFromAPositionAndDiskFilesGiveDataOffsets) {
  // Five bytes come before the form, so a position counted from the block's start would be 41.
  // Inside the form, `skip` has its data at 20 to 26 and a pad at 27, which puts the `data` header
  // at 28 and its data at 36.
  RiffBytes block = Text("junk!");
  const RiffBytes file =
      Riff("WAVE", {Chunk("skip", RiffBytes(7, 1)), Chunk("data", Text("samples!"))});
  block.insert(block.end(), file.begin(), file.end());
  block.insert(block.end(), 20, 0xAA);  // after the file: never read as part of it
  RiffBytes got;
  std::uint32_t count = 0;
  std::int64_t position = -1;
  RiffReader memory;
  std::uint32_t form = 0;
  ASSERT_FALSE(memory.OpenMemory(std::span(block).subspan(5), form));
  EXPECT_EQ(form, RiffId("WAVE"));
  memory.AddChunk({u"Data", RiffId("WAVE"), RiffId("data"), &got, &count, 1, &position});
  EXPECT_FALSE(memory.ReadChunks());
  EXPECT_EQ(got, Text("samples!"));
  EXPECT_EQ(position, 36);

  TempFolder folder;
  WriteFileBytes(folder / "a.wav", file);
  RiffReader disk;
  ASSERT_FALSE(disk.OpenFile(folder / "a.wav", form));
  count = 0;
  // Without a buffer the walk still gives count and position; 8 bytes in elements of 2 count as 4.
  disk.AddChunk({u"Data", RiffId("WAVE"), RiffId("data"), nullptr, &count, 2, &position});
  EXPECT_FALSE(disk.ReadChunks());
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(position, 36);
  RiffReader missing;
  EXPECT_TRUE(missing.OpenFile(folder / "none.wav", form));
  EXPECT_TRUE(missing.OpenFile(folder.Path(), form)) << "a folder";
}

// Thousands of small chunks around wanted ones, some of them longer than the disk walk's read
// window and some across its edges: the disk walk finds what the memory walk finds.
TEST(RiffReader, ADiskWalkOverManySmallChunksFindsWhatTheBytesHold) {
  RiffBytes junk;
  // Sizes cycle through 0, 1 and 2, so with padding three chunks take 8 + 10 + 10 bytes and a run
  // of 9000 takes 84000.
  for (int i = 0; i < 9000; ++i) {
    const RiffBytes chunk = Chunk("junk", RiffBytes(static_cast<std::size_t>(i % 3), 7));
    junk.insert(junk.end(), chunk.begin(), chunk.end());
  }
  RiffBytes big(70001);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31);
  // The small chunks sit at the form's level: each is a header the walk reads.
  const RiffBytes file =
      Riff("sfbk", {junk, Chunk("one ", Text("first")), junk, List("sdta", {Chunk("smpl", big)}),
                    junk, Chunk("two ", Text("second!"))});
  // `junk` is wanted too, so its slots are filled 27000 times and keep the last chunk, two bytes
  // long (8999 % 3 is 2). The 70001 bytes of `smpl` count as 35000 pairs.
  const std::vector<Wanted> wanted = {
      {"sfbk", "one "}, {"sdta", "smpl", 2}, {"sfbk", "two "}, {"sfbk", "junk"}};
  const TempFolder folder;
  const std::vector<Got> fromMemory = Walk(file, wanted);
  EXPECT_EQ(Walk(file, wanted, nullptr, &folder), fromMemory);
  EXPECT_EQ(fromMemory[0].bytes, Text("first"));
  EXPECT_EQ(fromMemory[1].bytes, big);
  EXPECT_EQ(fromMemory[2].bytes, Text("second!"));
}

}  // namespace
}  // namespace quillon::test
