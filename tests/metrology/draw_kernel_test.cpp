// The vector kernels against the scalar solver they are held to: lane by lane on a block
// of varied readings, and as the intervals and verdicts of whole rows.
#include "metrology/draw_kernel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "metrology/meter_model.hpp"
#include "metrology/random.hpp"
#include "metrology/row_uncertainty.hpp"

namespace tav::metrology {
namespace {

using engine::RowMode;

const engine::SolverParameters kParameters{51.4, 95000, 1, 1, 1, 2.2e-8, 4 * std::atan(1.0)};

struct Readings {
  const char* kind;
  double vrv, vrm, vz;
};

// Fitting triangles, folded ones, impossible ones (clamped), near-zero readings, a
// reading of 0 and one whose correction has no value.
const Readings kReadings[] = {
    {"fits", 0.3, 0.5, 0.5},          {"fits", 0.3129, 0.1892, 1.032},
    {"fits", 0.61, 0.9, 0.3},         {"folded", 0.2, 0.2, 0.9},
    {"folded", 0.01, 0.5, 0.45},      {"clamped", 0.9, 0.3, 0.4},
    {"clamped", 1.5, 0.1, 0.1},       {"nearZero", 0.0004, 0.002, 0.0017},
    {"nearZero", 1e-7, 1e-7, 0.0003}, {"zero", 0, 0.5, 0.5},
    {"zeroVrm", 0.3, 0, 0.5},         {"negative", -0.3, 0.5, -0.2},
};

// The two agree to a few ulp, or are alike where not finite.
void ExpectAlike(double vector, double scalar, const std::string& what) {
  if (!std::isfinite(scalar)) {
    EXPECT_EQ(std::isnan(vector), std::isnan(scalar)) << what << ": " << vector << " vs " << scalar;
    if (!std::isnan(scalar)) {
      EXPECT_EQ(vector, scalar) << what;
    }
    return;
  }
  EXPECT_NEAR(vector, scalar, 1e-12 * std::fabs(scalar) + 1e-300) << what;
}

TEST(DrawKernel, EveryLaneIsTheScalarSolversInEveryMode) {
  std::vector<std::pair<const char*, kernel::SolveBlockFunction>> kernels = {{"sse2", kernel::SolveBlockSse2}};
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) kernels.emplace_back("avx2", kernel::SolveBlockAvx2);
#endif
  for (const RowMode mode : {RowMode::Ls, RowMode::Cs, RowMode::Cp}) {
    for (const bool nanofarads : {false, true}) {
      const kernel::RowConstants row{3.6, kParameters, mode, nanofarads};
      kernel::Block in;
      for (std::size_t i = 0; i < kernel::kBlock; ++i) {
        const Readings& r = kReadings[i % std::size(kReadings)];
        const double scale = 1 + 0.01 * static_cast<double>(i / std::size(kReadings));
        in.vrv[i] = r.vrv * scale;
        in.vrm[i] = r.vrm * scale;
        in.vz[i] = r.vz;
      }
      kernel::Block scalar = in;
      kernel::SolveBlockScalar(row, scalar);
      for (const auto& [name, solve] : kernels) {
        kernel::Block vector = in;
        solve(row, vector);
        for (std::size_t i = 0; i < kernel::kBlock; ++i) {
          for (std::size_t k = 0; k < kCellCount; ++k) {
            ExpectAlike(vector.cells[k][i], scalar.cells[k][i],
                        std::string(name) + " " + std::string(engine::Caption(mode)) + " " +
                            kReadings[i % std::size(kReadings)].kind + " lane " + std::to_string(i) + " " +
                            std::string(kIntervalCells[k].key));
          }
        }
      }
    }
  }
  EXPECT_NE(std::string(kernel::FastestSolveBlockName()), "");
}

// Whole rows: each interval end within 1e-9 of its width of the scalar computation (equal
// where the width is 0), and the same verdicts, on meters fine and coarse.
TEST(DrawKernel, RowsHaveTheScalarIntervalsAndVerdicts) {
  UncertaintyBuffers buffers;
  for (const MeterModel& meter : {kDefaultMeter, MeterModel{3, 0.01}, MeterModel{0, 0}}) {
    for (const RowMode mode : {RowMode::Ls, RowMode::Cs, RowMode::Cp}) {
      for (const Readings& r : kReadings) {
        const UncertainRow row{
            {7.1, engine::ZeroSubstituted(r.vrv), engine::ZeroSubstituted(r.vrm), engine::ZeroSubstituted(r.vz)},
            kParameters,
            mode};
        SCOPED_TRACE(std::string(r.kind) + " " + std::string(engine::Caption(mode)) + " meter " +
                     std::to_string(meter.gainPercent));
        const RowUncertainty fast =
            ComputeRowUncertainty(row, meter, buffers, kUncertaintySamples, kUncertaintySeed, DrawSolver::Fastest);
        const RowUncertainty scalar =
            ComputeRowUncertainty(row, meter, buffers, kUncertaintySamples, kUncertaintySeed, DrawSolver::Scalar);
        for (const IntervalCell& cell : kIntervalCells) {
          const Interval& f = fast.*cell.interval;
          const Interval& s = scalar.*cell.interval;
          if (std::isnan(s.lo)) {
            EXPECT_TRUE(std::isnan(f.lo)) << cell.key;
            continue;
          }
          EXPECT_NEAR(f.lo, s.lo, 1e-9 * s.width()) << cell.key;
          EXPECT_NEAR(f.hi, s.hi, 1e-9 * s.width()) << cell.key;
        }
        EXPECT_EQ(fast.illConditioned, scalar.illConditioned);
        EXPECT_EQ(fast.undetermined, scalar.undetermined);
        EXPECT_EQ(fast.leftOut, scalar.leftOut);
        EXPECT_EQ(fast.lcInNanofarads, scalar.lcInNanofarads);
      }
    }
  }
}

// Each tail pass keeps exactly the values that count beyond each cut, in their order, and
// counts those that count: lanes left out, values not finite where they must be, values
// on a cut, and lane counts that are no multiple of the vector width.
TEST(DrawKernel, TailPassesKeepExactlyTheValuesBeyondTheCuts) {
  std::vector<std::pair<const char*, kernel::TailPassFunction>> passes = {{"sse2", kernel::TailPassSse2}};
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) passes.emplace_back("avx2", kernel::TailPassAvx2);
#endif
  std::vector<double> values(kernel::kBlock);
  std::vector<std::uint64_t> kept(kernel::kBlock);
  for (std::size_t i = 0; i < kernel::kBlock; ++i) {
    values[i] = i % 11 == 3   ? HUGE_VAL
                : i % 13 == 5 ? std::nan("")
                : i % 7 == 0  ? -1.0
                : i % 17 == 4 ? 0.8
                : i % 19 == 6 ? -0.5
                              : std::sin(0.37 * static_cast<double>(i));
    kept[i] = i % 5 == 2 ? 0 : 1;
  }
  for (const std::size_t lanes : {kernel::kBlock, std::size_t{0}, std::size_t{3}, std::size_t{101}}) {
    for (const bool finite : {false, true}) {
      std::vector<double> low, high;
      std::size_t counted = 0;
      for (std::size_t i = 0; i < lanes; ++i) {
        const double x = values[i];
        if (kept[i] == 0 || (finite && !std::isfinite(x))) continue;
        ++counted;
        if (x <= -0.5) low.push_back(x);
        if (x >= 0.8) high.push_back(x);
      }
      for (const auto& [name, pass] : passes) {
        SCOPED_TRACE(std::string(name) + " lanes " + std::to_string(lanes) + (finite ? " finite" : ""));
        std::vector<double> lowOut(3 + kernel::kTailRoom, 42.0), highOut(5 + kernel::kTailRoom, 42.0);
        std::size_t nLow = 3, nHigh = 5;
        EXPECT_EQ(
            pass(values.data(), kept.data(), lanes, finite, -0.5, 0.8, lowOut.data(), nLow, highOut.data(), nHigh),
            counted);
        ASSERT_EQ(nLow, 3 + low.size());
        ASSERT_EQ(nHigh, 5 + high.size());
        EXPECT_EQ(std::vector<double>(lowOut.begin(), lowOut.begin() + 3), std::vector<double>(3, 42.0));
        EXPECT_EQ(std::vector<double>(lowOut.begin() + 3, lowOut.begin() + static_cast<std::ptrdiff_t>(nLow)), low);
        EXPECT_EQ(std::vector<double>(highOut.begin() + 5, highOut.begin() + static_cast<std::ptrdiff_t>(nHigh)), high);
      }
    }
  }
}

