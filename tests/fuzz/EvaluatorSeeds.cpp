// Writes the seed files of fuzz_evaluator (formulas and curve texts) into the folder given as the
// only argument.

#include <filesystem>
#include <fstream>

#include "tests/fuzz/FuzzSeeds.h"

namespace quillon::test {

bool WriteEvaluatorSeeds(const std::filesystem::path& folder) {
  const char* const seeds[] = {
      "5 * sin(x/PI)",
      "a = 2^-x % 3",
      "(a=2)*a + max(1, hypot(3,4))",
      "deg(rad(-7.5.1)) / (1-1)",
      "sgn(floor(x) - ceil(x)) + log10(1000) * exp(e) - sqrt(abs(-2))",
      "foo(1,2,3,4",
      "1e5 $",
      // Curve texts of "WaveShaper".
      ("(-5.0,-5.0)(-4.0,-4.0)(-3.0,-3.0)(-2.0,-2.0)(-1.0,-1.0)(0.0,0.0)(1.0,1.0)(2.0,2.0)(3.0,3.0)"
       "(4.0,4.0)(5.0,5.0)"),
      "(-5,5)(-4,4)(-3,3)(-2,2)(-1,1)",
      "( 1e400 ,-1e-400)(nan,inf)(1;2)(3,4",
  };
  int n = 0;
  for (const char* seed : seeds) std::ofstream(folder / ("seed-" + std::to_string(n++))) << seed;
  return true;
}

}  // namespace quillon::test
