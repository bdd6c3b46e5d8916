#include "engine/impedance_solver.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tav::engine {
namespace {

// The start-up parameters: Rm 51.4, Req 95000, K1 = K2 = K3 = 1.
SolverParameters WorkedParameters() { return {51.4, 95000, 1, 1, 1, kDetectorSaturationCurrent, 4 * std::atan(1.0)}; }

ImpedanceResult Solve(double f, double vrv, double vrm, double vz, SolverParameters p = WorkedParameters()) {
  return SolveImpedance({f, vrv, vrm, vz}, p);
}

TEST(SolverTest, InductiveRowOfTheWorkedExample) {
  const ImpedanceResult x = Solve(3.6, 0.3, 0.5, 0.5);
  EXPECT_NEAR(x.vrv, 0.429313, 1e-6);
  EXPECT_NEAR(x.vrm, 0.642522, 1e-6);
  EXPECT_NEAR(x.vz, 0.642522, 1e-6);
  EXPECT_DOUBLE_EQ(x.zmag, 51.4);
  EXPECT_NEAR(x.cosine, 0.107103, 1e-6);
  EXPECT_FALSE(x.folded);
  EXPECT_NEAR(x.angZ, 83.8516, 1e-4);
  EXPECT_NEAR(x.r, 5.50511, 1e-5);
  EXPECT_NEAR(x.x, 51.1043, 1e-4);
  EXPECT_NEAR(x.rho, 0.898062, 1e-6);
  EXPECT_NEAR(x.swr, 18.6199, 1e-4);
  EXPECT_NEAR(x.ls, 2.25931, 1e-5);
  EXPECT_NEAR(x.q, 9.28308, 1e-5);
  EXPECT_NEAR(x.cs, 865.087, 1e-3);
  EXPECT_NEAR(x.d, 0.107723, 1e-6);
  EXPECT_NEAR(x.cp, 855.164, 1e-3);
  EXPECT_NEAR(x.rp, 479.911, 1e-3);
}

TEST(SolverTest, CosineAboveOneIsFoldedAndMarked) {
  const ImpedanceResult x = Solve(3.6, 0.2, 0.2, 0.9);
  EXPECT_NEAR(x.cosine, 0.793523, 1e-6);
  EXPECT_TRUE(x.folded);
  EXPECT_NEAR(x.zmag, 170.509, 1e-3);
  EXPECT_NEAR(x.angZ, 37.4841, 1e-4);
  EXPECT_NEAR(x.r, 135.303, 1e-3);
  EXPECT_NEAR(x.x, 103.762, 1e-3);
  EXPECT_NEAR(x.rho, 0.624722, 1e-6);
  EXPECT_NEAR(x.swr, 4.32939, 1e-5);
}

TEST(SolverTest, NegativeCosineLosesItsSign) {
  const ImpedanceResult x = Solve(1, 0.35, 0.5, 0.3);
  EXPECT_NEAR(x.cosine, 0.611130, 1e-6);
  EXPECT_FALSE(x.folded);
  EXPECT_NEAR(x.angZ, 52.3287, 1e-4);
  EXPECT_NEAR(x.zmag, 34.3438, 1e-4);
}

TEST(SolverTest, EqualReadingsComeOutResistive) {
  const ImpedanceResult x = Solve(3.6, kZeroReading, kZeroReading, kZeroReading);
  EXPECT_NEAR(x.vz, 1.34399e-6, 1e-11);
  EXPECT_DOUBLE_EQ(x.zmag, 51.4);
  EXPECT_LT(x.angZ, 0.03);
  EXPECT_NEAR(x.r, 51.4, 51.4e-6);
  EXPECT_LT(x.rho, 0.0003);
  EXPECT_LT(x.swr, 1.001);
  EXPECT_FALSE(x.folded);
}

TEST(SolverTest, CosinesBeyondMinusOneOrThreeEndJustBelowOne) {
  // Vrv large against the others: c far below -1.
  const ImpedanceResult below = Solve(1, 5, 0.1, 0.1);
  EXPECT_DOUBLE_EQ(below.cosine, 0.9999999);
  EXPECT_FALSE(below.folded);
  EXPECT_NEAR(below.angZ, 0.0256, 1e-4);
  // Vrv tiny, Vz far above Vrm: c above 3, 2 - c below -1.
  const ImpedanceResult above = Solve(1, kZeroReading, 0.01, 5);
  EXPECT_DOUBLE_EQ(above.cosine, 0.9999999);
  EXPECT_TRUE(above.folded);
}

// Which of the three ways the readings met the triangle, with the values unchanged: the
// solver only reports what it did.
TEST(SolverTest, ReportsWhetherTheReadingsFitFoldOrClamp) {
  struct Case {
    double vrv, vrm, vz;
    Triangle triangle;
    double cosine;
  };
  const Case cases[] = {
      {0.3, 0.5, 0.5, Triangle::Fits, 0.107103},
      {0.35, 0.5, 0.3, Triangle::Fits, 0.611130},  // a negative cosine loses its sign, no more
      {0.2, 0.2, 0.9, Triangle::Folded, 0.793523},
      {5, 0.1, 0.1, Triangle::Clamped, 0.9999999},            // 2 Vrv far above Vrm + Vz
      {kZeroReading, 0.01, 5, Triangle::Clamped, 0.9999999},  // folded beyond -1, then clamped
      {4, 3, 1, Triangle::Clamped, 0.9999999},                // the readings of a first start
      {kZeroReading, kZeroReading, kZeroReading, Triangle::Fits, 1},
  };
  for (const Case& c : cases) {
    const ImpedanceResult x = Solve(3.6, c.vrv, c.vrm, c.vz);
    EXPECT_EQ(x.triangle(), c.triangle) << c.vrv << " " << c.vrm << " " << c.vz;
    EXPECT_NEAR(x.cosine, c.cosine, 1e-6) << c.vrv << " " << c.vrm << " " << c.vz;
    EXPECT_EQ(x.clamped, c.triangle == Triangle::Clamped);
  }
  EXPECT_STREQ(TriangleName(Triangle::Fits), "fits");
  EXPECT_STREQ(TriangleName(Triangle::Folded), "folded");
  EXPECT_STREQ(TriangleName(Triangle::Clamped), "clamped");
}

TEST(SolverTest, RhoOfExactlyOneGivesTheFixedSwr) {
  // Constants of 0 leave the readings as they are; 4, 3 and 2.5 give a cosine of exactly
  // 0, an R below half a unit in the last place of Rm, and so a Rho of exactly 1.
  SolverParameters p = WorkedParameters();
  p.kv1 = p.kv2 = p.kv3 = 0;
  const ImpedanceResult x = Solve(3.6, 2.5, 4, 3, p);
  ASSERT_EQ(x.cosine, 0);
  ASSERT_EQ(x.rho, 1);
  EXPECT_EQ(x.swr, 9999);
}

TEST(SolverTest, DegenerateInputsFinishWithNonFiniteValues) {
  const ImpedanceResult noFrequency = Solve(0, 0.3, 0.5, 0.5);
  EXPECT_FALSE(std::isfinite(noFrequency.ls));
  EXPECT_FALSE(std::isfinite(noFrequency.cs));
  SolverParameters p = WorkedParameters();
  p.kv2 = -1e9;  // log of a negative number
  const ImpedanceResult negativeLog = Solve(3.6, 0.3, 0.5, 0.5, p);
  EXPECT_TRUE(std::isnan(negativeLog.vrv));
  EXPECT_TRUE(std::isnan(negativeLog.rho));
}

// Each constant corrects its own reading, and Rm scales |Z|.
TEST(SolverTest, ParametersPairWithTheirReadings) {
  SolverParameters p = WorkedParameters();
  p.rline = 50;
  p.kv1 = 1.1;
  p.kv2 = 0.8;
  p.kv3 = 0.9;
  const ImpedanceResult x = Solve(3.6, 0.3, 0.5, 0.5, p);
  EXPECT_EQ(x.vz, CorrectForDiodeDrop(0.5, 1.1, 95000, kDetectorSaturationCurrent));
  EXPECT_EQ(x.vrm, CorrectForDiodeDrop(0.5, 0.9, 95000, kDetectorSaturationCurrent));
  EXPECT_EQ(x.vrv, CorrectForDiodeDrop(0.3, 0.8, 95000, kDetectorSaturationCurrent));
  EXPECT_EQ(x.zmag, 50 * x.vz / x.vrm);
}

}  // namespace
}  // namespace tav::engine
