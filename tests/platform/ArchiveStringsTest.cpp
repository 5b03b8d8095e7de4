/*
 * Checks the archive's text and number encoding byte by byte, from both directions. A test stores
 * values in a CArchive, compares the bytes taken out with a literal, then loads them through a
 * second archive. Text in other accepted forms, and damaged input, is written out by hand and only
 * loaded. Failures are compared by the cause the exception carries, so a test can tell input that
 * ends early from a value that is refused.
 */
#include <gtest/gtest.h>

#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"

namespace quillon {
namespace {

using platform::CArchive;
using platform::CArchiveException;
using Bytes = std::vector<std::uint8_t>;

Bytes Prefix(const Bytes& bytes, std::size_t n) { return Bytes(bytes.begin(), bytes.begin() + n); }

// Gives `none` when the read returns normally, so damaged input that is accepted shows up as a
// wrong cause. An exception of another type passes through and fails the test.
CArchiveException::Cause ReadFailure(const Bytes& bytes, void (*read)(CArchive&)) {
  CArchive ar(bytes);
  try {
    read(ar);
  } catch (const CArchiveException& e) {
    return e.GetCause();
  }
  return CArchiveException::none;
}

TEST(ArchiveStrings, WideLengthPrefixTakesTheShortestForm) {
  struct Case {
    std::size_t length;
    Bytes prefix;
  };
  // FF FE FF marks wide text; the length follows in one byte up to 254, else as FF and 16 bits,
  // else as FF FF FF and 32 bits. 0xFFFE already needs the 32-bit form, because FF followed by the
  // word 0xFFFE is the marker itself.
  const Case cases[] = {
      {0, {0xFF, 0xFE, 0xFF, 0x00}},
      {254, {0xFF, 0xFE, 0xFF, 0xFE}},
      {255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
      {0xFFFD, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {0x10000, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    std::u16string text(c.length, u'x');
    // A character above 0xFF at the end shows that both bytes of a unit survive; the empty case
    // has no last character to replace.
    if (!text.empty()) text.back() = u'\u20ac';
    CArchive out(CArchive::store);
    ArchiveWriteWstring(out, text);
    const Bytes bytes = out.TakeBytes();
    // This must stop the test on a mismatch, since Prefix copies its bytes without checking that
    // there are enough.
    ASSERT_EQ(bytes.size(), c.prefix.size() + 2 * c.length) << c.length;
    EXPECT_EQ(Prefix(bytes, c.prefix.size()), c.prefix) << c.length;

    CArchive in(bytes);
    // Old content shows that a read replaces the string, also when the stored text is empty.
    std::u16string read = u"previous";
    ArchiveReadWstring(in, read);
    EXPECT_EQ(read, text) << c.length;
    EXPECT_EQ(in.Remaining(), 0u);
  }
}

TEST(ArchiveStrings, NarrowCStringIsWidenedFromWindows1252InEveryLengthForm) {
  struct Case {
    Bytes prefix;
    std::size_t length;
  };
  // Without the marker the text is narrow, one byte a character: FF 00 01 is the length 0x0100, or
  // 256.
  const Case cases[] = {
      {{0x03}, 3},
      {{0xFF, 0x03, 0x00}, 3},  // two-byte form, not minimal
      {{0xFF, 0x00, 0x01}, 256},
      {{0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}, 0x10000},
  };
  for (const auto& c : cases) {
    Bytes bytes = c.prefix;
    bytes.resize(c.prefix.size() + c.length, 'a');
    bytes.back() = 0x80;  // the euro sign in Windows-1252
    CArchive in(bytes);
    std::u16string read;
    ArchiveReadWstring(in, read);
    std::u16string expected(c.length, u'a');
    expected.back() = u'\u20ac';
    EXPECT_EQ(read, expected) << c.length;
  }
}

TEST(ArchiveStrings, ByteTextIsAnInt32CountAndTheBytes) {
  CArchive out(CArchive::store);
  // The explicit length 3 keeps the zero byte and the 'b', which a plain C string would lose.
  ArchiveWriteString(out, std::string("a\0b", 3));
  const Bytes bytes = out.TakeBytes();
  EXPECT_EQ(bytes, (Bytes{0x03, 0x00, 0x00, 0x00, 'a', 0x00, 'b'}));
  CArchive in(bytes);
  std::string read;
  ArchiveReadString(in, read);
  EXPECT_EQ(read, std::string("a\0b", 3));
}

TEST(ArchiveStrings, DamagedLengthsFailWithoutReadingOrAllocatingPastTheEnd) {
  auto wide = [](CArchive& ar) {
    std::u16string s;
    ArchiveReadWstring(ar, s);
  };
  auto byteText = [](CArchive& ar) {
    std::string s;
    ArchiveReadString(ar, s);
  };
  struct Case {
    const char* what;
    Bytes bytes;
    void (*read)(CArchive&);
    CArchiveException::Cause cause;
  };
  // Two wide units need four bytes and only three follow. A count of 0x7FFFFFFF is merely too long
  // for the input, while FE FF FF FF is -2 and gets a cause of its own.
  const Case cases[] = {
      {"empty input", {}, wide, CArchiveException::endOfFile},
      {"marker without length", {0xFF, 0xFE, 0xFF}, wide, CArchiveException::endOfFile},
      {"wide units cut short",
       {0xFF, 0xFE, 0xFF, 0x02, 'a', 0x00, 'b'},
       wide,
       CArchiveException::endOfFile},
      {"narrow bytes cut short", {0x05, 'a', 'b'}, wide, CArchiveException::endOfFile},
      {"32-bit length past the end",
       {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF},
       wide,
       CArchiveException::endOfFile},
      {"byte text cut short",
       {0x04, 0x00, 0x00, 0x00, 'a'},
       byteText,
       CArchiveException::endOfFile},
      {"byte text huge", {0xFF, 0xFF, 0xFF, 0x7F}, byteText, CArchiveException::endOfFile},
      {"byte text negative",
       {0xFE, 0xFF, 0xFF, 0xFF},
       byteText,
       CArchiveException::genericException},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadFailure(c.bytes, c.read), c.cause) << c.what;
}

TEST(ArchivePrimitives, AreLittleEndianWithOneByteBools) {
  CArchive out(CArchive::store);
  out << std::int16_t{-2} << 1.0f << true << std::uint32_t{0x01020304};
  out.WriteCount(0xFFFE);
  out.WriteCount(0xFFFF);
  // 1.0f is 0x3F800000, hence 00 00 80 3F. The count 0xFFFE still fits in 16 bits; 0xFFFF is the
  // escape, so it is written as FF FF and then 32 bits.
  const Bytes expected = {0xFE, 0xFF, 0x00, 0x00, 0x80, 0x3F, 0x01, 0x04, 0x03, 0x02,
                          0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
  EXPECT_EQ(out.GetBytes(), expected);

  const Bytes flags = {0x00, 0x02};
  CArchive in(flags);
  // Each starts as the opposite of what is expected, so a read that stores nothing fails. The byte
  // 02 shows that true need not be 1.
  bool a = true, b = false;
  in >> a >> b;
  EXPECT_FALSE(a);
  EXPECT_TRUE(b);
}

TEST(ArchivePrimitives, ReadsAndWritesRespectTheArchiveDirection) {
  CArchive storing(CArchive::store);
  std::int32_t value = 0;
  try {
    storing >> value;
    ADD_FAILURE();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.GetCause(), CArchiveException::writeOnly);
  }
  CArchive loading(CArchive::load);
  try {
    loading << value;
    ADD_FAILURE();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.GetCause(), CArchiveException::readOnly);
  }
  try {
    // The refused write leaves the archive usable: the read passes the direction check and fails
    // only because there are no bytes.
    loading >> value;
    ADD_FAILURE();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.GetCause(), CArchiveException::endOfFile);
  }
}

}  // namespace
}  // namespace quillon