// Four lanes on one stream give the stream's own draws: lane j's t-th draw is the draw
// j n + t of the stream, its three readings from three numbers in turn, whatever the
// number of draws a fill asks for.
TEST(DrawKernel, LaneFillsDrawTheStreamsOwnDraws) {
  std::vector<std::pair<const char*, kernel::FillBlockFunction>> fills = {{"sse2", kernel::FillBlockSse2}};
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) fills.emplace_back("avx2", kernel::FillBlockAvx2);
#endif
  constexpr std::size_t kPerLane = 70;
  const kernel::Bands bands{{0.1, 0.2, 0}, {0.5, 0.05, 1.5}};
  std::vector<std::array<double, 3>> stream;
  Xoshiro256 rng(kUncertaintySeed);
  for (std::size_t i = 0; i < 4 * kPerLane + 1; ++i) {
    std::array<double, 3> d;  // NOLINT: set below
    for (std::size_t r = 0; r < 3; ++r) d[r] = bands.lo[r] + bands.width[r] * rng.uniform();
    stream.push_back(d);
  }
  for (const auto& [name, fill] : fills) {
    SCOPED_TRACE(name);
    LaneStreams lanes = LaneStreams::At(kUncertaintySeed, 3 * kPerLane);
    std::size_t done = 0;
    for (const std::size_t perLane : {kernel::kBlock / 4, kPerLane - kernel::kBlock / 4}) {
      kernel::Block b{};
      fill(lanes, perLane, bands, b);
      for (std::size_t t = 0; t < perLane; ++t) {
        for (std::size_t j = 0; j < 4; ++j) {
          const std::array<double, 3>& want = stream[j * kPerLane + done + t];
          ASSERT_EQ(b.vrv[4 * t + j], want[0]) << "lane " << j << " draw " << done + t;
          ASSERT_EQ(b.vrm[4 * t + j], want[1]) << "lane " << j << " draw " << done + t;
          ASSERT_EQ(b.vz[4 * t + j], want[2]) << "lane " << j << " draw " << done + t;
        }
      }
      done += perLane;
    }
    // The last lane goes on where the stream does.
    Xoshiro256 last = lanes.lane(3);
    EXPECT_EQ(bands.lo[0] + bands.width[0] * last.uniform(), stream.back()[0]);
  }
}

