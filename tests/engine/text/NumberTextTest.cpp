/*
 * Checks the conversions between numbers and text, in both directions and for wide and narrow
 * strings. Reading takes the longest valid start of the text, gives 0 when there is none, and
 * saturates instead of overflowing. The last test repeats a sample of the conversions while the
 * process-wide locales use a decimal comma, and restores them before it ends.
 */
#include "engine/text/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cfloat>
#include <climits>
#include <locale>
#include <string>

#include "engine/text/FormatWide.h"

namespace quillon {
namespace {

TEST(NumberText, StringToDoubleReadsTheLeadingDecimalNumber) {
  struct Case {
    std::u16string text;
    double value;
  };
  // An exponent without digits is ignored, so "1e+" is 1. Overflow depends on the whole value, not
  // on the exponent alone: "1000e306" is 1e309 and saturates, while the last row has the larger
  // exponent 321 but its digits start at 1e-21, giving 1e300.
  const Case cases[] = {
      {u"1.5", 1.5},
      {u"  -2.5e3xyz", -2500.0},
      {u"+.5", 0.5},
      {u"5.", 5.0},
      {u"\t\n 7", 7.0},
      {u"1,5", 1.0},
      {u"1e", 1.0},
      {u"1e+", 1.0},
      {u"2E-2", 0.02},
      {u".", 0.0},
      {u"abc", 0.0},
      {u"", 0.0},
      {u"- 1", 0.0},
      {u"0x10", 0.0},
      {u"inf", 0.0},
      {u"nan", 0.0},
      {u"1e999", DBL_MAX},
      {u"-1e999", -DBL_MAX},
      {u"1000e306", DBL_MAX},
      {u"1e-999", 0.0},
      {u"0.0001e-320", 0.0},
      {u"1e99999999999999999999", DBL_MAX},
      {u"0.000000000000000000001e321", 1e300},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StringToDouble(c.text), c.value) << std::string(c.text.begin(), c.text.end());
}

// Going through a double could round twice and miss the nearest float. 3.5e38 fits a double but
// exceeds FLT_MAX, so the limit has to be that of the float.
TEST(NumberText, StringToFloatRoundsOnceAndSaturates) {
  EXPECT_EQ(StringToFloat(u"0.1"), 0.1f);
  EXPECT_EQ(StringToFloat(u"3.5e38"), FLT_MAX);
  EXPECT_EQ(StringToFloat(u"-3.5e38"), -FLT_MAX);
  EXPECT_EQ(StringToFloat(u"1e-50"), 0.0f);
  EXPECT_EQ(StringToFloat(u"x"), 0.0f);
}

TEST(NumberText, StringToIntFollowsStrtolRules) {
  struct Case {
    std::u16string text;
    int base;
    int value;
  };
  // Base 0 takes the base from the prefix, so "017" is octal 15. Digits stop at the first one
  // outside the base: "19" in base 8 gives 1. "zz" is 35 * 36 + 35 = 1295. Bases 1 and 37 are out
  // of range and give 0.
  const Case cases[] = {
      {u"42", 10, 42},
      {u"  -17abc", 10, -17},
      {u"+5", 10, 5},
      {u"ff", 16, 255},
      {u"0x1F", 16, 31},
      {u"0x1F", 0, 31},
      {u"017", 0, 15},
      {u"17", 0, 17},
      {u"0x", 16, 0},
      {u"zz", 36, 1295},
      {u"99999999999", 10, INT_MAX},
      {u"-99999999999", 10, INT_MIN},
      {u"-2147483648", 10, INT_MIN},
      {u"12", 1, 0},
      {u"12", 37, 0},
      {u"", 10, 0},
      {u"x", 10, 0},
      {u"19", 8, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StringToInt(c.text, c.base), c.value) << std::string(c.text.begin(), c.text.end());
  EXPECT_EQ(StringToLong(nullptr, 10), 0);
  EXPECT_EQ(StringToLong(" \t-12z", 10), -12);
}

TEST(NumberText, DoubleAndIntToString) {
  struct Case {
    double value;
    std::u16string text;
  };
  // Six significant digits are kept, with an exponent from a million up or below 0.0001, so
  // 123456.7 loses its fraction.
  const Case cases[] = {
      {0.1, u"0.1"}, {1000000.0, u"1e+06"}, {123456.7, u"123457"}, {100000.0, u"100000"},
      {0.0, u"0"},   {-2.5, u"-2.5"},       {1e-5, u"1e-05"},      {0.0001, u"0.0001"},
  };
  for (const auto& c : cases) EXPECT_EQ(DoubleToString(c.value), c.text) << c.value;
  EXPECT_EQ(IntToString(INT_MIN), u"-2147483648");
  EXPECT_EQ(IntToString(7), u"7");
}

TEST(NumberText, FloatToStringDropsTheSignOfANegativeZeroText) {
  struct Case {
    float value;
    int decimals;
    std::u16string text;
  };
  // A negative count of decimals means three significant digits in general notation, so 1234.5
  // becomes 1.23e+03. The sign goes only when the rounded digits are all zero: -0.4 without
  // decimals is "0", but -0.5 with two is "-0.50".
  const Case cases[] = {
      {-0.0001f, 2, u"0.00"}, {-0.5f, 2, u"-0.50"},       {-1.0f, 0, u"-1"},
      {-0.4f, 0, u"0"},       {-0.0f, -1, u"0"},          {-0.0004f, -1, u"-0.0004"},
      {0.5f, -1, u"0.5"},     {1234.5f, -1, u"1.23e+03"}, {3.14159f, 3, u"3.142"},
      {12.0f, -1, u"12"},     {1.0f, 3, u"1.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToString(c.value, c.decimals), c.text) << c.value;
  // The request for 1000 decimals is limited; the 2 stands for the leading digit and the point.
  EXPECT_EQ(FloatToString(1.0f, 1000).size(), 2u + kMaxFixedDecimals);
}

// Three significant digits are used while they need no exponent, hence 0.000123. 1234567 would
// need one, so it is written with three fixed decimals instead.
TEST(NumberText, DoubleToStringNarrowRewritesExponentsInFixedNotation) {
  EXPECT_EQ(DoubleToStringNarrow(0.5, -1), "0.5");
  EXPECT_EQ(DoubleToStringNarrow(0.0001234, 3), "0.000123");
  EXPECT_EQ(DoubleToStringNarrow(1234567.0, 3), "1234567.000");
  EXPECT_EQ(DoubleToStringNarrow(1.5e-7, 2), "0.00");
}

// A numpunct facet that writes ',' as the decimal point, for hosts that set such a locale.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

// Tries several names because the installed locales differ between systems. The chosen locale
// stays active on return, and a name that was accepted without a comma may stay active too, so the
// caller must restore the old one in either case.
bool setCommaCLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                           "de_DE", "fr_FR"}) {
    if (std::setlocale(LC_ALL, name) && *std::localeconv()->decimal_point == ',') return true;
  }
  return false;
}

TEST(NumberText, ResultsDoNotChangeUnderACommaDecimalLocale) {
  auto check = [] {
    EXPECT_EQ(StringToDouble(u"1.5"), 1.5);
    EXPECT_EQ(StringToFloat(u"-0.25e1"), -2.5f);
    EXPECT_EQ(DoubleToString(0.5), u"0.5");
    EXPECT_EQ(FloatToString(2.25f, 2), u"2.25");
    EXPECT_EQ(DoubleToStringNarrow(1.5e-7, 8), "0.00000015");
    char16_t buffer[32];
    FormatWide(buffer, 32, u"%.1f", 1.5);
    EXPECT_EQ(std::u16string(buffer), u"1.5");
  };
  // The locale object takes ownership of the facet, so it is not deleted here. The call returns
  // the previous global locale for the restore below.
  const std::locale saved =
      std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  check();
  // Copied into a string because later setlocale calls may overwrite the text behind the returned
  // pointer.
  const std::string savedC = std::setlocale(LC_ALL, nullptr);
  const bool haveCLocale = setCommaCLocale();
  if (haveCLocale) check();
  std::setlocale(LC_ALL, savedC.c_str());
  std::locale::global(saved);
  // Skipping leaves the test function at once, so it has to come after both locales are restored.
  if (!haveCLocale)
    GTEST_SKIP() << "no comma-decimal C locale installed; checked the C++ locale only";
}

}  // namespace
}  // namespace quillon
