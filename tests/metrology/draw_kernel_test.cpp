// The vector kernels against the scalar solver they are held to: lane by lane on a block
// of varied readings, and as the intervals and verdicts of whole rows.
#include "metrology/draw_kernel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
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

// Every vector kernel this processor runs gives the scalar solver's cells on every lane
// of the block; `kind(i)` names lane i's readings.
template <class Kind>
void ExpectKernelsAlike(const kernel::RowConstants& row, const kernel::Block& in, Kind kind) {
  std::vector<std::pair<const char*, kernel::SolveBlockFunction>> kernels = {{"sse2", kernel::SolveBlockSse2}};
  if (kernel::HasAvx2Kernels()) kernels.emplace_back("avx2", kernel::SolveBlockAvx2);
  kernel::Block scalar = in;
  kernel::SolveBlockScalar(row, scalar);
  for (const auto& [name, solve] : kernels) {
    kernel::Block vector = in;
    solve(row, vector);
    for (std::size_t i = 0; i < kernel::kBlock; ++i) {
      for (std::size_t k = 0; k < kCellCount; ++k) {
        ExpectAlike(vector.cells[k][i], scalar.cells[k][i],
                    std::string(name) + " " + std::string(engine::Caption(row.mode)) + " " + kind(i) + " lane " +
                        std::to_string(i) + " " + std::string(kIntervalCells[k].key));
      }
    }
  }
}

TEST(DrawKernel, EveryLaneIsTheScalarSolversInEveryMode) {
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
      ExpectKernelsAlike(row, in, [](std::size_t i) { return kReadings[i % std::size(kReadings)].kind; });
    }
  }
  EXPECT_NE(std::string(kernel::FastestSolveBlockName()), "");
}

