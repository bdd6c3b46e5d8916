// Refine on simulated bridges: known constants, readings made by inverting the detector
// correction, 0.1 % reading noise. The walk's result and the refined one are both
// judged by an independent evaluation of the window's total error and by the |Z| that
// the analyzer's solver gives for test loads with each set of constants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"
#include "tests/calibration/calibration_fixture.hpp"
#include "tests/calibration/reference_calibration.hpp"
#include "tests/support/simulated_bridge.hpp"

namespace tav::calibration::testing {
namespace {

using tav::testing::DetectorConstants;
using tav::testing::SimulateReadings;

constexpr double kRline = 51.4;
constexpr std::array<double, 4> kResistors{10, 24.9, 100, 200};
constexpr double kDrive = 1.5;

struct Bridge {
  DetectorConstants truth;
  std::array<ReferenceRow, 4> rows;
};

Bridge MakeBridge(const DetectorConstants& truth, double noise, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  Bridge b{truth, {}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto v = SimulateReadings(kRline, kResistors[i], 0, kDrive, truth, noise, &rng);
    b.rows[i] = {engine::NumberToText(kResistors[i]), engine::NumberToText(v.vrv), engine::NumberToText(v.vrm),
                 engine::NumberToText(v.vz)};
  }
  return b;
}

// The window's total error of `k`, evaluated apart from the window.
double IndependentError(const Bridge& b, const DetectorConstants& k) {
  ReferenceCalibration ref(kRline, b.rows);
  ref.req = k.req;
  ref.k1 = k.k1;
  ref.k2 = k.k2;
  ref.k3 = k.k3;
  ref.totalError();
  return ref.total;
}

// The worst relative |Z| error over test loads measured on the bridge with constants `k`.
double WorstLoadError(const DetectorConstants& truth, const DetectorConstants& k) {
  const double pi = 4 * std::atan(1.0);
  double worst = 0;
  for (const auto& [r, x] : std::vector<std::pair<double, double>>{
           {5, 0}, {15, 0}, {51.4, 0}, {75, 0}, {150, 0}, {300, 0}, {20, 30}, {50, -50}, {100, 80}, {10, -5}}) {
    const auto v = SimulateReadings(kRline, r, x, kDrive, truth);
    const auto s = engine::SolveImpedance({3.6, v.vrv, v.vrm, v.vz}, {kRline, k.req, k.k1, k.k2, k.k3, 2.2e-8, pi});
    worst = std::max(worst, std::fabs(s.zmag - std::hypot(r, x)) / std::hypot(r, x));
  }
  return worst;
}

// How far constants are from the truth where it counts: in K / Req, on a log scale.
double RatioDistance(const DetectorConstants& truth, const DetectorConstants& k) {
  double d = 0;
  for (const auto& [a, b] : {std::pair{k.k1, truth.k1}, std::pair{k.k2, truth.k2}, std::pair{k.k3, truth.k3}}) {
    d += std::fabs(std::log((a / k.req) / (b / truth.req)));
  }
  return d;
}

// A plain Nelder-Mead search of K1..K3 within [0.1, 10] from `start`, restarted until
// it stops moving: the least-squares minimum reachable from there, found another way.
DetectorConstants NelderMead(const Bridge& b, const DetectorConstants& start) {
  using Point = std::array<double, 3>;
  auto f = [&](Point p) {
    for (double& v : p) v = std::clamp(v, 0.1, 10.0);
    const double e = IndependentError(b, {start.req, p[0], p[1], p[2]});
    return std::isfinite(e) ? e : 1e300;
  };
  Point best{start.k1, start.k2, start.k3};
  double bestValue = f(best);
  for (int restart = 0; restart < 20; ++restart) {
    std::array<Point, 4> x{best, best, best, best};
    for (int i = 0; i < 3; ++i) x[static_cast<std::size_t>(i + 1)][static_cast<std::size_t>(i)] *= 1.02;
    std::array<double, 4> fx{};
    for (std::size_t i = 0; i < 4; ++i) fx[i] = f(x[i]);
    for (int iter = 0; iter < 3000; ++iter) {
      std::array<std::size_t, 4> order{0, 1, 2, 3};
      std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t c) { return fx[a] < fx[c]; });
      const std::size_t lo = order[0], hi = order[3], second = order[2];
      Point centroid{};
      for (std::size_t i : {order[0], order[1], order[2]}) {
        for (std::size_t d = 0; d < 3; ++d) centroid[d] += x[i][d] / 3;
      }
      auto along = [&](double t) {
        Point p;
        for (std::size_t d = 0; d < 3; ++d) p[d] = centroid[d] + t * (x[hi][d] - centroid[d]);
        return p;
      };
      const Point r = along(-1);
      const double fr = f(r);
      if (fr < fx[lo]) {
        const Point e = along(-2);
        const double fe = f(e);
        x[hi] = fe < fr ? e : r;
        fx[hi] = std::min(fe, fr);
      } else if (fr < fx[second]) {
        x[hi] = r;
        fx[hi] = fr;
      } else {
        const Point c = along(0.5);
        const double fc = f(c);
        if (fc < fx[hi]) {
          x[hi] = c;
          fx[hi] = fc;
        } else {
          for (std::size_t i = 0; i < 4; ++i) {
            if (i == lo) continue;
            for (std::size_t d = 0; d < 3; ++d) x[i][d] = x[lo][d] + 0.5 * (x[i][d] - x[lo][d]);
            fx[i] = f(x[i]);
          }
        }
      }
    }
    const std::size_t lo = static_cast<std::size_t>(std::min_element(fx.begin(), fx.end()) - fx.begin());
    if (!(fx[lo] < bestValue * (1 - 1e-12))) break;
    best = x[lo];
    bestValue = fx[lo];
  }
  for (double& v : best) v = std::clamp(v, 0.1, 10.0);
  return {start.req, best[0], best[1], best[2]};
}

