/*
 * Checks a printf-like formatter that writes UTF-16 into a buffer of fixed size. The table goes
 * through a helper that passes arguments as a list, and the second test calls the variadic form to
 * check cutting, termination and the returned length.
 */
#include "engine/text/FormatWide.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace quillon {
namespace {

// Returning the buffer builds the string up to the first zero, so the helper relies on the
// formatter terminating its output.
std::u16string format(std::u16string_view pattern, const std::vector<FormatArg>& args) {
  char16_t buffer[128];
  FormatWideArgs(buffer, 128, pattern, args);
  return buffer;
}

TEST(FormatWide, FormatsThePrintfSubset) {
  struct Case {
    std::u16string pattern;
    std::vector<FormatArg> args;
    std::u16string out;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Width counts UTF-16 units, not bytes: the two UTF-8 bytes of the narrow argument become one
  // character, so "%5s" adds four blanks. Infinity is padded with blanks even under the 0 flag.
  const std::vector<Case> cases = {
      {u"%d", {42}, u"42"},
      {u"CC%3d", {3}, u"CC  3"},
      {u"%-4d|", {7}, u"7   |"},
      {u"%05d", {-42}, u"-0042"},
      {u"%+d % d", {5, 5}, u"+5  5"},
      {u"%.3d", {7}, u"007"},
      {u"%x %#X %o", {255, 255, 8}, u"ff 0XFF 10"},
      {u"%u", {-1}, u"4294967295"},
      {u"%lld %I64d", {9000000000LL, -9000000000LL}, u"9000000000 -9000000000"},
      {u"%c%c", {u'Z', 65}, u"ZA"},
      {u"%s|%.2s|%5s", {u"abc", u"abc", "\xC3\xA9"}, u"abc|ab|    \u00e9"},
      {u"%f %.2f", {1.5, 2.5}, u"1.500000 2.50"},
      {u"%e", {12345.678}, u"1.234568e+04"},
      {u"%g %G", {0.0001, 1e-10}, u"0.0001 1E-10"},
      {u"%08.3f", {-3.14159}, u"-003.142"},
      {u"%F %05f", {inf, inf}, u"INF   inf"},
      {u"100%%", {}, u"100%"},
      {u"[%d]", {}, u"[]"},               // missing argument
      {u"[%d][%s]", {u"x", 5}, u"[][]"},  // argument of another kind
      {u"%q %", {}, u"%q %"},             // unknown or unfinished conversions stay
  };
  for (const auto& c : cases)
    EXPECT_EQ(format(c.pattern, c.args), c.out) << std::string(c.pattern.begin(), c.pattern.end());
}

TEST(FormatWide, CutsToTheBufferAndTerminates) {
  char16_t buffer[8] = {u'X', u'X', u'X', u'X', u'X', u'X', u'X', u'X'};
  // The size includes the terminator, so 4 leaves room for "123", and the return value counts what
  // was written, not the five digits wanted.
  EXPECT_EQ(FormatWide(buffer, 4, u"%d", 12345), 3);
  EXPECT_EQ(std::u16string(buffer), u"123");
  EXPECT_EQ(FormatWide(buffer, 0, u"%d", 9), 0);
  // With size 0 not even a terminator is written, so the text of the call before remains.
  EXPECT_EQ(buffer[0], u'1');
  EXPECT_EQ(FormatWide(nullptr, 8, u"x"), 0);
  EXPECT_EQ(FormatWide(buffer, 8, u"%999999999d", 1), 7);  // a huge width is bounded
}

}  // namespace
}  // namespace quillon
