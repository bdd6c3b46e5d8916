// The rows' intervals against a Monte Carlo of the same meter model written here from
// the bridge's formulas, with four times the draws and another generator.
#include "metrology/row_uncertainty.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/simulated_bridge.hpp"

namespace tav::metrology {
namespace {

using engine::RowMode;

constexpr double kRline = 51.4;
constexpr double kReq = 95000;
const double kPi = 4 * std::atan(1.0);

// Every numeric cell, angle and X as the solver leaves them (0 or more), the others as
// the cells of mode Ls, Cs and Cp take them.
struct Solved {
  double z, ang, r, x;
  double rho, swr, ls, q, cs, d, cp, rp;
};

constexpr double kFreq = 3.6;

// One draw through the bridge's formulas: detector correction, law of cosines, fold; the
// circuits from R and X in their textbook forms.
Solved Solve(double vrv, double vrm, double vz) {
  auto correct = [](double v) { return v + 0.026 * std::log(1 + v / (kReq * 2.2e-8)); };
  vrv = correct(vrv);
  vrm = correct(vrm);
  vz = correct(vz);
  const double z = kRline * vz / vrm;
  double c = (vrm * vrm + vz * vz - 4 * vrv * vrv) / (2 * vrm * vz);
  if (c > 1) c = 2 - c;
  if (c < -1) c = -0.9999999;
  c = std::fabs(c);
  const double theta = 1 - c * c == 0 ? 0 : std::acos(c);
  Solved s{};
  s.z = z;
  s.ang = theta * 180 / kPi;
  s.r = z * std::cos(theta);
  s.x = z * std::sin(theta);
  s.rho = std::abs((std::complex<double>(s.r, s.x) - kRline) / (std::complex<double>(s.r, s.x) + kRline));
  s.swr = s.rho == 1 ? 9999 : (1 + s.rho) / (1 - s.rho);
  const double omega = 2 * kPi * kFreq;
  s.ls = s.x / omega;
  s.q = s.x / s.r;
  s.cs = 1e6 / (omega * s.x);
  s.d = s.r / s.x;
  const double square = s.r * s.r + s.x * s.x;
  s.cp = 1e6 * s.x / (omega * square);
  s.rp = square / s.r;
  return s;
}

// Z, AngZ, R, X, Rsp, LC, DQ, SWL, RO as a row in `mode` shows them, LC of mode Cs in nF
// where `nanofarads`.
std::array<double, kCellCount> Cells(const Solved& s, RowMode mode, bool nanofarads) {
  switch (mode) {
    case RowMode::Ls:
      return {s.z, s.ang, s.r, s.x, s.r, s.ls, s.q, s.swr, s.rho};
    case RowMode::Cs:
      return {s.z, -s.ang, s.r, -s.x, s.r, nanofarads ? s.cs / 1000 : s.cs, s.d, s.swr, s.rho};
    case RowMode::Cp:
      break;
  }
  return {s.z, -s.ang, s.r, -s.x, s.rp, s.cp, s.d, s.swr, s.rho};
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const double h = p * static_cast<double>(v.size() - 1);
  const auto i = static_cast<std::size_t>(h);
  return i + 1 < v.size() ? v[i] + (h - static_cast<double>(i)) * (v[i + 1] - v[i]) : v[i];
}

struct Reference {
  std::array<Interval, kCellCount> cells;
  std::array<double, kCellCount> shown;  // the row's own values
  bool nanofarads = false;
  double leftOutShare = 0;
  bool ill = false;
};

struct Draws {
  std::vector<Solved> finite;
  int leftOut = 0;
};

// Four times the draws of the program, as the solver leaves them, once per row. A
// reading's draws are cut at 0.
const Draws& ReferenceDraws(double vrv, double vrm, double vz, const MeterModel& meter) {
  static std::map<std::tuple<double, double, double, double, double>, Draws> cache;
  Draws& out = cache[{vrv, vrm, vz, meter.gainPercent, meter.offsetVolts}];
  if (!out.finite.empty() || out.leftOut != 0) return out;
  constexpr int kDraws = 400000;
  std::mt19937_64 rng(12345);
  auto band = [&](double v) {
    const double e = meter.gainPercent / 100 * std::fabs(v) + meter.offsetVolts;
    return std::uniform_real_distribution<double>(std::max(0.0, v - e), v + e);
  };
  auto dVrv = band(vrv), dVrm = band(vrm), dVz = band(vz);
  for (int i = 0; i < kDraws; ++i) {
    const double a = dVrv(rng), b = dVrm(rng), c = dVz(rng);
    const Solved s = Solve(a, b, c);
    if (std::isfinite(s.z) && std::isfinite(s.ang) && std::isfinite(s.r) && std::isfinite(s.x)) {
      out.finite.push_back(s);
    } else {
      ++out.leftOut;
    }
  }
  return out;
}

Reference ReferenceMonteCarlo(double vrv, double vrm, double vz, RowMode mode, const MeterModel& meter) {
  const Draws& draws = ReferenceDraws(vrv, vrm, vz, meter);
  const Solved own = Solve(vrv, vrm, vz);
  const bool nanofarads = mode == RowMode::Cs && own.cs > 1000;
  Reference out;
  out.nanofarads = nanofarads;
  out.shown = Cells(own, mode, nanofarads);
  std::array<std::vector<double>, kCellCount> values;
  for (const Solved& s : draws.finite) {
    const auto cells = Cells(s, mode, nanofarads);
    for (std::size_t k = 0; k < kCellCount; ++k) {
      if (std::isfinite(cells[k])) values[k].push_back(cells[k]);
    }
  }
  for (std::size_t k = 0; k < kCellCount; ++k) {
    out.cells[k] = {Percentile(values[k], 0.025), Percentile(values[k], 0.975)};
  }
  out.leftOutShare = static_cast<double>(draws.leftOut) / static_cast<double>(draws.leftOut + draws.finite.size());
  out.ill = out.cells[1].width() > 10 || out.leftOutShare > 0.01;
  for (std::size_t k = 0; k < 4; ++k) {
    out.ill = out.ill || out.shown[k] < out.cells[k].lo || out.shown[k] > out.cells[k].hi;
  }
  return out;
}

UncertainRow RowOf(double vrv, double vrm, double vz, RowMode mode) {
  return {{kFreq, vrv, vrm, vz}, {kRline, kReq, 1, 1, 1, 2.2e-8, kPi}, mode};
}

struct Load {
  const char* name;
  double r, x;  // ohms
  double drive = 1.5;
  MeterModel meter = kDefaultMeter;
};

class AgainstReference : public ::testing::TestWithParam<std::tuple<Load, RowMode>> {};

TEST_P(AgainstReference, EveryBoundOfEveryCellWithinFivePerCentOfTheWidthAndTheSameVerdicts) {
  const auto& [load, mode] = GetParam();
  const testing::DetectorConstants k{kReq, 1, 1, 1};
  const auto v = testing::SimulateReadings(kRline, load.r, load.x, load.drive, k);
  const RowUncertainty u = ComputeRowUncertainty(RowOf(v.vrv, v.vrm, v.vz, mode), load.meter);
  const Reference ref = ReferenceMonteCarlo(v.vrv, v.vrm, v.vz, mode, load.meter);

  EXPECT_EQ(u.drawn, kUncertaintySamples);
  for (std::size_t c = 0; c < kCellCount; ++c) {
    SCOPED_TRACE(kIntervalCells[c].key);
    const Interval got = u.of(static_cast<Cell>(c));
    const Interval want = ref.cells[c];
    EXPECT_LE(got.lo, got.hi);
    const double tolerance = 0.05 * want.width();
    EXPECT_NEAR(got.lo, want.lo, tolerance);
    EXPECT_NEAR(got.hi, want.hi, tolerance);
    // Undetermined: wider than the magnitude of the row's own value; a width within a
    // few per cent of it is too close to call with another set of draws.
    if (std::fabs(want.width() - std::fabs(ref.shown[c])) > 0.05 * want.width()) {
      EXPECT_EQ(u.undetermined[c], want.width() > std::fabs(ref.shown[c]))
          << want.lo << " ... " << want.hi << " around " << ref.shown[c];
    }
  }
  EXPECT_EQ(u.lcInNanofarads, ref.nanofarads);
  EXPECT_NEAR(static_cast<double>(u.leftOut) / static_cast<double>(u.drawn), ref.leftOutShare, 0.002);
  EXPECT_EQ(u.illConditioned, ref.ill) << "angle width " << ref.cells[1].width() << ", left out " << ref.leftOutShare;
}

const Load kLoads[] = {
    {"Resistive200", 200, 0},
    {"Resistive10", 10, 0},
    {"Reactive", 20, 80},
    {"NearShort", 0.3, 0.2},
    {"NearOpen", 4000, -1500},
    {"Capacitive", 30, -60},
    // A large capacitance, which mode Cs shows in nF.
    {"LargeCapacitance", 5, -8},
    // A good capacitor on a coarse meter: its R is undetermined.
    {"GoodCapacitorCoarseMeter", 0.6, -50, 1.5, {3, 0.01}},
    // Readings of a few millivolts, whose bands reach below 0 and are cut there.
    {"NearZeroReadings", 40, 25, 0.004},
};

INSTANTIATE_TEST_SUITE_P(Rows, AgainstReference,
                         ::testing::Combine(::testing::ValuesIn(kLoads),
                                            ::testing::Values(RowMode::Ls, RowMode::Cs, RowMode::Cp)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  std::string(engine::Caption(std::get<1>(info.param)));
                         });

// What the meter model means for the loads of the issue: a resistive 200 ohm load shows
// a positive X of a few to tens of ohms and is ill-conditioned; a reactive one stays tight.
TEST(RowUncertainty, ResistiveLoadsShowAWidePositiveXAndReactiveOnesStayTight) {
  const testing::DetectorConstants k{kReq, 1, 1, 1};
  const auto resistive = testing::SimulateReadings(kRline, 200, 0, 1.5, k);
  const RowUncertainty r =
      ComputeRowUncertainty(RowOf(resistive.vrv, resistive.vrm, resistive.vz, RowMode::Ls), kDefaultMeter);
  EXPECT_GT(r.x.lo, 0);
  EXPECT_GT(r.x.hi, 5 * r.x.lo);
  EXPECT_TRUE(r.illConditioned);

  const auto reactive = testing::SimulateReadings(kRline, 20, 80, 1.5, k);
  const RowUncertainty x =
      ComputeRowUncertainty(RowOf(reactive.vrv, reactive.vrm, reactive.vz, RowMode::Ls), kDefaultMeter);
  EXPECT_LT(x.z.width(), 0.03 * 82.5);
  EXPECT_FALSE(x.illConditioned);
}

// Only a row whose three readings are all the zero stand-in is without readings.
TEST(RowUncertainty, ARowWithoutReadingsIsOneOfThreeZeroStandIns) {
  EXPECT_FALSE(HasReadings(RowOf(1e-7, 1e-7, 1e-7, RowMode::Ls)));
  for (const UncertainRow& row : {RowOf(0.001, 1e-7, 1e-7, RowMode::Ls), RowOf(1e-7, 0.3, 1e-7, RowMode::Cs),
                                  RowOf(1e-7, 1e-7, 2e-7, RowMode::Cp), RowOf(0, 1e-7, 1e-7, RowMode::Ls)}) {
    EXPECT_TRUE(HasReadings(row)) << row.readings.vrv << " " << row.readings.vrm << " " << row.readings.vz;
  }
}

// The band of a reading stops at 0: even readings of 1e-7 draw no negative reading, whose
// detector correction would have no value with a small Req.
TEST(RowUncertainty, DrawsWithoutAResultAreLeftOutAndMarkTheRow) {
  UncertainRow empty = RowOf(1e-7, 1e-7, 1e-7, RowMode::Ls);
  empty.parameters.req = 1000;
  const RowUncertainty e = ComputeRowUncertainty(empty, kDefaultMeter);
  EXPECT_EQ(e.leftOut, 0u);
  EXPECT_GE(e.z.lo, 0);

  // K1 of -1 leaves the correction of Vz without a value above Req Isat = 2.09 mV: the
  // draws of a Vz of 2 mV go either side of it.
  UncertainRow partly = RowOf(0.3, 0.5, 0.002, RowMode::Ls);
  partly.parameters.kv1 = -1;
  const RowUncertainty u = ComputeRowUncertainty(partly, kDefaultMeter);
  EXPECT_GT(u.leftOut, u.drawn / 100);
  EXPECT_LT(u.leftOut, u.drawn);
  EXPECT_TRUE(u.illConditioned);
  EXPECT_LE(u.z.lo, u.z.hi);

  // A frequency of 0 leaves X finite: only the four of |Z|, angle, R and X count, and the
  // cells without a finite value in any draw are undetermined.
  UncertainRow dc = RowOf(0.3, 0.5, 0.5, RowMode::Cs);
  dc.readings.freq = 0;
  const RowUncertainty d = ComputeRowUncertainty(dc, kDefaultMeter);
  EXPECT_EQ(d.leftOut, 0u);
  EXPECT_TRUE(std::isnan(d.lc.lo));
  EXPECT_TRUE(d.isUndetermined(Cell::LC));
  EXPECT_FALSE(d.isUndetermined(Cell::Z));

  // K of -1e6 gives every draw a logarithm of a negative number.
  UncertainRow none = RowOf(0.3, 0.5, 0.5, RowMode::Ls);
  none.parameters.kv1 = -1e6;
  const RowUncertainty n = ComputeRowUncertainty(none, kDefaultMeter);
  EXPECT_EQ(n.leftOut, n.drawn);
  EXPECT_TRUE(n.illConditioned);
  EXPECT_TRUE(std::isnan(n.z.lo) && std::isnan(n.x.hi) && std::isnan(n.rho.hi));
  for (std::size_t c = 0; c < kCellCount; ++c) EXPECT_TRUE(n.undetermined[c]) << kIntervalCells[c].key;
}

// Readings that fit no triangle give the same clamped result in every draw: the
// intervals come out narrow, and the row is ill-conditioned all the same.
TEST(RowUncertainty, ReadingsThatFitNoTriangleMakeTheRowIllConditioned) {
  const RowUncertainty u = ComputeRowUncertainty(RowOf(5, 0.1, 0.1, RowMode::Ls), kDefaultMeter, 2000);
  EXPECT_LT(u.angZ.width(), kIllConditionedAngleWidth);
  EXPECT_EQ(u.leftOut, 0u);
  EXPECT_TRUE(u.illConditioned);
}

TEST(RowUncertainty, AFixedSeedGivesTheSameIntervalsEveryTime) {
  const UncertainRow row = RowOf(0.3, 0.5, 0.5, RowMode::Cp);
  const RowUncertainty a = ComputeRowUncertainty(row, kDefaultMeter);
  const RowUncertainty b = ComputeRowUncertainty(row, kDefaultMeter);
  EXPECT_EQ(a.z.lo, b.z.lo);
  EXPECT_EQ(a.x.hi, b.x.hi);
  const RowUncertainty other = ComputeRowUncertainty(row, kDefaultMeter, kUncertaintySamples, 99);
  EXPECT_NE(a.z.lo, other.z.lo);
  // A perfect meter: every draw is the row itself.
  const RowUncertainty exact = ComputeRowUncertainty(row, {0, 0}, 1000);
  EXPECT_EQ(exact.z.lo, exact.z.hi);
  EXPECT_EQ(exact.angZ.lo, exact.angZ.hi);
  EXPECT_LT(exact.angZ.hi, 0);
}

// The interval from the two tails is the one from the whole set, whatever the values.
TEST(CentralInterval, EqualsTheQuantilesOfTheWholeSet) {
  std::mt19937_64 rng(7);
  std::normal_distribution<double> normal(0, 1);
  std::vector<std::vector<double>> sets;
  for (std::size_t n : {10u, 1023u, 1024u, 5000u, 100000u}) {
    std::vector<double> v(n);
    for (double& x : v) x = normal(rng);
    sets.push_back(v);
    std::sort(v.begin(), v.end());  // ascending: every 16th value no longer a fair sample
    sets.push_back(v);
    sets.emplace_back(v.rbegin(), v.rend());    // descending
    for (double& x : v) x = std::round(x * 2);  // many ties
    sets.push_back(v);
  }
  sets.push_back(std::vector<double>(50000, 3.5));
  // Infinities at both ends, about 1 % each: the tails hold many.
  std::vector<double> infinite(50000);
  for (std::size_t i = 0; i < infinite.size(); ++i) {
    infinite[i] = i % 97 == 0 ? -HUGE_VAL : i % 89 == 0 ? HUGE_VAL : normal(rng);
  }
  sets.push_back(infinite);
  std::vector<double> heavy(50000);
  for (std::size_t i = 0; i < heavy.size(); ++i) heavy[i] = (i % 16 == 0) ? 0 : std::pow(normal(rng), 5);
  sets.push_back(heavy);
  for (std::vector<double>& v : sets) {
    std::vector<double> copy = v;
    const double lo = Quantile(copy.data(), copy.size(), 0.025);
    const double hi = Quantile(copy.data(), copy.size(), 0.975);
    const Interval got = CentralInterval(v);
    EXPECT_EQ(got.lo, lo) << v.size();
    EXPECT_EQ(got.hi, hi) << v.size();
  }
}

TEST(Quantile, InterpolatesBetweenOrderStatistics) {
  struct Case {
    std::vector<double> values;
    double p, want;
  };
  for (const Case& c : std::vector<Case>{{{5}, 0.025, 5},
                                         {{3, 1, 2}, 0, 1},
                                         {{3, 1, 2}, 1, 3},
                                         {{3, 1, 2}, 0.5, 2},
                                         {{4, 0, 1, 2, 3}, 0.975, 3.9},
                                         {{4, 0, 1, 2, 3}, 0.025, 0.1}}) {
    std::vector<double> v = c.values;
    EXPECT_DOUBLE_EQ(Quantile(v.data(), v.size(), c.p), c.want);
  }
  EXPECT_TRUE(std::isnan(Quantile(nullptr, 0, 0.5)));
}

}  // namespace
}  // namespace tav::metrology
