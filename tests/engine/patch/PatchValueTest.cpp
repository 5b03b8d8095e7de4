/*
 * Checks how parameter values change form: between typed values and text, with Base64 for blobs,
 * and between typed values and the raw bytes that are stored and sent. Most tests are tables of
 * inputs and exact results, run through both the UTF-16 and the UTF-8 parser where both apply.
 * They also fix what happens to the target on bad input, since some conversions leave it alone and
 * others clear it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/patch/Base64.h"
#include "engine/patch/PatchValue.h"

namespace quillon {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

MpBlob blobOf(const Bytes& bytes) {
  return MpBlob(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

TEST(Base64, EncodesAndDecodesTheStandardTestVectors) {
  struct Case {
    std::string data;
    std::string text;
  };
  // One leftover byte gives two letters and "==", two bytes give three letters and "=". The bytes
  // FB FF split into the six-bit groups 62, 63 and 60, which are "+", "/" and "8".
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff", "+/8="},  // the last two letters of the alphabet
  };
  for (const Case& c : cases) {
    const Bytes data = bytesOf(c.data);
    EXPECT_EQ(Base64Encode(data.data(), static_cast<std::int32_t>(data.size())), c.text);
    EXPECT_EQ(Base64Decode(c.text), data) << c.text;
  }
}

TEST(Base64, DecodingToleratesMissingPaddingAndLineBreaksButRefusesDamage) {
  EXPECT_EQ(Base64Decode("Zm8"), bytesOf("fo"));
  EXPECT_EQ(Base64Decode("Zg"), bytesOf("f"));
  EXPECT_EQ(Base64Decode(" Zm9v\r\n\tYmFy\n"), bytesOf("foobar"));
  // Padding must be complete or absent, so "Zg=" fails although "Zg" and "Zg==" pass. A single
  // leftover letter, as in "Z" or "Zm9vY", carries six bits and cannot make a byte.
  for (const char* damaged :
       {"Zm9v!", "Z", "Zm9vY", "Zm===", "Zg==Zg==", "Zg=x", "Zm9v=", "Zg=", "Zm9\xc3\xa9"}) {
    EXPECT_FALSE(Base64Decode(damaged).has_value()) << damaged;
  }
}

TEST(Base64, EveryByteValueRoundTrips) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(Base64Decode(Base64Encode(all.data(), 256)), all);
}

TEST(PatchValueText, BlobTextIsBase64AndWideTextLeavesTheBlobAlone) {
  MpBlob blob = blobOf(bytesOf("foobar"));
  EXPECT_EQ(ToUtf8Text(blob), "Zm9vYmFy");
  ParseWide(u"123", blob);
  EXPECT_EQ(blob, blobOf(bytesOf("foobar")));

  MpBlob read;
  ParseUtf8("Zm9vYg==", read);
  EXPECT_EQ(read, blobOf(bytesOf("foob")));
  // Text that does not decode leaves the earlier value in place, whereas empty text is a valid
  // empty blob and clears it.
  ParseUtf8("not base64!", read);
  EXPECT_EQ(read, blobOf(bytesOf("foob")));
  ParseUtf8("", read);
  EXPECT_EQ(read.GetSize(), 0);
}

TEST(PatchValueText, NumbersAndBoolsParseLikeTheCLibraryConversions) {
  struct Case {
    std::string text;
    float f;
    std::int32_t i;
    bool b;
  };
  // Integers stop at the first character that does not fit, so "2e3" is 2000 as a float but 2 as
  // an integer. The bool follows the integer, which makes "0.49" and "true" false. A number too
  // large for the integer stops at its maximum, 2147483647.
  const Case cases[] = {
      {"2", 2.0f, 2, true},
      {"0", 0.0f, 0, false},
      {"-1", -1.0f, -1, true},
      {"1.5", 1.5f, 1, true},
      {"0.49", 0.49f, 0, false},
      {" 42abc", 42.0f, 42, true},
      {"2e3", 2000.0f, 2, true},
      {"true", 0.0f, 0, false},
      {"", 0.0f, 0, false},
      {"-0.25", -0.25f, 0, false},
      {"99999999999", 1e11f, 2147483647, true},
  };
  for (const Case& c : cases) {
    const std::u16string wide(c.text.begin(), c.text.end());
    // The start values differ from every expected result, so a parser that left its target
    // untouched, for example on empty text, would fail.
    float f = -9;
    std::int32_t i = -9;
    bool b = !c.b;
    ParseWide(wide, f);
    ParseWide(wide, i);
    ParseWide(wide, b);
    EXPECT_EQ(f, c.f) << "wide " << c.text;
    EXPECT_EQ(i, c.i) << "wide " << c.text;
    EXPECT_EQ(b, c.b) << "wide " << c.text;
    f = -9;
    i = -9;
    b = !c.b;
    ParseUtf8(c.text, f);
    ParseUtf8(c.text, i);
    ParseUtf8(c.text, b);
    EXPECT_EQ(f, c.f) << "utf8 " << c.text;
    EXPECT_EQ(i, c.i) << "utf8 " << c.text;
    EXPECT_EQ(b, c.b) << "utf8 " << c.text;
  }
  double d = 0;
  ParseWide(u"0.1", d);
  EXPECT_EQ(d, 0.1);
}

TEST(PatchValueText, TextStopsAtItsTerminatorAndTravelsAsUtf8) {
  std::u16string text;
  // The explicit length of 5 keeps the embedded zero and the letters after it in the view, so the
  // parser itself has to stop there.
  ParseWide(std::u16string_view(u"ab\0cd", 5), text);
  EXPECT_EQ(text, u"ab");
  // The last character takes four bytes in UTF-8 and a surrogate pair in UTF-16, so both
  // directions must join and split pairs.
  ParseUtf8("caf\xc3\xa9 \xf0\x9f\x8e\xb9", text);
  EXPECT_EQ(text, u"caf\u00e9 \U0001F3B9");
  EXPECT_EQ(ToUtf8Text(text), "caf\xc3\xa9 \xf0\x9f\x8e\xb9");
}

TEST(PatchValueText, NumbersPrintWithSixSignificantDigits) {
  struct Case {
    float value;
    const char* text;
  };
  // Rounding to six digits turns 1234567 into 1.23457e+06. Small numbers switch to an exponent
  // below 0.0001, as with printf's %g.
  const Case cases[] = {
      {5.0f, "5"},           {0.1f, "0.1"},
      {-2.5f, "-2.5"},       {1.0f / 3, "0.333333"},
      {123456.0f, "123456"}, {1234567.0f, "1.23457e+06"},
      {0.0001f, "0.0001"},   {0.00001f, "1e-05"},
      {0.0f, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf8Text(c.value), c.text);
  EXPECT_EQ(ToUtf8Text(std::int32_t{-12}), "-12");
  EXPECT_EQ(ToUtf8Text(true), "1");
  EXPECT_EQ(ToUtf8Text(false), "0");
}

TEST(PatchValueText, FloatTextReadsBackToTheSameSixDigits) {
  for (const float v : {0.1f, 5.0f, -7.25f, 1.0f / 3, 1234567.0f, 1e-20f}) {
    float back = 0;
    ParseUtf8(ToUtf8Text(v), back);
    EXPECT_EQ(ToUtf8Text(back), ToUtf8Text(v));
    // Rounding to six digits moves a value by at most half a unit in the sixth digit, which is
    // 5e-6 of the value at worst.
    EXPECT_NEAR(back, v, std::abs(v) * 5e-6f);
  }
}

TEST(PatchValueRaw, FixedValuesAreTheirLittleEndianBytes) {
  const float one = 1.0f;
  const std::int32_t minusTwo = -2;
  using F = PatchValueType<float>;
  using I = PatchValueType<std::int32_t>;
  using B = PatchValueType<bool>;
  // 1.0f has the bit pattern 3F800000, so its lowest byte comes first and 3F last.
  EXPECT_EQ(Bytes(F::RawData(one), F::RawData(one) + F::RawSize(one)),
            (Bytes{0x00, 0x00, 0x80, 0x3F}));
  EXPECT_EQ(Bytes(I::RawData(minusTwo), I::RawData(minusTwo) + 4), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(B::RawSize(true), 1);
  EXPECT_EQ(*B::RawData(true), 1);
  EXPECT_FALSE(F::kVariableSize || I::kVariableSize || B::kVariableSize);
  EXPECT_EQ(F::kDatatype, 6);
  EXPECT_EQ(I::kDatatype, 8);
  EXPECT_EQ(B::kDatatype, 4);
  EXPECT_EQ(PatchValueType<std::u16string>::kDatatype, 1);
  EXPECT_EQ(PatchValueType<MpBlob>::kDatatype, 10);

  float f = 0;
  const Bytes half{0x00, 0x00, 0x00, 0x3F};
  EXPECT_TRUE(F::FromRaw(half.data(), 4, f));
  EXPECT_EQ(f, 0.5f);
  // Three bytes are too few for a float, and the target keeps the 0.5 read before.
  EXPECT_FALSE(F::FromRaw(half.data(), 3, f));
  EXPECT_EQ(f, 0.5f);
  bool b = false;
  // A bool object may only hold 0 or 1, so a raw byte of 2 has to be converted to true, not copied
  // in.
  const std::uint8_t damaged = 2;
  EXPECT_TRUE(B::FromRaw(&damaged, 1, b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(B::FromRaw(nullptr, 1, b));
}

TEST(PatchValueRaw, TextIsItsCodeUnitsWithoutTerminator) {
  // Sizes count bytes, not characters: three code units make 6. Null text counts as empty.
  EXPECT_EQ(RawSizeOfText(u"abc"), 6);
  EXPECT_EQ(RawSizeOfText(nullptr), 0);
  const RawBuffer copy = RawCopyOfText(u"ab");
  EXPECT_EQ(Bytes(copy.get(), copy.get() + 4), (Bytes{'a', 0, 'b', 0}));

  const std::u16string text = u"h\u00e9";
  RawBuffer raw;
  std::int32_t size = 0;
  WstringToRaw(text, raw, size);
  ASSERT_EQ(size, 4);
  EXPECT_EQ(Bytes(raw.get(), raw.get() + size), (Bytes{'h', 0, 0xE9, 0}));
  EXPECT_EQ(WstringFromRaw(raw.get(), size), text);
  EXPECT_EQ(WstringFromRaw(raw.get(), 3), u"h");  // an odd last byte is no code unit
  EXPECT_EQ(WstringFromRaw(raw.get(), 0), u"");
  EXPECT_EQ(WstringFromRaw(raw.get(), -4), u"");
  EXPECT_EQ(WstringFromRaw(nullptr, 4), u"");
}

TEST(PatchValueRaw, BlobIsItsBytes) {
  const MpBlob blob = blobOf({7, 8, 9});
  RawBuffer raw;
  std::int32_t size = 0;
  BlobToRaw(blob, raw, size);
  ASSERT_EQ(size, 3);
  EXPECT_EQ(Bytes(raw.get(), raw.get() + 3), (Bytes{7, 8, 9}));
  // The target starts with another value to show that reading replaces it. A null source then
  // empties it, even with a size of 3.
  MpBlob back = blobOf({1});
  BlobFromRaw(back, raw.get(), size);
  EXPECT_EQ(back, blob);
  BlobFromRaw(back, nullptr, 3);
  EXPECT_EQ(back.GetSize(), 0);
  EXPECT_NE(RawCopyOfBlob(MpBlob()), nullptr);  // an empty copy is still a buffer to free
}

}  // namespace
}  // namespace quillon
