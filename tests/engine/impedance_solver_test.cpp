#include "engine/impedance_solver.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "windows/analyzer/analyzer_state.hpp"
#include "store/module1.hpp"

namespace tav::engine {
namespace {

// The start-up parameters: Rm 51.4, Req 95000, K1 = K2 = K3 = 1.
class SolverTest : public ::testing::Test {
 protected:
  analyzer::AnalyzerState s;
  store::Module1 g;

  void SetUp() override {
    s.Pi = 4 * std::atan(1.0);
    s.Isat = 2.2e-8;
    s.Kv2 = 1;
    g.Req = 95000;
  }

  void solve(int row, double f, double vrv, double vrm, double vz, const char* rline = "51.4") {
    s.RowIndex = row;
    s.Freq[row] = f;
    s.Vrv = vrv;
    s.Vrm = vrm;
    s.Vz = vz;
    SolveImpedance(s, g, rline, "1", "1");
  }
};

TEST_F(SolverTest, InductiveRowOfTheWorkedExample) {
  solve(1, 3.6, 0.3, 0.5, 0.5);
  EXPECT_NEAR(s.Vrv, 0.429313, 1e-6);
  EXPECT_NEAR(s.Vrm, 0.642522, 1e-6);
  EXPECT_NEAR(s.Vz, 0.642522, 1e-6);
  EXPECT_DOUBLE_EQ(s.Zmag[1], 51.4);
  EXPECT_NEAR(g.RowCos[1], 0.107103, 1e-6);
  EXPECT_EQ(s.AngleFolded, 0);
  EXPECT_NEAR(s.AngZ[1], 83.8516, 1e-4);
  EXPECT_NEAR(s.Rpart[1], 5.50511, 1e-5);
  EXPECT_NEAR(s.Xpart[1], 51.1043, 1e-4);
  EXPECT_NEAR(s.Rho, 0.898062, 1e-6);
  EXPECT_NEAR(s.SWR, 18.6199, 1e-4);
  EXPECT_NEAR(s.Ls, 2.25931, 1e-5);
  EXPECT_NEAR(s.Q, 9.28308, 1e-5);
  EXPECT_NEAR(s.Cs, 865.087, 1e-3);
  EXPECT_NEAR(s.D, 0.107723, 1e-6);
  EXPECT_NEAR(s.Cp, 855.164, 1e-3);
  EXPECT_NEAR(s.Rp, 479.911, 1e-3);
  EXPECT_DOUBLE_EQ(g.Rline, 51.4);
  EXPECT_EQ(s.Kv1, 1);
  EXPECT_EQ(s.Kv3, 1);
}

TEST_F(SolverTest, CosineAboveOneIsFoldedAndMarked) {
  solve(2, 3.6, 0.2, 0.2, 0.9);
  EXPECT_NEAR(g.RowCos[2], 0.793523, 1e-6);
  EXPECT_EQ(s.AngleFolded, 1);
  EXPECT_NEAR(s.Zmag[2], 170.509, 1e-3);
  EXPECT_NEAR(s.AngZ[2], 37.4841, 1e-4);
  EXPECT_NEAR(s.Rpart[2], 135.303, 1e-3);
  EXPECT_NEAR(s.Xpart[2], 103.762, 1e-3);
  EXPECT_NEAR(s.Rho, 0.624722, 1e-6);
  EXPECT_NEAR(s.SWR, 4.32939, 1e-5);
}

TEST_F(SolverTest, NegativeCosineLosesItsSign) {
  solve(3, 1, 0.35, 0.5, 0.3);
  EXPECT_NEAR(g.RowCos[3], 0.611130, 1e-6);
  EXPECT_EQ(s.AngleFolded, 0);
  EXPECT_NEAR(s.AngZ[3], 52.3287, 1e-4);
  EXPECT_NEAR(s.Zmag[3], 34.3438, 1e-4);
}

TEST_F(SolverTest, EqualReadingsComeOutResistive) {
  solve(4, 3.6, kZeroReading, kZeroReading, kZeroReading);
  EXPECT_NEAR(s.Vz, 1.34399e-6, 1e-11);
  EXPECT_DOUBLE_EQ(s.Zmag[4], 51.4);
  EXPECT_LT(s.AngZ[4], 0.03);
  EXPECT_NEAR(s.Rpart[4], 51.4, 51.4e-6);
  EXPECT_LT(s.Rho, 0.0003);
  EXPECT_LT(s.SWR, 1.001);
  EXPECT_EQ(s.AngleFolded, 0);
}

TEST_F(SolverTest, CosinesBeyondMinusOneOrThreeEndJustBelowOne) {
  // Vrv large against the others: c far below -1.
  solve(5, 1, 5, 0.1, 0.1);
  EXPECT_DOUBLE_EQ(g.RowCos[5], 0.9999999);
  EXPECT_EQ(s.AngleFolded, 0);
  EXPECT_NEAR(s.AngZ[5], 0.0256, 1e-4);
  // Vrv tiny, Vz far above Vrm: c above 3, 2 - c below -1.
  solve(6, 1, kZeroReading, 0.01, 5);
  EXPECT_DOUBLE_EQ(g.RowCos[6], 0.9999999);
  EXPECT_EQ(s.AngleFolded, 1);
}

TEST_F(SolverTest, DegenerateInputsFinishWithNonFiniteValues) {
  solve(1, 0, 0.3, 0.5, 0.5);  // f = 0
  EXPECT_FALSE(std::isfinite(s.Ls));
  EXPECT_FALSE(std::isfinite(s.Cs));
  s.Kv2 = -1e9;  // log of a negative number
  solve(2, 3.6, 0.3, 0.5, 0.5);
  EXPECT_TRUE(std::isnan(s.Vrv));
  EXPECT_TRUE(std::isnan(s.Rho));
}

TEST_F(SolverTest, ParametersComeFromTheBoxTexts) {
  s.RowIndex = 1;
  s.Freq[1] = 3.6;
  s.Vrv = 0.3;
  s.Vrm = 0.5;
  s.Vz = 0.5;
  SolveImpedance(s, g, "50", "1.1", "0.9");
  EXPECT_EQ(g.Rline, 50);
  EXPECT_EQ(s.Kv1, 1.1);
  EXPECT_EQ(s.Kv3, 0.9);
  EXPECT_NE(s.Vz, s.Vrm);
  EXPECT_DOUBLE_EQ(s.Zmag[1], 50 * s.Vz / s.Vrm);
}

TEST_F(SolverTest, OtherRowsKeepTheirResults) {
  solve(1, 3.6, 0.3, 0.5, 0.5);
  const double z1 = s.Zmag[1];
  solve(2, 3.6, 0.2, 0.2, 0.9);
  EXPECT_EQ(s.Zmag[1], z1);
  EXPECT_NEAR(g.RowCos[1], 0.107103, 1e-6);
}

}  // namespace
}  // namespace tav::engine
