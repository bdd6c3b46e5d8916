// The uncertainty of one row (100,000 draws through the solver, then four pairs of
// percentiles) against its floor, the same number of bare solver calls; and Refine
// against the Calculate it is started from.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "bench/model_over_floor.hpp"
#include "engine/impedance_solver.hpp"
#include "metrology/draw_kernel.hpp"
#include "metrology/random.hpp"
#include "metrology/rank_finder.hpp"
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

// One row's intervals against a floor of the same computation written straight out: the
// same 100,000 draws from the same generator's four lanes, solved by the same block
// kernel, and the same passes keeping each cell's tails beyond cuts known beforehand
// (just inside the intervals, so the tails are as small as they can be), then the order
// statistics from them; Rs/Rp outside mode Cp is R. What the row computation does beyond
// that (finding its cuts from the first draws, larger tails, the verdicts) is its price
// over the floor.
class RowFloor {
 public:
  explicit RowFloor(const metrology::UncertainRow& row) : row_(row) {
    metrology::UncertaintyBuffers buffers;
    const metrology::RowUncertainty known = metrology::ComputeRowUncertainty(row, metrology::kDefaultMeter, buffers);
    for (std::size_t k = 0; k < metrology::kCellCount; ++k) {
      metrology::Interval i = known.*metrology::kIntervalCells[k].interval;
      if (k == static_cast<std::size_t>(metrology::Cell::AngZ)) {
        // The kernel leaves the angle as its cosine: the cuts are the cosine's.
        const auto cosineOf = [&](double degrees) { return std::cos(std::fabs(degrees) * row.parameters.pi / 180); };
        const double a = cosineOf(i.lo), b = cosineOf(i.hi);
        i = {std::min(a, b), std::max(a, b)};
      }
      cutLo_[k] = i.lo + 1e-3 * i.width();
      cutHi_[k] = i.hi - 1e-3 * i.width();
      beyond_[k].resize(8000);
    }
    constants_ = {row.readings.freq, row.parameters, row.mode, false};
    const std::array<double, 3> readings{row.readings.vrv, row.readings.vrm, row.readings.vz};
    const std::array<double, 3> detector{row.parameters.kv2, row.parameters.kv3, row.parameters.kv1};
    for (std::size_t r = 0; r < 3; ++r) {
      const auto [lo, width] = Band(readings[r]);
      constants_.nearLog[r] = metrology::kernel::NearLogOf(lo, width, detector[r], row.parameters);
    }
  }

  // A reading's band of draws: its lower end and width.
  static std::pair<double, double> Band(double v) {
    const double e = metrology::AccuracyBound(metrology::kDefaultMeter, v);
    const double lo = std::max(0.0, v - e);
    return {lo, std::max(0.0, v + e - lo)};
  }

  // Whether the floor passes cell k's draws: Rs/Rp outside mode Cp is R.
  bool Own(std::size_t k) const {
    return k != static_cast<std::size_t>(metrology::Cell::Rsp) || row_.mode == engine::RowMode::Cp;
  }

