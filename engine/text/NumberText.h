#pragma once
// Numbers to text and back in the forms parameters and pins show. Independent of the process
// locale: the decimal point is always '.'. Parsing never fails: text without a number gives 0.
// Reentrant, any thread. StringToInt and StringToLong allocate nothing; the others allocate.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

// Leading white space, optional sign, decimal digits with an optional '.' and exponent; parsing
// stops at the first character that does not fit. Only decimal notation is read (no "inf", "nan"
// or hexadecimal). Magnitudes too large for the type give its largest finite value with the sign,
// too small ones give 0.
double StringToDouble(std::u16string_view text);
float StringToFloat(std::u16string_view text);

// As strtol in the "C" locale: leading white space, optional sign, an optional "0x" prefix for
// base 16 (base 0 also detects octal "0..." and "0x..."), stop at the first character that does
// not fit. Results beyond int32 saturate; a base outside 0 and 2..36 gives 0.
std::int32_t StringToInt(std::u16string_view text, std::int32_t base);
// The same for narrow text; a null pointer gives 0.
std::int32_t StringToLong(const char* text, std::int32_t base);

// General notation, 6 significant digits ("0.1", "1e+06", "123457").
std::u16string DoubleToString(double value);
// decimals < 0: general notation with 3 significant digits; else fixed notation with that many
// digits after the point (at most kMaxFixedDecimals). A negative value that prints as zero loses
// its sign ("-0.00" -> "0.00").
std::u16string FloatToString(float value, std::int32_t decimals);
std::u16string IntToString(std::int32_t value);
// General notation with `digits` significant digits (6 when negative, at most kMaxFixedDecimals);
// a result in exponent notation is written again in fixed notation with `digits` decimals.
std::string DoubleToStringNarrow(double value, std::int32_t digits);

inline constexpr std::int32_t kMaxFixedDecimals = 64;

}  // namespace quillon
