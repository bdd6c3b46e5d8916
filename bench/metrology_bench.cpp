// The uncertainty of one row (100,000 draws through the solver, then four pairs of
// percentiles) against its floor, the same number of bare solver calls; and Refine
// against the Calculate it is started from.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/impedance_solver.hpp"
#include "metrology/refine.hpp"
#include "metrology/row_uncertainty.hpp"

namespace {

using namespace tav;

const engine::SolverParameters kParameters{51.4, 95000, 1, 1, 1, 2.2e-8, 4 * std::atan(1.0)};

void BM_SolverCallsOfOneRowUncertainty(benchmark::State& state) {
  engine::RowReadings in{3.6, 0.3, 0.5, 0.5};
  for ([[maybe_unused]] auto _ : state) {
    for (std::size_t i = 0; i < metrology::kUncertaintySamples; ++i) {
      benchmark::DoNotOptimize(in);
      benchmark::DoNotOptimize(engine::SolveImpedance(in, kParameters).x);
    }
  }
}
BENCHMARK(BM_SolverCallsOfOneRowUncertainty)->Unit(benchmark::kMillisecond);

void BM_RowUncertainty(benchmark::State& state) {
  const metrology::UncertainRow row{{3.6, 0.3, 0.5, 0.5}, kParameters, engine::RowMode::Cs};
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(metrology::ComputeRowUncertainty(row, metrology::kDefaultMeter).x.hi);
  }
}
BENCHMARK(BM_RowUncertainty)->Unit(benchmark::kMillisecond);

// The bench's four references (as in the calibration benchmark) from a walk-like start.
metrology::ReferenceBridge BenchBridge() {
  metrology::ReferenceBridge b;
  b.rline = 51.4;
  b.isat = 2.2e-8;
  b.cosWeight = 100000;
  b.rows = {{{3.6, 0.772, 2.2433, 0.4577},
             {4.2, 0.3945, 1.8534, 0.8369},
             {5.6, 0.3619, 0.8712, 1.8186},
             {6.34, 0.7442, 0.4854, 2.2144}}};
  return b;
}

void BM_ReferenceTotalError(benchmark::State& state) {
  const metrology::ReferenceBridge b = BenchBridge();
  metrology::CalibrationConstants c{16500, 0.9, 0.9, 0.9};
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(c);
    benchmark::DoNotOptimize(metrology::ReferenceTotalError(b, c));
  }
}
BENCHMARK(BM_ReferenceTotalError);

void BM_RefineCalibration(benchmark::State& state) {
  const metrology::ReferenceBridge b = BenchBridge();
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(metrology::RefineCalibration(b, {16500, 0.9, 0.9, 0.9}).totalError);
  }
}
BENCHMARK(BM_RefineCalibration)->Unit(benchmark::kMicrosecond);

}  // namespace