  // The upper end of the X interval.
  double run() {
    const auto [vrvLo, vrvW] = Band(row_.readings.vrv);
    const auto [vrmLo, vrmW] = Band(row_.readings.vrm);
    const auto [vzLo, vzW] = Band(row_.readings.vz);
    namespace kernel = metrology::kernel;
    constexpr std::size_t kPerLane = metrology::kUncertaintySamples / 4;
    metrology::LaneStreams streams = metrology::LaneStreams::At(metrology::kUncertaintySeed, 3 * kPerLane);
    const kernel::Bands bands{{vrvLo, vrmLo, vzLo}, {vrvW, vrmW, vzW}};
    const kernel::FillBlockFunction fill = kernel::FastestFillBlock();
    const kernel::SolveBlockFunction solve = kernel::FastestSolveBlock();
    const kernel::TailPassFunction tailPass = kernel::FastestTailPass();
    const kernel::BeyondPassFunction beyondPass = kernel::FastestBeyondPass();
    std::array<std::size_t, metrology::kCellCount> count{}, nBeyond{}, nLow{}, nHigh{};
    for (std::size_t done = 0; done < kPerLane;) {
      const std::size_t perLane = std::min(kernel::kBlock / 4, kPerLane - done);
      fill(streams, perLane, bands, block_);
      solve(constants_, block_);
      done += perLane;
      for (std::size_t k = 0; k < metrology::kCellCount; ++k) {
        if (!Own(k)) continue;
        if (beyond_[k].size() < nBeyond[k] + kernel::kTailRoom) beyond_[k].resize(2 * (nBeyond[k] + kernel::kTailRoom));
        count[k] += beyondPass(block_.cells[k].data(), nullptr, 4 * perLane, k >= 4, cutLo_[k], cutHi_[k],
                               beyond_[k].data(), nBeyond[k]);
      }
    }
    for (std::size_t k = 0; k < metrology::kCellCount; ++k) {
      if (!Own(k)) continue;
      low_[k].resize(nBeyond[k] + kernel::kTailRoom);
      high_[k].resize(nBeyond[k] + kernel::kTailRoom);
      tailPass(beyond_[k].data(), nullptr, nBeyond[k], false, cutLo_[k], cutHi_[k], low_[k].data(), nLow[k],
               high_[k].data(), nHigh[k]);
      low_[k].resize(nLow[k]);
      high_[k].resize(nHigh[k]);
    }
    double result = 0;
    metrology::RankFinder ranks(rooms_);
    for (std::size_t k = 0; k < metrology::kCellCount; ++k) {
      if (!Own(k)) continue;
      const auto end = [&](double share, const std::vector<double>& tail, std::size_t before) {
        const double h = share * static_cast<double>(count[k] - 1);
        const auto [a, b] = ranks.at(tail.data(), tail.size(), static_cast<std::size_t>(std::floor(h)) - before);
        return a + (h - std::floor(h)) * (b - a);
      };
      benchmark::DoNotOptimize(end(0.025, low_[k], 0));
      const double hi = end(0.975, high_[k], count[k] - high_[k].size());
      if (k == static_cast<std::size_t>(metrology::Cell::X)) result = hi;
    }
    return result;
  }

 private:
  metrology::UncertainRow row_;
  metrology::kernel::RowConstants constants_;
  metrology::kernel::Block block_;
  std::array<double, metrology::kCellCount> cutLo_{}, cutHi_{};
  std::array<std::vector<double>, metrology::kCellCount> beyond_, low_, high_;
  std::array<std::vector<double>, 3> rooms_;
};

// The row computation as the programs call it, buffers kept from row to row.
class RowModel {
 public:
  explicit RowModel(const metrology::UncertainRow& row) : row_(row) {}
  double run() { return metrology::ComputeRowUncertainty(row_, metrology::kDefaultMeter, buffers_).x.hi; }

 private:
  metrology::UncertainRow row_;
  metrology::UncertaintyBuffers buffers_;
};

void BM_RowUncertaintyOverFloor(benchmark::State& state) {
  // A reactive load in mode Ls: every draw has a result, so the floor's counts are the row's.
  const metrology::UncertainRow row{{3.6, 0.3, 0.5, 0.5}, kParameters, engine::RowMode::Ls};
  state.SetLabel(metrology::kernel::FastestSolveBlockName());
  RunModelOverFloor<RowModel, RowFloor>(state, row);
}
BENCHMARK(BM_RowUncertaintyOverFloor)->Unit(benchmark::kMillisecond);

// The scalar definition the kernels are held to, in the same buffers: the price of
// solving the draws one by one.
void BM_RowUncertaintyScalarSolver(benchmark::State& state) {
  const metrology::UncertainRow row{{3.6, 0.3, 0.5, 0.5}, kParameters, engine::RowMode::Ls};
  metrology::UncertaintyBuffers buffers;
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(
        metrology::ComputeRowUncertainty(row, metrology::kDefaultMeter, buffers, metrology::kUncertaintySamples,
                                         metrology::kUncertaintySeed, metrology::DrawSolver::Scalar)
            .x.hi);
  }
}
BENCHMARK(BM_RowUncertaintyScalarSolver)->Unit(benchmark::kMillisecond);

}  // namespace
