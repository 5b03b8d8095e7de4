#include <gtest/gtest.h>

#include <numeric>

#include "platform/archive/ProjectScramble.h"
#include "tests/support/HexBytes.h"
#include "tools/projectwriter/ProjectWriter.h"

namespace quillon::test {

using namespace quillon::projectwriter;

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ProjectWriter, MatchesAHandWrittenVersion120960Project) {
  ArchiveModel m;
  ProjectHeader h;
  h.embeddedFiles = {&MakeEmbeddedFile(m, u"a.qnp", {1, 2, 3})};
  h.documentName = u"Doc";
  h.flagA = 1;
  h.flags = 1;
  h.programCount = 2;
  h.vendorText = u"V";
  h.byteText1 = "x";
  h.productText = u"P";
  auto& type = m.Make("Module_Info");
  type.Wstring(u"Container");
  auto& root = m.Make("CContainer");
  root.Ref(&type).Int32(7);
  const ArchiveObject* types[] = {&type};
  EXPECT_EQ(WriteProject(h, &root, types),
            ReadHexFile(std::filesystem::path(QUILLON_GOLDEN_DIR) / "project-header-120960.hex"));
}

// Header sizes with every text empty except byte text 1 ("ab"), worked out by hand from the
// layout: 64 bytes always, plus the gated fields on each side of every gate.
TEST(ProjectWriter, HeaderFieldsFollowTheirVersionGates) {
  struct Case {
    std::int32_t version;
    std::size_t size;
  };
  const Case cases[] = {
      {120960, 87}, {120910, 87}, {120909, 89}, {120690, 89}, {120689, 77},
      {119080, 77}, {119079, 75}, {111000, 75}, {110999, 71}, {95273, 71},
      {95272, 70},  {94960, 70},  {94959, 74},  {94400, 74},  {94399, 78},
      {86, 78},     {85, 74},     {83, 74},     {82, 72},     {80, 72},
  };
  for (const auto& c : cases) {
    ProjectHeader h;
    h.version = c.version;
    h.documentName = h.uniqueId = u"";
    h.byteText1 = "ab";
    ArchiveWriter w;
    WriteProjectHeader(w, h);
    EXPECT_EQ(w.TakeBytes().size(), c.size) << c.version;
  }
}

TEST(ProjectWriter, OldProjectsListEmbeddedFilesAndOmitTheModuleTypes) {
  ArchiveModel m;
  ProjectHeader h;
  h.version = 110000;
  h.embeddedFiles = {&MakeEmbeddedFile(m, u"f", {})};
  auto& root = m.Make("CContainer");
  const ArchiveObject* types[] = {&m.Make("Module_Info")};
  const Bytes project = WriteProject(h, &root, types);
  // version, then a list count of 1 and the file's class record.
  const Bytes start = {0xB0, 0xAD, 0x01, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x0D, 0x00, 'i'};
  EXPECT_EQ(Bytes(project.begin(), project.begin() + start.size()), start);
  // The project ends with the root's class record: no module types, no null.
  const std::string tail = "CContainer";
  EXPECT_EQ(std::string(project.end() - tail.size(), project.end()), tail);
}

TEST(ProjectScramble, StepsOverBytesAfterAnOddScrambledByte) {
  // Key 0x5D: 00 -> 5D (odd: skip two), 33 -> 6E (even), 44 -> 19 (odd: the walk ends past the end).
  Bytes bytes = {0x00, 0x11, 0x22, 0x33, 0x44};
  ScrambleProject(bytes);
  EXPECT_EQ(bytes, (Bytes{0x5D, 0x11, 0x22, 0x6E, 0x19}));
  UnscrambleProject(bytes);
  EXPECT_EQ(bytes, (Bytes{0x00, 0x11, 0x22, 0x33, 0x44}));
}

TEST(ProjectScramble, UnscramblingRestoresEveryLength) {
  for (std::size_t size : {0u, 1u, 2u, 3u, 4u, 257u}) {
    Bytes plain(size);
    std::iota(plain.begin(), plain.end(), std::uint8_t{0});
    Bytes bytes = Scrambled(plain);
    if (size > 0) {
      EXPECT_NE(bytes, plain);
    }
    UnscrambleProject(bytes);
    EXPECT_EQ(bytes, plain) << size;
  }
}

}  // namespace
}  // namespace quillon::test