class RefineTest : public CalibrationWindowTest {
 protected:
  void typeBridge(const Bridge& b) {
    for (int i = 1; i <= 4; ++i) {
      const ReferenceRow& r = b.rows[static_cast<std::size_t>(i - 1)];
      typeRow(i, r.r, r.vrv, r.vrm, r.vz);
    }
  }
  DetectorConstants fields() const { return {state().RefReq, state().K1, state().K2, state().K3}; }
};

// Refine as a user clicks it after a search; the window's outcome as the fields hold it.
struct Outcome {
  DetectorConstants walk, refined;
  double walkError = 0, refinedError = 0;  // evaluated apart from the window
};

TEST_F(RefineTest, OnNoisyBridgesRefineLowersTheErrorToTheMinimumAndMeasuresTestLoadsBetter) {
  std::mt19937_64 pick(2026);
  std::uniform_real_distribution<double> req(5000, 90000), k(0.5, 3);
  std::vector<double> factors, loadRatios;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("bridge " + std::to_string(seed));
    const DetectorConstants truth{req(pick), k(pick), k(pick), k(pick)};
    const Bridge b = MakeBridge(truth, 0.001, seed);
    typeBridge(b);
    click("btnCalibrate");
    const DetectorConstants walk = fields();
    const double w = IndependentError(b, walk);
    click("btnRefine");
    const DetectorConstants refined = fields();
    const double e = IndependentError(b, refined);

    EXPECT_EQ(refined.req, walk.req);
    EXPECT_LE(e, w);
    EXPECT_NEAR(engine::ParseNumber(text("Errortxt")), e, 1e-9 * w);
    EXPECT_EQ(text("Text6"), "Not Saved");
    EXPECT_EQ(text("K1txt"), engine::NumberToText(refined.k1));
    EXPECT_EQ(text("K2txt"), engine::NumberToText(refined.k2));
    EXPECT_EQ(text("K3txt"), engine::NumberToText(refined.k3));
    EXPECT_EQ(text("Z2txt"), engine::FormatNumber(state().RefZ2, "##.#0"));
    if (seed % 4 == 1) {
      const double nm = IndependentError(b, NelderMead(b, walk));
      EXPECT_LE(e, nm * 1.01) << "another search from the walk's constants reaches " << nm;
    }
    factors.push_back(w / e);
    loadRatios.push_back(WorstLoadError(truth, refined) / WorstLoadError(truth, walk));
  }
  std::sort(factors.begin(), factors.end());
  std::sort(loadRatios.begin(), loadRatios.end());
  const double medianFactor = (factors[19] + factors[20]) / 2;
  const double medianLoadRatio = (loadRatios[19] + loadRatios[20]) / 2;
  RecordProperty("median_error_factor", std::to_string(medianFactor));
  RecordProperty("median_worst_load_error_ratio", std::to_string(medianLoadRatio));
  EXPECT_GT(medianFactor, 2);
  EXPECT_LT(medianLoadRatio, 0.9);
}

