#include "engine/shapes/WaveShapeCurve.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "engine/text/Evaluator.h"
#include "platform/text/TextCodec.h"

namespace quillon {
namespace {

// Longer number texts are read from their first characters.
constexpr std::size_t kNumberChars = 128;

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool MayBelongToNumber(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
         c == u'.' || c == u'+' || c == u'-';
}

// A number text beyond the double range is tiny (strtod gives 0) rather than huge when its
// exponent is negative, or, without exponent, when no digit before the point is 1 to 9.
bool Underflows(std::string_view number) {
  const std::size_t e = number.find_first_of("eE");
  if (e != number.npos) return e + 1 < number.size() && number[e + 1] == '-';
  return number.substr(0, number.find('.')).find_first_not_of('0') == number.npos;
}

// The number at `at` as strtod reads it in the C locale (not hexadecimal): 0 when none.
double ReadNumber(std::u16string_view text, std::size_t at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
  std::array<char, kNumberChars> chars{};
  std::size_t n = 0;
  for (; at < text.size() && n < chars.size() && MayBelongToNumber(text[at]); ++at)
    chars[n++] = static_cast<char>(text[at]);
  const char* first = chars.data();
  const char* const last = chars.data() + n;
  bool negative = false;
  if (first < last && (*first == '+' || *first == '-')) negative = *first++ == '-';
  if (first == last || *first == '-') return 0.0;
  double value = 0.0;
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    value = Underflows({first, end}) ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (error != std::errc()) {
    return 0.0;
  }
  return negative ? -value : value;
}

// A double as a float, beyond the float range as an infinity (a plain conversion is undefined
// there).
float ToFloat(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// Tiny values are stored as 0 (no denormals), values that are not finite as 0.
void Store(float* table, std::int32_t i, float value) {
  const bool tiny = value > -1e-20f && value < 1e-20f;
  table[i] = tiny || !std::isfinite(value) ? 0.0f : value;
}

// trunc(end), limited to 0..512 (NaN gives 0).
std::int32_t SegmentEnd(float end) {
  if (!(end > 0.0f)) return 0;
  return end >= 512.0f ? 512 : static_cast<std::int32_t>(end);
}

}  // namespace

void ParseWaveShapeCurve(WavePoint* points, std::int32_t capacity, std::u16string_view text) {
  for (std::int32_t filled = 0; filled < capacity && !text.empty(); ++filled) {
    const std::size_t open = text.find(u'(');
    const std::size_t comma = text.find(u',');
    const std::size_t close = text.find(u')');
    if (open == text.npos || comma == text.npos || close == text.npos) return;
    const double x = ReadNumber(text, open + 1);
    const double y = ReadNumber(text, comma + 1);
    points[filled] = {ToFloat((x + 5.0) * 10.0), ToFloat((5.0 - y) * 10.0)};
    text.remove_prefix(close + 1);
  }
}

void FillPointCurve(float* table, std::u16string_view text) {
  WavePoint points[kWaveShapePoints] = {};
  ParseWaveShapeCurve(points, kWaveShapePoints, text);
  std::int32_t i = 0;
  float prev = 0.0f;
  for (std::int32_t k = 0; k + 1 < kWaveShapePoints; ++k) {
    const WavePoint& from = points[k];
    const WavePoint& to = points[k + 1];
    const float end = to.x * 512.0f * 0.01f;
    const std::int32_t n = SegmentEnd(end);
    if (i < n) {  // then i - end < 0: the slope is defined
      const float slope = (to.y - from.y) * 0.01f / (static_cast<float>(i) - end);
      const float offset = (0.5f - from.y * 0.01f) - slope * prev;
      for (; i < n; ++i) Store(table, i, static_cast<float>(i) * slope + offset);
    }
    prev = end;
  }
  Store(table, 512, 2.0f * table[511] - table[510]);
}

void FillFormulaCurve(float* table, std::u16string_view text, Evaluator& evaluator) {
  // One byte past the evaluator's limit, so that a longer text is refused, not cut.
  std::array<char, Evaluator::kMaxTextLength + 1> utf8{};
  const std::size_t length = platform::Utf16ToUtf8(text, utf8.data(), utf8.size());
  const std::string_view formula(utf8.data(), std::min(length, utf8.size()));
  for (std::int32_t i = 0; i <= 512; ++i) {
    const double x = (i * (1.0 / 512.0) - 0.5) * 10.0;
    evaluator.SetVariable("x", x);
    double result = 0.0;
    std::int32_t assigned = 0;
    evaluator.Evaluate(formula, result, assigned);  // a failure leaves 0
    if (std::isnan(result)) result = 0.0;
    Store(table, i, ToFloat(result * 0.1));
  }
}

}  // namespace quillon
