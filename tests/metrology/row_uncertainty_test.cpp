// The rows' intervals against a Monte Carlo of the same meter model written here from
// the bridge's formulas, with four times the draws and another generator.
#include "metrology/row_uncertainty.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

struct Solved {
  double z, ang, r, x;  // angle and X as the solver leaves them: 0 or more
};

// One draw through the bridge's formulas: detector correction, law of cosines, fold.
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
  return {z, theta * 180 / kPi, z * std::cos(theta), z * std::sin(theta)};
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const double h = p * static_cast<double>(v.size() - 1);
  const auto i = static_cast<std::size_t>(h);
  return i + 1 < v.size() ? v[i] + (h - static_cast<double>(i)) * (v[i + 1] - v[i]) : v[i];
}

struct Reference {
  Interval z, ang, r, x;
  double leftOutShare = 0;
  bool ill = false;
};

struct Draws {
  std::vector<Solved> finite;
  int leftOut = 0;
};

// Four times the draws of the program, as the solver leaves them, once per row.
const Draws& ReferenceDraws(double vrv, double vrm, double vz, const MeterModel& meter) {
  static std::map<std::tuple<double, double, double>, Draws> cache;
  Draws& out = cache[{vrv, vrm, vz}];
  if (!out.finite.empty() || out.leftOut != 0) return out;
  constexpr int kDraws = 400000;
  std::mt19937_64 rng(12345);
  auto band = [&](double v) {
    const double e = meter.gainPercent / 100 * std::fabs(v) + meter.offsetVolts;
    return std::uniform_real_distribution<double>(v - e, v + e);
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
  const double sign = mode == RowMode::Ls ? 1 : -1;
  std::vector<double> z, ang, r, x;
  for (const Solved& s : draws.finite) {
    z.push_back(s.z);
    ang.push_back(sign * s.ang);
    r.push_back(s.r);
    x.push_back(sign * s.x);
  }
  Reference out;
  auto interval = [](const std::vector<double>& v) { return Interval{Percentile(v, 0.025), Percentile(v, 0.975)}; };
  out.z = interval(z);
  out.ang = interval(ang);
  out.r = interval(r);
  out.x = interval(x);
  out.leftOutShare = static_cast<double>(draws.leftOut) / static_cast<double>(draws.leftOut + draws.finite.size());
  out.ill = out.ang.width() > 10 || out.leftOutShare > 0.01;
  return out;
}

UncertainRow RowOf(double vrv, double vrm, double vz, RowMode mode) {
  return {{3.6, vrv, vrm, vz}, {kRline, kReq, 1, 1, 1, 2.2e-8, kPi}, mode};
}

struct Load {
  const char* name;
  double r, x;  // ohms
};

class AgainstReference : public ::testing::TestWithParam<std::tuple<Load, RowMode>> {};

TEST_P(AgainstReference, EveryBoundWithinFivePerCentOfTheWidthAndTheSameVerdict) {
  const auto& [load, mode] = GetParam();
  const testing::DetectorConstants k{kReq, 1, 1, 1};
  const auto v = testing::SimulateReadings(kRline, load.r, load.x, 1.5, k);
  const RowUncertainty u = ComputeRowUncertainty(RowOf(v.vrv, v.vrm, v.vz, mode), kDefaultMeter);
  const Reference ref = ReferenceMonteCarlo(v.vrv, v.vrm, v.vz, mode, kDefaultMeter);

  EXPECT_EQ(u.drawn, kUncertaintySamples);
  for (const auto& [name, got, want] : {std::tuple{"Z", u.z, ref.z}, std::tuple{"AngZ", u.angZ, ref.ang},
                                        std::tuple{"R", u.r, ref.r}, std::tuple{"X", u.x, ref.x}}) {
    SCOPED_TRACE(name);
    EXPECT_LE(got.lo, got.hi);
    const double tolerance = 0.05 * want.width();
    EXPECT_NEAR(got.lo, want.lo, tolerance);
    EXPECT_NEAR(got.hi, want.hi, tolerance);
  }
  EXPECT_NEAR(static_cast<double>(u.leftOut) / static_cast<double>(u.drawn), ref.leftOutShare, 0.002);
  EXPECT_EQ(u.illConditioned, ref.ill) << "angle width " << ref.ang.width() << ", left out " << ref.leftOutShare;
}

const Load kLoads[] = {
    {"Resistive200", 200, 0}, {"Resistive10", 10, 0},    {"Reactive", 20, 80},
    {"NearShort", 0.3, 0.2},  {"NearOpen", 4000, -1500}, {"Capacitive", 30, -60},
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

// An empty row (every reading 1e-7) draws readings of either sign; with a small Req the
// detector correction of most negative ones has no value: those draws are left out, and
// the row is marked.
TEST(RowUncertainty, DrawsWithoutAResultAreLeftOutAndMarkTheRow) {
  UncertainRow empty = RowOf(1e-7, 1e-7, 1e-7, RowMode::Ls);
  empty.parameters.req = 1000;
  const RowUncertainty u = ComputeRowUncertainty(empty, kDefaultMeter);
  EXPECT_GT(u.leftOut, u.drawn / 100);
  EXPECT_LT(u.leftOut, u.drawn);
  EXPECT_TRUE(u.illConditioned);
  EXPECT_LE(u.z.lo, u.z.hi);

  // A frequency of 0 leaves X finite: only the four shown values count.
  UncertainRow dc = RowOf(0.3, 0.5, 0.5, RowMode::Cs);
  dc.readings.freq = 0;
  EXPECT_EQ(ComputeRowUncertainty(dc, kDefaultMeter).leftOut, 0u);

  // K of -1e6 gives every draw a logarithm of a negative number.
  UncertainRow none = RowOf(0.3, 0.5, 0.5, RowMode::Ls);
  none.parameters.kv1 = -1e6;
  const RowUncertainty n = ComputeRowUncertainty(none, kDefaultMeter);
  EXPECT_EQ(n.leftOut, n.drawn);
  EXPECT_TRUE(n.illConditioned);
  EXPECT_TRUE(std::isnan(n.z.lo) && std::isnan(n.x.hi));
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
    for (double& x : v) x = std::round(x * 2);  // many ties
    sets.push_back(v);
  }
  sets.push_back(std::vector<double>(50000, 3.5));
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