// Without noise the minimum is the truth: refine finds its K / Req where the walk's grid,
// and its floor of 0.9, cannot.
TEST_F(RefineTest, WithoutNoiseRefineRecoversTheTrueConstants) {
  for (const DetectorConstants& truth :
       {DetectorConstants{30000, 1.3, 0.7, 1.1}, DetectorConstants{64000, 0.6, 2.4, 1.7},
        DetectorConstants{8000, 2.9, 1.2, 0.45}}) {
    SCOPED_TRACE(truth.req);
    const Bridge b = MakeBridge(truth, 0, 0);
    typeBridge(b);
    click("btnCalibrate");
    const DetectorConstants walk = fields();
    click("btnRefine");
    const DetectorConstants refined = fields();
    EXPECT_GT(RatioDistance(truth, walk), 1e-3);
    EXPECT_LT(RatioDistance(truth, refined), 1e-5);
    EXPECT_LT(IndependentError(b, refined), 1e-9);
    for (const char* k : {"K1txt", "K2txt", "K3txt"}) EXPECT_LE(text(k).size(), 9u) << text(k);
  }
}

// The truth on the walk's grid: Req 1000 + 500 n and every K at 0.9, which the walk
// reaches exactly. Refine leaves the constants where they are.
TEST_F(RefineTest, WhereTheWalkIsAlreadyOptimalRefineKeepsIt) {
  const Bridge b = MakeBridge({21000, 0.9, 0.9, 0.9}, 0, 0);
  typeBridge(b);
  click("btnCalibrate");
  ASSERT_EQ(text("Reqtxt"), "21000");
  ASSERT_EQ(text("K1txt"), "0.9");
  const double w = IndependentError(b, fields());
  click("btnRefine");
  EXPECT_EQ(text("Reqtxt"), "21000");
  for (double k : {state().K1, state().K2, state().K3}) EXPECT_NEAR(k, 0.9, 1e-9);
  EXPECT_LE(IndependentError(b, fields()), w);
}

// Readings so large that the detector correction vanishes below their last digit: no
// constant changes the error, so the fit cannot end lower, and the walk's constants and
// the status stay; the error shown is theirs.
TEST_F(RefineTest, WhenTheFitCannotEndLowerTheConstantsAndTheStatusStay) {
  typeRow(1, "3.6", "7.72E+17", "2.2433E+18", "4.577E+17");
  typeRow(2, "4.2", "3.945E+17", "1.8534E+18", "8.369E+17");
  typeRow(3, "5.6", "3.619E+17", "8.712E+17", "1.8186E+18");
  typeRow(4, "6.34", "7.442E+17", "4.854E+17", "2.2144E+18");
  click("btnCalibrate");
  click("btnSave2");
  const std::string k1 = text("K1txt"), k2 = text("K2txt"), k3 = text("K3txt");
  const double w = IndependentError({{},
                                     {{{"3.6", "7.72E+17", "2.2433E+18", "4.577E+17"},
                                       {"4.2", "3.945E+17", "1.8534E+18", "8.369E+17"},
                                       {"5.6", "3.619E+17", "8.712E+17", "1.8186E+18"},
                                       {"6.34", "7.442E+17", "4.854E+17", "2.2144E+18"}}}},
                                    fields());
  click("btnRefine");
  EXPECT_EQ(text("K1txt"), k1);
  EXPECT_EQ(text("K2txt"), k2);
  EXPECT_EQ(text("K3txt"), k3);
  EXPECT_EQ(text("Text6"), "2");
  EXPECT_EQ(text("Errortxt"), engine::NumberToText(state().TotalError));
  EXPECT_NEAR(state().TotalError, w, 1e-12 * w);
}

// Refine starts from whatever the window holds: typed constants, with Req as typed.
TEST_F(RefineTest, StartsFromTypedConstantsAndNeverTouchesReq) {
  const DetectorConstants truth{30000, 1.3, 0.7, 1.1};
  const Bridge b = MakeBridge(truth, 0, 0);
  typeBridge(b);
  type("Reqtxt", "30000");
  type("K1txt", "1");
  type("K2txt", "1");
  type("K3txt", "1");
  click("btnRefine");
  EXPECT_EQ(text("Reqtxt"), "30000");
  EXPECT_NEAR(state().K1, 1.3, 1e-6);
  EXPECT_NEAR(state().K2, 0.7, 1e-6);
  EXPECT_NEAR(state().K3, 1.1, 1e-6);
  EXPECT_EQ(text("Text6"), "Not Saved");
}

}  // namespace
}  // namespace tav::calibration::testing
