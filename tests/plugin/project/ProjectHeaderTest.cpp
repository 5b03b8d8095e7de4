// The project header: every version gate of the accepted range, the embedded-file list forms, and
// the refused versions with their messages.
#include <gtest/gtest.h>

#include "platform/archive/LoadingFileVersion.h"
#include "plugin/project/ProjectHeader.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tools/projectwriter/ProjectWriter.h"

namespace quillon::test {

using namespace quillon::projectwriter;
using projectwriter::ProjectHeader;  // the written header, not the one the plug-in reads into

namespace {

// Written straight after the header. Reading it back intact shows that the reader consumed the
// header's bytes exactly, neither stopping short nor running into what follows.
constexpr std::int32_t kSentinel = 0x5EA1C0DE;

// A header whose every field differs from the reader's defaults.
ProjectHeader DistinctHeader(std::int32_t version) {
  ProjectHeader h;
  h.version = version;
  h.documentName = u"Doc";
  h.flagA = 1;
  // The opposite of the 1 a reader must supply below version 111000, so a wrong gate shows in the
  // value as well as in the sentinel.
  h.flagB = 0;
  h.uniqueId = u"AbCd";
  h.secondName = u"Second";
  h.flagC = 1;
  h.aboutText = u"About";
  h.canMono = 0;
  h.editorWidth = 640;
  h.editorHeight = 480;
  // Bits 0, 1 and 3; the gate test expects the synth, stereo pin and time info queries all to be
  // true for this value.
  h.flags = 0xB;
  h.programCount = 12;
  h.vendorText = u"Vendor";
  h.thirdText = u"Third";
  h.byteText1 = "b\xC3\xA4t";  // UTF-8 with a non-ASCII letter
  h.byteText2 = "two";
  // No expectation compares this text, so a reader that steps over it wrongly is caught by the
  // sentinel.
  h.droppedText = u"dropped";
  h.productText = u"Product";
  return h;
}

// What one read left behind. `after` stays 0 when the header is refused, so it cannot be mistaken
// for the sentinel.
struct Read {
  bool accepted = false;
  quillon::ProjectHeader header;
  EmbeddedFileList embedded;
  std::int32_t after = 0;
  std::int32_t versionDuringRead = 0;
};

// Writes the header and the sentinel into memory, then reads them with the plug-in's reader. The
// file version lives outside the archive and is shared between reads, so it is sampled right after
// the read and then put back to the current one; otherwise an old version would carry over into
// the next read.
Read ReadBack(const ProjectHeader& written) {
  ArchiveWriter writer;
  WriteProjectHeader(writer, written);
  writer.Archive() << kSentinel;
  const std::vector<std::uint8_t> bytes = writer.TakeBytes();
  Read result;
  platform::CArchive ar(bytes);
  result.accepted = ReadProjectHeader(ar, result.header, result.embedded);
  result.versionDuringRead = LoadingFileVersion();
  // A refused header leaves its remaining fields unread, so the next four bytes would not be the
  // sentinel.
  if (result.accepted) ar >> result.after;
  SetLoadingFileVersion(kCurrentFileVersion);
  return result;
}

class ProjectHeaderGateTest : public testing::TestWithParam<std::int32_t> {};

// Each gate's neighbours: the reader must stop exactly at the sentinel and keep only the fields
// the version stores.
TEST_P(ProjectHeaderGateTest, ReadsExactlyTheFieldsOfItsVersion) {
  const std::int32_t v = GetParam();
  const Read r = ReadBack(DistinctHeader(v));
  ASSERT_TRUE(r.accepted);
  EXPECT_EQ(r.after, kSentinel) << "the reader stopped at the wrong byte";
  EXPECT_EQ(r.versionDuringRead, v);
  const quillon::ProjectHeader& h = r.header;
  EXPECT_EQ(h.version, v);
  EXPECT_EQ(h.documentName, u"Doc");
  EXPECT_TRUE(h.flagA);
  // Written as 0 for every version: 110999 must still give true, 111000 gives the stored false.
  EXPECT_EQ(h.flagB, v < 111000) << "flag B is stored from 111000, else it is 1";
  EXPECT_EQ(h.uniqueIdText, u"AbCd");
  EXPECT_EQ(h.secondName, u"Second");
  EXPECT_TRUE(h.flagC);
  EXPECT_EQ(h.aboutText, u"About");
  EXPECT_FALSE(h.canMono);
  EXPECT_EQ(h.editorWidth, 640);
  EXPECT_EQ(h.editorHeight, 480);
  EXPECT_EQ(h.flags, 0xB);
  EXPECT_TRUE(h.IsSynth());
  EXPECT_TRUE(h.HasStereoPins());
  EXPECT_TRUE(h.WantsTimeInfo());
  EXPECT_EQ(h.programCount, 12);
  EXPECT_EQ(h.vendorText, u"Vendor");
  // Version 85 leaves the text empty although the writer was given one; 86 is the first to return
  // it.
  EXPECT_EQ(h.thirdText, v > 85 ? u"Third" : u"");
  EXPECT_EQ(h.byteText1, v >= 120690 ? "b\xC3\xA4t" : "");
  EXPECT_EQ(h.byteText2, v >= 120690 ? "two" : "");
  EXPECT_EQ(h.productText, u"Product");
}

// 80 and 120960 are the ends of the accepted range; 79 and 120961 are refused in a test below.
// Between them the values mostly come in pairs around a gate, such as 110999 and 111000. A gate
// moved by one then misreads one of the pair, which shows in a field or in the sentinel. A new
// gate needs its own pair here.
INSTANTIATE_TEST_SUITE_P(Gates, ProjectHeaderGateTest,
                         testing::Values(80, 82, 83, 85, 86, 94399, 94400, 94959, 94960, 95272,
                                         95273, 110000, 110001, 110999, 111000, 119079, 119080,
                                         120689, 120690, 120909, 120910, 120960));

TEST(ProjectHeaderTest, EmbeddedFilesInBothListForms) {
  // 119079 and 119080 are direct neighbours, with 83 and 120960 far out on either side; the files
  // must come back the same from all four.
  for (std::int32_t v : {83, 119079, 119080, 120960}) {
    ArchiveModel model;
    ProjectHeader written = DistinctHeader(v);
    // The header holds plain pointers to the model's objects, so the model has to live until
    // ReadBack has written them. The second file has no bytes: it must still come back as an
    // entry, with its name and empty data.
    written.embeddedFiles = {&MakeEmbeddedFile(model, u"lib\\Filter.qnp", {1, 2, 3}),
                             &MakeEmbeddedFile(model, u"empty.wav", {})};
    const Read r = ReadBack(written);
    ASSERT_TRUE(r.accepted) << v;
    EXPECT_EQ(r.after, kSentinel) << v;
    ASSERT_EQ(r.embedded.size(), 2u) << v;
    EXPECT_EQ(r.embedded[0]->Name(), u"lib\\Filter.qnp");
    EXPECT_EQ(r.embedded[0]->Data(), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(r.embedded[1]->Name(), u"empty.wav");
    EXPECT_TRUE(r.embedded[1]->Data().empty());
  }
}

// A project that references one large file many times keeps it once, in both list forms.
TEST(ProjectHeaderTest, AFileReferencedManyTimesIsKeptOnce) {
  for (std::int32_t v : {83, 120960}) {
    ArchiveModel model;
    ProjectHeader written = DistinctHeader(v);
    ArchiveObject& big =
        MakeEmbeddedFile(model, u"Big.qnm", std::vector<std::uint8_t>(1 << 20, 0x5A));
    ArchiveObject& small = MakeEmbeddedFile(model, u"Small.qnm", {1});
    // 1002 references to two objects. Keeping a copy for each reference would take about 1 GiB, as
    // the big file is 1 MiB. The result must hold two entries in order of first appearance, and
    // the last reference to the big file, coming after the small one, must not add a third.
    written.embeddedFiles.assign(1000, &big);
    written.embeddedFiles.push_back(&small);
    written.embeddedFiles.push_back(&big);
    const Read r = ReadBack(written);
    ASSERT_TRUE(r.accepted) << v;
    EXPECT_EQ(r.after, kSentinel) << v;
    ASSERT_EQ(r.embedded.size(), 2u) << v;
    EXPECT_EQ(r.embedded[0]->Name(), u"Big.qnm");
    EXPECT_EQ(r.embedded[0]->Data().size(), std::size_t{1} << 20);
    EXPECT_EQ(r.embedded[1]->Name(), u"Small.qnm");
  }
}

TEST(ProjectHeaderTest, RefusedVersionsShowTheirMessageAndReadNothingMore) {
  struct Case {
    std::int32_t version;
    std::u16string start;
  };
  // The message shows the version divided by 100000 with five decimals: 79 becomes V0.00079 and
  // 120961 becomes V1.20961. 999999 is the last number still reported as a newer version; 1000000,
  // one above it, is reported as a foreign file, as are negative numbers.
  const Case cases[] = {
      {79,
       u"Load Cancelled.  File created by a very old version of Quillon (V0.00079). Quillon "
       u"Version 1.1 may be "
       u"able to upgrade this project file.."},
      {120961, u"Load Cancelled.  File created by a newer version of Quillon (V1.20961)"},
      {999999, u"Load Cancelled.  File created by a newer version of Quillon (V9.99999)"},
      // No release has these numbers: a text ("hell") or any other file.
      {-5, u"Load Cancelled.  This file is not a Quillon project."},
      {1000000, u"Load Cancelled.  This file is not a Quillon project."},
      {0x6c6c6568, u"Load Cancelled.  This file is not a Quillon project."},
  };
  for (const Case& c : cases) {
    // A new recorder for each case, so the count of one box below belongs to this version alone.
    ScopedMessageBoxRecorder boxes;
    const Read r = ReadBack(DistinctHeader(c.version));
    EXPECT_FALSE(r.accepted);
    // Sampled before ReadBack does its own reset, so this shows that the reader itself does not
    // leave a refused number behind as the loading version.
    EXPECT_EQ(r.versionDuringRead, kCurrentFileVersion);
    ASSERT_EQ(boxes->Count(), 1u);
    const auto box = boxes->Boxes().front();
    // Only the beginning is compared; whatever text follows it is left open.
    EXPECT_EQ(box.text.substr(0, c.start.size()), c.start) << c.version;
    // The type also carries the button bits, so the icon is masked out before comparing.
    EXPECT_EQ(box.type & platform::MB_ICONMASK, platform::MB_ICONINFORMATION);
  }
}

TEST(ProjectHeaderTest, TruncatedHeaderRaisesAnArchiveError) {
  ArchiveWriter writer;
  WriteProjectHeader(writer, DistinctHeader(kCurrentFileVersion));
  std::vector<std::uint8_t> bytes = writer.TakeBytes();
  // Cut inside the editor size: 8 bytes read raw, a short read is the end of the file.
  bytes.resize(bytes.size() / 2);
  platform::CArchive ar(bytes);
  quillon::ProjectHeader header;
  EmbeddedFileList embedded;
  EXPECT_THROW(ReadProjectHeader(ar, header, embedded), platform::CArchiveException);
  // ReadBack is not used here, so its reset of the shared version is repeated by hand.
  SetLoadingFileVersion(kCurrentFileVersion);
}

// Stored skins in each record form: raw pixels (up to 94960), PNG without kind or style colours
// (95100), and the current form with kind, padding and style colours.
TEST(ProjectHeaderTest, StoredSkinsAreKeptAsReadInEveryRecordForm) {
  // The image is declared as 10 x 12, far more than these 8 bytes could hold as pixels. It must
  // still come back byte for byte, since the reader stores a picture without decoding it or
  // checking its size.
  const std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', 1, 2, 3, 4};  // or 2 raw pixels
  const std::array<std::int32_t, 12> layout{3, 0, 40, 2, 1, 2, 9, 8, 10, 12, 4, 0};
  for (const std::int32_t version : {94960, 95100, kCurrentFileVersion}) {
    SCOPED_TRACE(version);
    ArchiveModel model;
    ProjectHeader written = DistinctHeader(version);
    written.skinFlag = 1;
    written.skins = {
        {u"Default",
         {&MakeSkinImage(model, version, u"knob", 10, 12, 1, bytes, layout, {1, 2, 3, 4})},
         {&MakeTextStyle(model, version, u"tty", u"Courier", 11, 0xFF, 0x10, 0x8)}},
        {u"Blue", {}, {}}};
    // The skin "Blue" has neither images nor styles and must still be kept, after the filled one.
    const Read read = ReadBack(written);
    ASSERT_TRUE(read.accepted);
    EXPECT_EQ(read.after, kSentinel) << "the fields after the skins are read in step";
    const auto& skins = read.header.skins;
    ASSERT_EQ(skins.size(), 2u);
    EXPECT_EQ(skins[1].name, u"Blue");
    ASSERT_EQ(skins[0].images.size(), 1u);
    const StoredSkinImage& image = skins[0].images[0];
    EXPECT_EQ(image.name, u"knob");
    EXPECT_EQ(image.width, 10);
    EXPECT_EQ(image.height, 12);
    // The gates of the record are independent of each other. At 95100 the padding is already
    // stored (from 95061), while the kind reads as 0 (stored above 95162) and the style falls back
    // to background -1 and flags 1 (stored above 95129).
    EXPECT_EQ(image.kind, version > 95162 ? 1 : 0);
    EXPECT_EQ(image.rawPixels, version <= 94960);
    EXPECT_EQ(image.bytes, bytes);
    EXPECT_EQ(image.layout, layout);
    EXPECT_EQ(image.padding, (version >= 95061 ? std::array<std::int32_t, 4>{1, 2, 3, 4}
                                               : std::array<std::int32_t, 4>{}));
    ASSERT_EQ(skins[0].styles.size(), 1u);
    const StoredTextStyle& style = skins[0].styles[0];
    EXPECT_EQ(style.category, u"tty");
    EXPECT_EQ(style.face, u"Courier");
    EXPECT_EQ(style.size, 11);
    EXPECT_EQ(style.colour, 0xFF);
    EXPECT_EQ(style.background, version > 95129 ? 0x10 : -1);
    EXPECT_EQ(style.flags, version > 95129 ? 0x8 : 1);
  }
}

TEST(ProjectHeaderTest, DamagedSkinsRaiseAnArchiveError) {
  ArchiveModel model;
  ProjectHeader written = DistinctHeader(kCurrentFileVersion);
  written.skinFlag = 1;
  written.skins = {{u"Default",
                    {&MakeSkinImage(model, kCurrentFileVersion, u"knob", 1, 1, 0,
                                    std::vector<std::uint8_t>(64, 7), {}, {})},
                    {}}};
  ArchiveWriter writer;
  WriteProjectHeader(writer, written);
  std::vector<std::uint8_t> whole = writer.TakeBytes();
  // One cut loses just the last byte and the other the last 60, so a header that is almost
  // complete must fail like one broken off earlier.
  for (const std::size_t cut : {whole.size() - 1, whole.size() - 60}) {
    std::vector<std::uint8_t> bytes(whole.begin(),
                                    whole.begin() + static_cast<std::ptrdiff_t>(cut));
    platform::CArchive ar(bytes);
    quillon::ProjectHeader header;
    EmbeddedFileList embedded;
    EXPECT_THROW(ReadProjectHeader(ar, header, embedded), platform::CArchiveException) << cut;
    // Inside the loop, so the second cut also starts from the current version.
    SetLoadingFileVersion(kCurrentFileVersion);
  }
}

}  // namespace
}  // namespace quillon::test
