/*
 * Converts numbers to and from text through from_chars and to_chars, so the process locale has no
 * influence. Parsing skips leading white space, reads the longest usable prefix and ignores the
 * rest; text without digits gives 0 and values out of range saturate. Formatting produces ASCII
 * first and widens it where wide text is returned.
 */
#include "engine/text/NumberText.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "engine/text/TextTransforms.h"

namespace quillon {
namespace {

// Keeps exponent * 10 + digit within 64 bits however many digits the text has, while lying far
// outside the range of a double.
constexpr std::int64_t kExponentCap = 1'000'000'000;

std::size_t skipSpace(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  return i;
}

// Copies the decimal number at the start of `text` into narrow form for from_chars and parses it.
// The caller's text is wide; everything outside ASCII ends the number anyway.
template <typename T>
T parseDecimal(std::u16string_view text) {
  std::size_t i = skipSpace(text);
  std::string number;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    // from_chars rejects a leading plus, so that sign is dropped and a minus alone is passed on.
    negative = text[i] == u'-';
    ++i;
  }
  if (negative) number.push_back('-');
  std::int64_t intDigits = 0, digitCount = 0, firstNonZero = -1;
  auto takeDigits = [&](bool integerPart) {
    for (; i < text.size() && IsCDigit(text[i]); ++i) {
      // Index of the first significant digit among all digits, leading zeros included; it is
      // needed if the number turns out to be out of range.
      if (firstNonZero < 0 && text[i] != u'0') firstNonZero = digitCount;
      number.push_back(static_cast<char>(text[i]));
      ++digitCount;
      if (integerPart) ++intDigits;
    }
  };
  takeDigits(true);
  if (i < text.size() && text[i] == u'.') {
    number.push_back('.');
    ++i;
    takeDigits(false);
  }
  if (digitCount == 0) return T{0};

  std::int64_t exponent = 0;
  if (i + 1 < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    std::size_t j = i + 1;
    const bool expNegative = text[j] == u'-';
    if (text[j] == u'+' || text[j] == u'-') ++j;
    // An "e" without digits after it is not part of the number, so "2e+" is read as 2.
    if (j < text.size() && IsCDigit(text[j])) {
      for (; j < text.size() && IsCDigit(text[j]); ++j)
        exponent = std::min(exponent * 10 + (text[j] - u'0'), kExponentCap);
      if (expNegative) exponent = -exponent;
      number += 'e' + std::to_string(exponent);
    }
  }

  T value{};
  // Parsing straight into T rounds once; a float obtained by way of double could be rounded twice.
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                      std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // The decimal exponent of the leading significant digit tells overflow from underflow.
    const std::int64_t magnitude = intDigits - firstNonZero - 1 + exponent;
    // "1e400" gives 1 - 0 - 1 + 400 = 400 and becomes the largest finite value. "0.001e-400" gives
    // 1 - 3 - 1 - 400 = -403 and becomes zero.
    value = magnitude > 0 ? std::numeric_limits<T>::max() : T{0};
    if (negative) value = -value;
  }
  return value;
}

int digitValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A' + 10);
  // Larger than the highest base, 36, so any other character ends the number.
  return 99;
}

template <typename Char>
std::int32_t parseInteger(std::basic_string_view<Char> text, std::int32_t base) {
  if (base != 0 && (base < 2 || base > 36)) return 0;
  // Reading past the end yields 0, which is no digit, sign or space, so the prefix test can look
  // two characters ahead without bounds checks.
  auto at = [&](std::size_t k) -> char32_t {
    if (k >= text.size()) return 0;
    if constexpr (sizeof(Char) == 1)
      return static_cast<unsigned char>(text[k]);
    else
      return static_cast<char32_t>(text[k]);
  };
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(at(i))) ++i;
  bool negative = false;
  if (at(i) == '+' || at(i) == '-') {
    negative = at(i) == '-';
    ++i;
  }
  // The prefix is skipped when a hex digit follows it. Otherwise, as in "0x" alone, the zero is
  // the number and parsing stops at the "x".
  if ((base == 0 || base == 16) && at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X') &&
      digitValue(at(i + 2)) < 16) {
    i += 2;
    base = 16;
  } else if (base == 0) {
    // With base 0 a leading zero selects octal, so "010" is 8.
    base = at(i) == '0' ? 8 : 10;
  }
  // The cap exceeds the 32-bit range on both sides, so long inputs still saturate below, and cap *
  // 36 + 35 fits in 64 bits.
  constexpr std::int64_t kCap = std::int64_t{1} << 32;
  std::int64_t magnitude = 0;
  for (int d; i < text.size() && (d = digitValue(at(i))) < base; ++i)
    magnitude = std::min(magnitude * base + d, kCap);
  const std::int64_t value = negative ? -magnitude : magnitude;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Room for the fixed notation of the largest double with kMaxFixedDecimals decimals.
constexpr std::size_t kFormatBuffer = 400;

std::string toChars(double value, std::chars_format format, std::int32_t precision) {
  char buffer[kFormatBuffer];
  const auto result = std::to_chars(buffer, buffer + kFormatBuffer, value, format,
                                    std::clamp(precision, 0, kMaxFixedDecimals));
  return std::string(buffer, result.ptr);
}

std::u16string widenAscii(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

}  // namespace

double StringToDouble(std::u16string_view text) { return parseDecimal<double>(text); }

float StringToFloat(std::u16string_view text) { return parseDecimal<float>(text); }

std::int32_t StringToInt(std::u16string_view text, std::int32_t base) {
  return parseInteger(text, base);
}

std::int32_t StringToLong(const char* text, std::int32_t base) {
  return text ? parseInteger(std::string_view(text), base) : 0;
}

// Six significant digits, so 1234567 becomes "1.23457e+06".
std::u16string DoubleToString(double value) {
  return widenAscii(toChars(value, std::chars_format::general, 6));
}

std::u16string FloatToString(float value, std::int32_t decimals) {
  // A negative count selects three significant digits instead of a fixed number of decimals.
  std::string text = decimals < 0 ? toChars(value, std::chars_format::general, 3)
                                  : toChars(value, std::chars_format::fixed, decimals);
  // Removes the sign of a value that rounded to zero: -0.001 with 2 decimals gives "0.00". A text
  // with a nonzero digit, such as "-0.01", keeps it.
  if (!text.empty() && text[0] == '-' && value > -1.0f &&
      text.find_first_not_of("0.", 1) == std::string::npos) {
    text.erase(0, 1);
  }
  return widenAscii(text);
}

std::u16string IntToString(std::int32_t value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return widenAscii(std::string(buffer, result.ptr));
}

std::string DoubleToStringNarrow(double value, std::int32_t digits) {
  if (digits < 0) digits = 6;
  std::string text = toChars(value, std::chars_format::general, digits);
  // Exponent notation is replaced by fixed notation, where digits counts decimals instead of
  // significant digits: 1234567 with 6 gives "1234567.000000".
  if (text.find('e') != std::string::npos) text = toChars(value, std::chars_format::fixed, digits);
  return text;
}

}  // namespace quillon