// A row's intervals are the order statistics of the stream's draws taken in turn, for
// numbers of draws that fill no whole block nor all four lanes alike.
TEST(DrawKernel, RowIntervalsAreThoseOfTheStreamInTurn) {
  const UncertainRow row{{7.1, 0.3, 0.5, 0.5}, kParameters, RowMode::Ls};
  const auto band = [](double v) {
    const double e = AccuracyBound(kDefaultMeter, v);
    const double lo = std::max(0.0, v - e);
    return std::pair{lo, std::max(0.0, v + e - lo)};
  };
  const auto [vrvLo, vrvW] = band(row.readings.vrv);
  const auto [vrmLo, vrmW] = band(row.readings.vrm);
  const auto [vzLo, vzW] = band(row.readings.vz);
  UncertaintyBuffers buffers;
  for (const std::size_t samples : {std::size_t{3}, std::size_t{1003}, std::size_t{40002}}) {
    SCOPED_TRACE(samples);
    std::vector<double> z, x;
    Xoshiro256 rng(kUncertaintySeed);
    for (std::size_t i = 0; i < samples; ++i) {
      const double vrv = vrvLo + vrvW * rng.uniform();
      const double vrm = vrmLo + vrmW * rng.uniform();
      const double vz = vzLo + vzW * rng.uniform();
      const engine::ImpedanceResult s = engine::SolveImpedance({row.readings.freq, vrv, vrm, vz}, row.parameters);
      z.push_back(s.zmag);
      x.push_back(s.x);
    }
    const RowUncertainty u =
        ComputeRowUncertainty(row, kDefaultMeter, buffers, samples, kUncertaintySeed, DrawSolver::Scalar);
    const Interval wantZ = CentralInterval(z), wantX = CentralInterval(x);
    EXPECT_EQ(u.z.lo, wantZ.lo);
    EXPECT_EQ(u.z.hi, wantZ.hi);
    EXPECT_EQ(u.x.lo, wantX.lo);
    EXPECT_EQ(u.x.hi, wantX.hi);
  }
}

}  // namespace
}  // namespace tav::metrology
