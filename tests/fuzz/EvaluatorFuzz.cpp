// Any bytes as a formula or a curve text (from a project file or the panel): the evaluator must
// answer one of its codes, with a zero result on failure and an error place inside the text; the
// wave shapers' curve tables built from the same bytes, read as UTF-16, hold finite values only.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/text/Evaluator.h"
#include "engine/shapes/WaveShapeCurve.h"

namespace {

void CheckFormula(std::string_view text) {
  quillon::Evaluator evaluator;
  evaluator.SetVariable("x", 0.25);
  // Twice, so that variables assigned by the first run are read by the second.
  for (int run = 0; run < 2; ++run) {
    double result = 1.0;
    std::int32_t assigned = -1;
    const std::int32_t code = evaluator.Evaluate(text, result, assigned);
    if (code < 0 || code > quillon::Evaluator::kEmptyExpression) std::abort();
    if (code == 0 && assigned != 0 && assigned != 1) std::abort();
    if (code != 0) {
      const auto& error = evaluator.LastError();
      if (result != 0.0 || assigned != -1 || error.code != code) std::abort();
      if (error.position < -1 ||
          error.position > static_cast<std::int32_t>(quillon::Evaluator::kMaxTextLength))
        std::abort();
    }
  }
}

void CheckCurves(std::u16string_view text) {
  float table[quillon::kWaveShapeEntries] = {};
  quillon::FillPointCurve(table, text);
  for (int i = 0; i <= 512; ++i)
    if (!std::isfinite(table[i])) std::abort();
  quillon::Evaluator evaluator;
  quillon::FillFormulaCurve(table, text, evaluator);
  for (int i = 0; i <= 512; ++i)
    if (!std::isfinite(table[i])) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckFormula({reinterpret_cast<const char*>(data), size});
  // The same bytes as wide text, two to a character; and each byte as one character, so that
  // seeds written as plain text reach the curve reader as they read.
  std::u16string wide(size / 2, u'\0');
  for (std::size_t i = 0; i < wide.size(); ++i)
    wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  CheckCurves(wide);
  CheckCurves(std::u16string(data, data + size));
  return 0;
}