// The logarithm's near form, with the short series and the long one: every lane of draws
// across whole bands agrees with the scalar solver. It is refused where it would not hold.
TEST(DrawKernel, NearLogarithmsGiveTheScalarSolversLanes) {
  struct Case {
    Readings readings;
    double halfWidth;  // of each band, relative to its reading
    bool longSeries;
  };
  const Case cases[] = {
      {{"fits", 0.3, 0.5, 0.5}, 0.005, false},        {{"fits", 0.05, 0.08, 0.06}, 0.025, true},
      {{"clamped", 0.9, 0.3, 0.4}, 0.005, false},     {{"folded", 0.2, 0.2, 0.9}, 0.02, true},
      {{"nearZero", 0.004, 0.02, 0.017}, 0.02, true},
  };
  for (const Case& c : cases) {
    const std::array<double, 3> readings{c.readings.vrv, c.readings.vrm, c.readings.vz};
    const std::array<double, 3> detector{kParameters.kv2, kParameters.kv3, kParameters.kv1};
    kernel::RowConstants row{3.6, kParameters, RowMode::Ls, false};
    kernel::Block in;
    std::array<std::array<double, kernel::kBlock>*, 3> lanes{&in.vrv, &in.vrm, &in.vz};
    for (std::size_t r = 0; r < 3; ++r) {
      const double lo = readings[r] * (1 - c.halfWidth), width = 2 * c.halfWidth * readings[r];
      row.nearLog[r] = kernel::NearLogOf(lo, width, detector[r], kParameters);
      ASSERT_TRUE(row.nearLog[r].use) << c.readings.kind << " reading " << r;
      EXPECT_EQ(row.nearLog[r].reach > kernel::kNearLogShortReach, c.longSeries) << c.readings.kind;
      for (std::size_t i = 0; i < kernel::kBlock; ++i) {
        (*lanes[r])[i] = lo + width * static_cast<double>((i * (r + 3)) % kernel::kBlock) / (kernel::kBlock - 1);
      }
    }
    for (const RowMode mode : {RowMode::Ls, RowMode::Cs, RowMode::Cp}) {
      row.mode = mode;
      ExpectKernelsAlike(row, in, [&](std::size_t) { return c.readings.kind; });
    }
  }
  // Draws cut at 0, bands too wide for the series, and constants without a positive
  // finite quotient keep the logarithm.
  EXPECT_FALSE(kernel::NearLogOf(0, 0.001, 1, kParameters).use);
  EXPECT_FALSE(kernel::NearLogOf(0.2, 0.1, 1, kParameters).use);
  EXPECT_FALSE(kernel::NearLogOf(0.299, 0.002, -1, kParameters).use);
  EXPECT_FALSE(kernel::NearLogOf(0.299, 0.002, 1, {51.4, 0, 1, 1, 1, 2.2e-8, 4 * std::atan(1.0)}).use);
  EXPECT_TRUE(kernel::NearLogOf(0.299, 0.002, 1, kParameters).use);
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

// Each tail pass, and each pass into one place, keeps exactly the values that count beyond
// each cut, in their order, and counts those that count: lanes left out (or none flagged),
// values not finite where they must be, values on a cut, and lane counts that are no
// multiple of the vector width.
TEST(DrawKernel, TailPassesKeepExactlyTheValuesBeyondTheCuts) {
  struct Passes {
    const char* name;
    kernel::TailPassFunction tails;
    kernel::BeyondPassFunction beyond;
  };
  std::vector<Passes> passes = {{"sse2", kernel::TailPassSse2, kernel::BeyondPassSse2}};
  if (kernel::HasAvx2Kernels()) passes.push_back({"avx2", kernel::TailPassAvx2, kernel::BeyondPassAvx2});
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
  const std::vector<std::uint64_t> allKept(kernel::kBlock, 1);
  for (const std::size_t lanes : {kernel::kBlock, std::size_t{0}, std::size_t{3}, std::size_t{101}}) {
    for (const bool finite : {false, true}) {
      // Every lane kept is the same as no flags at all.
      for (const std::uint64_t* flags :
           std::initializer_list<const std::uint64_t*>{kept.data(), allKept.data(), nullptr}) {
        std::vector<double> low, high, beyond;
        std::size_t counted = 0;
        for (std::size_t i = 0; i < lanes; ++i) {
          const double x = values[i];
          if ((flags != nullptr && flags[i] == 0) || (finite && !std::isfinite(x))) continue;
          ++counted;
          if (x <= -0.5) low.push_back(x);
          if (x >= 0.8) high.push_back(x);
          if (x <= -0.5 || x >= 0.8) beyond.push_back(x);
        }
        for (const Passes& pass : passes) {
          SCOPED_TRACE(std::string(pass.name) + " lanes " + std::to_string(lanes) + (finite ? " finite" : "") +
                       (flags == nullptr ? " no flags" : ""));
          std::vector<double> lowOut(3 + kernel::kTailRoom, 42.0), highOut(5 + kernel::kTailRoom, 42.0);
          std::size_t nLow = 3, nHigh = 5;
          EXPECT_EQ(
              pass.tails(values.data(), flags, lanes, finite, -0.5, 0.8, lowOut.data(), nLow, highOut.data(), nHigh),
              counted);
          ASSERT_EQ(nLow, 3 + low.size());
          ASSERT_EQ(nHigh, 5 + high.size());
          EXPECT_EQ(std::vector<double>(lowOut.begin(), lowOut.begin() + 3), std::vector<double>(3, 42.0));
          EXPECT_EQ(std::vector<double>(lowOut.begin() + 3, lowOut.begin() + static_cast<std::ptrdiff_t>(nLow)), low);
          EXPECT_EQ(std::vector<double>(highOut.begin() + 5, highOut.begin() + static_cast<std::ptrdiff_t>(nHigh)),
                    high);
          std::vector<double> out(2 + kernel::kTailRoom, 42.0);
          std::size_t n = 2;
          EXPECT_EQ(pass.beyond(values.data(), flags, lanes, finite, -0.5, 0.8, out.data(), n), counted);
          ASSERT_EQ(n, 2 + beyond.size());
          EXPECT_EQ(std::vector<double>(out.begin(), out.begin() + 2), std::vector<double>(2, 42.0));
          EXPECT_EQ(std::vector<double>(out.begin() + 2, out.begin() + static_cast<std::ptrdiff_t>(n)), beyond);
        }
      }
    }
  }
}

// Four lanes on one stream give the stream's own draws: lane j's t-th draw is the draw
// j n + t of the stream, its three readings from three numbers in turn, whatever the
// number of draws a fill asks for.
TEST(DrawKernel, LaneFillsDrawTheStreamsOwnDraws) {
  std::vector<std::pair<const char*, kernel::FillBlockFunction>> fills = {{"sse2", kernel::FillBlockSse2}};
  if (kernel::HasAvx2Kernels()) fills.emplace_back("avx2", kernel::FillBlockAvx2);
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
// numbers of draws that fill no whole block nor all four lanes alike, every cell in every
// mode of a fitting row and of rows whose draws (nearly) all fit no triangle: one angle
// for those.
TEST(DrawKernel, RowIntervalsAreThoseOfTheStreamInTurn) {
  UncertaintyBuffers buffers;
  // Nearly all draws of the third fit no triangle: one angle, and a few others.
  for (const Readings& r : {Readings{"fits", 0.3, 0.5, 0.5}, Readings{"clamped", 0.9, 0.3, 0.4},
                            Readings{"mostly clamped", 0.5045, 0.5, 0.5}})
    for (const RowMode mode : {RowMode::Ls, RowMode::Cs, RowMode::Cp}) {
      const UncertainRow row{{7.1, r.vrv, r.vrm, r.vz}, kParameters, mode};
      const auto band = [](double v) {
        const double e = AccuracyBound(kDefaultMeter, v);
        const double lo = std::max(0.0, v - e);
        return std::pair{lo, std::max(0.0, v + e - lo)};
      };
      const auto [vrvLo, vrvW] = band(row.readings.vrv);
      const auto [vrmLo, vrmW] = band(row.readings.vrm);
      const auto [vzLo, vzW] = band(row.readings.vz);
      for (const std::size_t samples : {std::size_t{3}, std::size_t{1003}, std::size_t{40002}, kUncertaintySamples}) {
        SCOPED_TRACE(std::string(r.kind) + " " + std::string(engine::Caption(mode)) + " " + std::to_string(samples));
        std::array<std::vector<double>, kCellCount> cells;
        const bool nanofarads = mode == RowMode::Cs && engine::SolveImpedance(row.readings, row.parameters).cs > 1000;
        Xoshiro256 rng(kUncertaintySeed);
        for (std::size_t i = 0; i < samples; ++i) {
          const double vrv = vrvLo + vrvW * rng.uniform();
          const double vrm = vrmLo + vrmW * rng.uniform();
          const double vz = vzLo + vzW * rng.uniform();
          const engine::ImpedanceResult s = engine::SolveImpedance({row.readings.freq, vrv, vrm, vz}, row.parameters);
          const double sign = mode == RowMode::Ls ? 1 : -1;
          const std::array<double, kCellCount> c{s.zmag,
                                                 sign * s.angZ,
                                                 s.r,
                                                 sign * s.x,
                                                 mode == RowMode::Cp ? s.rp : s.r,
                                                 mode == RowMode::Ls   ? s.ls
                                                 : mode == RowMode::Cp ? s.cp
                                                 : nanofarads          ? s.cs / 1000
                                                                       : s.cs,
                                                 mode == RowMode::Ls ? s.q : s.d,
                                                 s.swr,
                                                 s.rho};
          if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2]) || !std::isfinite(c[3])) continue;
          for (std::size_t k = 0; k < kCellCount; ++k) {
            if (k < 4 || std::isfinite(c[k])) cells[k].push_back(c[k]);
          }
        }
        const RowUncertainty u =
            ComputeRowUncertainty(row, kDefaultMeter, buffers, samples, kUncertaintySeed, DrawSolver::Scalar);
        for (std::size_t k = 0; k < kCellCount; ++k) {
          const Interval want = CentralInterval(cells[k]);
          const Interval& got = u.*kIntervalCells[k].interval;
          EXPECT_EQ(got.lo, want.lo) << kIntervalCells[k].key;
          EXPECT_EQ(got.hi, want.hi) << kIntervalCells[k].key;
        }
      }
    }
}

}  // namespace
}  // namespace tav::metrology
