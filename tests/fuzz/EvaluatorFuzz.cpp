// Any bytes as a formula (the text comes from a project file or the panel): the evaluator must
// answer one of its codes, with a zero result on failure and an error place inside the text.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "modules/control/Evaluator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillon::Evaluator evaluator;
  evaluator.SetVariable("x", 0.25);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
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
  return 0;
}
