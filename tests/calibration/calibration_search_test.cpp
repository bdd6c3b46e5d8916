#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "calibration_fixture.hpp"
#include "engine/number_text.hpp"
#include "reference_calibration.hpp"

namespace tav::calibration::testing {
namespace {

using engine::FormatNumber;
using engine::NumberToText;
using Rows = std::array<ReferenceRow, 4>;

// Four resistors measured on the bridge at 3 V, readings to a tenth of a millivolt.
const Rows kBench{{{"10", "0.8036", "2.2753", "0.3040"},
                   {"27", "0.2859", "1.7377", "0.8227"},
                   {"100", "0.2994", "0.8092", "1.7514"},
                   {"220", "0.7267", "0.3787", "2.1959"}}};

// The readings a perfect bridge would give for `ohms` on Rm 51.4 at 3 V, with a
// detector of exactly `req` and `k`: each solves reading + 0.026 ln(1 + reading k / (Isat req)) = volts.
Rows ExactReadings(double req, double k) {
  const auto reading = [&](double volts) {
    double lo = 0, hi = volts;
    for (int n = 0; n < 200; ++n) {
      const double mid = (lo + hi) / 2;
      (mid + 0.026 * std::log(1 + mid * k / (2.2e-8 * req)) > volts ? hi : lo) = mid;
    }
    return (lo + hi) / 2;
  };
  Rows rows;
  const double ohms[] = {10, 27, 100, 220};
  for (std::size_t i = 0; i < 4; ++i) {
    const double vrm = 3 * 51.4 / (51.4 + ohms[i]);
    const double vz = 3 * ohms[i] / (51.4 + ohms[i]);
    rows[i] = {NumberToText(ohms[i]), NumberToText(reading(std::fabs(vrm - vz) / 2)), NumberToText(reading(vrm)),
               NumberToText(reading(vz))};
  }
  return rows;
}

// Records the progress bar after each write: the one control shown while a search runs.
class ProgressWrites : public toolkit::FormObserver {
 public:
  std::vector<std::array<float, 3>> progress;
  void controlChanged(toolkit::Control& c) override {
    if (c.kind() != toolkit::ControlKind::ProgressBar) return;
    const auto& bar = static_cast<const toolkit::ProgressBar&>(c);
    progress.push_back({bar.min(), bar.max(), bar.value()});
  }
  void formOpened(toolkit::Form&) override {}
  void formClosed(toolkit::Form&) override {}
  void formRaised(toolkit::Form&) override {}
};

class SearchTest : public CalibrationWindowTest {
 protected:
  void typeRows(const Rows& rows) {
    for (int i = 1; i <= 4; ++i) {
      const auto& r = rows[static_cast<std::size_t>(i - 1)];
      typeRow(i, r.r, r.vrv, r.vrm, r.vz);
    }
  }

  // The window must end exactly where the plain re-implementation ends, in every field
  // and every text.
  void expectWindowEquals(const ReferenceCalibration& ref) {
    EXPECT_EQ(state().Vrv, ref.vrv);
    EXPECT_EQ(state().Vrm, ref.vrm);
    EXPECT_EQ(state().Vz, ref.vz);
    EXPECT_EQ(state().Zmag, ref.zmag);
    EXPECT_EQ(state().Cosine, ref.cosine);
    EXPECT_EQ(state().AngZ, ref.angZ);
    EXPECT_EQ(state().CosFolded, ref.cosFolded);
    const double CalibrationState::*fields[][3] = {
        {&CalibrationState::RefZ1, &CalibrationState::RefCos1, &CalibrationState::RefAng1},
        {&CalibrationState::RefZ2, &CalibrationState::RefCos2, &CalibrationState::RefAng2},
        {&CalibrationState::RefZ3, &CalibrationState::RefCos3, &CalibrationState::RefAng3},
        {&CalibrationState::RefZ4, &CalibrationState::RefCos4, &CalibrationState::RefAng4}};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(state().*fields[i][0], ref.results[i].z) << i;
      EXPECT_EQ(state().*fields[i][1], ref.results[i].cos) << i;
      EXPECT_EQ(state().*fields[i][2], ref.results[i].ang) << i;
    }
    EXPECT_EQ(state().RefReq, ref.req);
    EXPECT_EQ(state().K1, ref.k1);
    EXPECT_EQ(state().K2, ref.k2);
    EXPECT_EQ(state().K3, ref.k3);
    EXPECT_EQ(state().TotalError, ref.total);
    EXPECT_EQ(state().LastError, ref.last);
    EXPECT_EQ(state().BestError, ref.best);
    EXPECT_EQ(state().StepIndex, ref.stepIndex);
    EXPECT_EQ(state().PassIndex, ref.passIndex);
    EXPECT_EQ(text("Reqtxt"), ref.reqText);
    EXPECT_EQ(text("K1txt"), ref.k1Text);
    EXPECT_EQ(text("K2txt"), ref.k2Text);
    EXPECT_EQ(text("K3txt"), ref.k3Text);
    EXPECT_EQ(text("Errortxt"), ref.errorText);
    for (int i = 1; i <= 4; ++i) {
      const auto& r = ref.results[static_cast<std::size_t>(i - 1)];
      EXPECT_EQ(text(row("Z", i)), r.zText) << i;
      EXPECT_EQ(text(row("Cos", i)), r.cosText) << i;
      EXPECT_EQ(text(row("Ang", i)), r.angText) << i;
    }
  }

