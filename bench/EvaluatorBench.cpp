// The wave shaper's job for the expression evaluator: a curve of 513 points, the formula read from
// the start for each, as on the audio thread whenever the formula changes. "allocs" must stay 0,
// on the error path too.
#include <benchmark/benchmark.h>

#include "bench/support/AllocationCounter.h"
#include "engine/text/Evaluator.h"

namespace quillon {
namespace {

constexpr int kCurvePoints = 513;

void RunCurve(benchmark::State& state, const char* formula) {
  Evaluator evaluator;
  const long before = bench::allocationCount();
  for (auto _ : state) {
    for (int i = 0; i < kCurvePoints; ++i) {
      evaluator.SetVariable("x", -5.0 + 10.0 * i / (kCurvePoints - 1));
      double result = 0.0;
      std::int32_t assigned = 0;
      benchmark::DoNotOptimize(evaluator.Evaluate(formula, result, assigned));
      benchmark::DoNotOptimize(result);
    }
  }
  bench::reportAllocations(state, before);
  state.SetItemsProcessed(state.iterations() * kCurvePoints);
}

void BM_EvaluatorDefaultCurve(benchmark::State& state) { RunCurve(state, "5 * sin(x/PI)"); }
void BM_EvaluatorLongCurve(benchmark::State& state) {
  RunCurve(state, "y = max(-5, min(5, 3*tanh(x/2) + 0.5*x^3/25 - sgn(x)*sqrt(abs(x)) % 2))");
}
void BM_EvaluatorFailingCurve(benchmark::State& state) { RunCurve(state, "5 * sin(x/PJ)"); }
BENCHMARK(BM_EvaluatorDefaultCurve);
BENCHMARK(BM_EvaluatorLongCurve);
BENCHMARK(BM_EvaluatorFailingCurve);

}  // namespace
}  // namespace quillon
