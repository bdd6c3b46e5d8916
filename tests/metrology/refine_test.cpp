// The fit's own edges: its bounds, and starts it cannot improve on. The fit on simulated
// bridges behind the window's Refine button is tested with the window.
#include "metrology/refine.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/simulated_bridge.hpp"

namespace tav::metrology {
namespace {

ReferenceBridge BridgeOf(const testing::DetectorConstants& truth) {
  ReferenceBridge b;
  b.rline = 51.4;
  b.isat = 2.2e-8;
  b.cosWeight = 100000;
  const double resistors[] = {10, 24.9, 100, 200};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto v = testing::SimulateReadings(b.rline, resistors[i], 0, 1.5, truth);
    b.rows[i] = {resistors[i], v.vrv, v.vrm, v.vz};
  }
  return b;
}

TEST(RefineCalibration, AConstantBeyondTheBoundsStopsAtTheBound) {
  // K1 of 40 at Req 20000 is K1 of 10 at Req 5000: out of reach at 5000.
  const ReferenceBridge b = BridgeOf({20000, 40, 4, 4});
  const RefinedCalibration fit = RefineCalibration(b, {5000, 5, 1, 1});
  EXPECT_TRUE(fit.improved);
  EXPECT_NEAR(fit.constants.k1, kRefineHighest, 1e-9);
  EXPECT_NEAR(fit.constants.k2, 1, 1e-6);
  EXPECT_NEAR(fit.constants.k3, 1, 1e-6);
  EXPECT_EQ(fit.totalError, ReferenceTotalError(b, fit.constants));
  EXPECT_LT(fit.totalError, ReferenceTotalError(b, {5000, 5, 1, 1}));
}

TEST(RefineCalibration, StartsWithoutAnErrorComeBackUnchanged) {
  ReferenceBridge b = BridgeOf({20000, 1, 1, 1});
  b.isat = 0;  // no detector correction has a value
  const CalibrationConstants start{20000, 1.2, 1.1, 0.9};
  const RefinedCalibration fit = RefineCalibration(b, start);
  EXPECT_FALSE(fit.improved);
  EXPECT_EQ(fit.constants.k1, 1.2);
  EXPECT_TRUE(std::isnan(fit.totalError));

  const ReferenceBridge exact = BridgeOf({20000, 1, 1, 1});
  const RefinedCalibration none = RefineCalibration(exact, {0, 1, 1, 1});
  EXPECT_FALSE(none.improved);
  EXPECT_EQ(none.constants.req, 0);
}

}  // namespace
}  // namespace tav::metrology