  const toolkit::ProgressBar& progress() { return window.form().get<toolkit::ProgressBar>("ProgressBar1"); }
};

TEST_F(SearchTest, MatchesAStraightforwardRunOfTheSteps) {
  typeRows(kBench);
  click("btnSave1");
  ProgressWrites observed;
  window.form().setObserver(&observed);
  click("btnCalibrate");
  window.form().setObserver(nullptr);

  ReferenceCalibration ref(51.4, kBench);
  ref.search();
  expectWindowEquals(ref);
  EXPECT_EQ(observed.progress, ref.progress);

  // The search moved off its start values, so the comparison above means something.
  EXPECT_GT(state().RefReq, 1000);
  EXPECT_NE(text("K1txt"), "0.9");
  EXPECT_NE(text("K3txt"), "0.9");
  EXPECT_EQ(text("Text6"), "Not Saved");
  EXPECT_EQ(progress().min(), 1.0f);
  EXPECT_EQ(progress().max(), 800.0f);
  EXPECT_EQ(progress().value(), 800.0f);
  EXPECT_LE(state().BestError, state().LastError);
}

TEST_F(SearchTest, ShownErrorIsThatOfTheLastTrialACalculateShowsTheFinalConstants) {
  typeRows(kBench);
  click("btnCalibrate");
  const double lastTrial = state().LastError;
  EXPECT_EQ(text("Errortxt"), FormatNumber(lastTrial, "#.####0"));
  click("btnCalculate");
  EXPECT_NE(state().TotalError, lastTrial);
  EXPECT_EQ(text("Errortxt"), NumberToText(state().TotalError));
}

TEST_F(SearchTest, FirstStepAlreadyWorseKeepsTheStartValues) {
  // A bridge whose detector is exactly Req 1000 and K 0.9: every step raises the error.
  const Rows exact = ExactReadings(1000, 0.9);
  typeRows(exact);
  click("btnCalibrate");

  EXPECT_EQ(state().RefReq, 1000);
  EXPECT_EQ(text("Reqtxt"), "1000");
  EXPECT_EQ(text("K1txt"), "0.9");
  EXPECT_EQ(text("K2txt"), "0.9");
  EXPECT_EQ(text("K3txt"), "0.9");
  // Errortxt shows the rejected first K1 step of pass 800, not the best error.
  EXPECT_GT(state().LastError, state().BestError);
  EXPECT_EQ(state().StepIndex, 1);

  ReferenceCalibration ref(51.4, exact);
  ref.search();
  expectWindowEquals(ref);

  click("btnCalculate");
  EXPECT_EQ(state().TotalError, state().BestError);
}

TEST_F(SearchTest, FlatErrorLetsEveryConstantClimbNineStepsAPass) {
  // Against resistors of 1e20 ohms no change of the readings shows in the error.
  Rows flat = kBench;
  for (auto& r : flat) r.r = "1e20";
  typeRows(flat);
  click("btnCalibrate");

  EXPECT_EQ(state().RefReq, 1000 + 699 * 500);
  EXPECT_EQ(text("Reqtxt"), "350500");
  EXPECT_EQ(text("K1txt"), "4.5");  // 0.9 + 800 x 9 x 0.0005
  EXPECT_EQ(text("K3txt"), "4.5");
  EXPECT_NEAR(state().K2, 4.5, 1e-9);
  EXPECT_EQ(state().StepIndex, 11);
  EXPECT_EQ(state().LastError, state().BestError);

  ReferenceCalibration ref(51.4, flat);
  ref.search();
  expectWindowEquals(ref);
}

TEST_F(SearchTest, SecondSearchStartsAgainFromTheStartValues) {
  typeRows(kBench);
  click("btnCalibrate");
  const CalibrationState first = state();
  const std::string k1 = text("K1txt"), k3 = text("K3txt"), error = text("Errortxt");

  type("Reqtxt", "40000");
  type("K1txt", "2");
  type("K2txt", "3");
  type("K3txt", "1.5");
  click("btnCalibrate");
  EXPECT_EQ(state().RefReq, first.RefReq);
  EXPECT_EQ(state().K1, first.K1);
  EXPECT_EQ(state().K2, first.K2);
  EXPECT_EQ(state().K3, first.K3);
  EXPECT_EQ(state().LastError, first.LastError);
  EXPECT_EQ(state().BestError, first.BestError);
  EXPECT_EQ(text("K1txt"), k1);
  EXPECT_EQ(text("K3txt"), k3);
  EXPECT_EQ(text("Errortxt"), error);
}

TEST_F(SearchTest, RunsItsCourseOutsideTheLimitsOfTheEvaluation) {
  typeRows(kBench);
  type("Vrv2txt", "-1");  // logarithm of a negative number in every trial
  click("btnCalibrate");
  // An error that is not a number is never greater: every walk runs to its count.
  EXPECT_EQ(text("Errortxt"), std::string(engine::kNotANumberText));
  EXPECT_EQ(text("Z2txt"), std::string(engine::kNotANumberText));
  EXPECT_TRUE(std::isfinite(state().RefZ1));
  EXPECT_EQ(state().RefReq, 350500);
  EXPECT_EQ(text("K1txt"), "4.5");
  EXPECT_EQ(progress().value(), 800.0f);
  EXPECT_EQ(state().RefR2, 27);
  EXPECT_EQ(text("Text6"), "Not Saved");
}

}  // namespace
}  // namespace tav::calibration::testing
