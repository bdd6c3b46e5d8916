// The hidden constant search, started by a click of the invisible Calibrate button
// after rows 1 to 4 are typed in, checked value for value against a plain
// re-implementation of its steps: every field it leaves, every text the window shows
// when it ends, and the progress bar, the one control shown while it runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <iomanip>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/number_text.hpp"
#include "tests/analyzer/analyzer_fixture.hpp"
#include "tests/analyzer/reference_hidden_search.hpp"

namespace tav::analyzer::testing {
namespace {

using engine::NumberToText;
using engine::ParseNumber;

// Equal, or both not a number.
::testing::AssertionResult Same(double a, double b) {
  if (a == b || (std::isnan(a) && std::isnan(b))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::setprecision(17) << a << " differs from " << b;
}

struct Detector {
  double req, k1, k2, k3;
};

// The four reference resistors read off the bridge on Rm 51.4 at 3 V by a detector of
// exactly `d`: each reading solves reading + 0.026 ln(1 + reading k / (Isat req)) = volts.
// With `decimals` the readings are typed as rounded, otherwise in full.
FourRows BridgeReadings(const Detector& d, std::optional<int> decimals = std::nullopt) {
  const auto reading = [&](double volts, double k) {
    double lo = 0, hi = volts;
    for (int n = 0; n < 200; ++n) {
      const double mid = (lo + hi) / 2;
      (mid + 0.026 * std::log(1 + mid * k / (2.2e-8 * d.req)) > volts ? hi : lo) = mid;
    }
    const double v = (lo + hi) / 2;
    if (!decimals) return NumberToText(v);
    const double scale = std::pow(10.0, *decimals);
    return NumberToText(std::round(v * scale) / scale);
  };
  const double ohms[] = {12.5, 25, 100.3, 199.1};
  const char* freqs[] = {"3.6", "4.2", "5.6", "6.34"};
  FourRows rows;
  for (std::size_t i = 0; i < 4; ++i) {
    const double vrm = 3 * 51.4 / (51.4 + ohms[i]);
    const double vz = 3 * ohms[i] / (51.4 + ohms[i]);
    rows[i] = {freqs[i], reading(std::fabs(vrm - vz) / 2, d.k2), reading(vrm, d.k3), reading(vz, d.k1)};
  }
  return rows;
}

// Records which controls the search changes, and the progress bar after each write.
class SearchLog : public toolkit::FormObserver {
 public:
  std::set<std::string> changed;
  std::vector<ProgressState> progress;
  void controlChanged(toolkit::Control& c) override {
    changed.insert(c.name());
    if (c.kind() == toolkit::ControlKind::ProgressBar) {
      const auto& bar = static_cast<const toolkit::ProgressBar&>(c);
      progress.push_back({bar.min(), bar.max(), bar.value()});
    }
  }
  void formOpened(toolkit::Form&) override {}
  void formClosed(toolkit::Form&) override {}
  void formRaised(toolkit::Form&) override {}
};

class HiddenSearchTest : public AnalyzerWindowTest {
 protected:
  SearchLog log;

  void typeParameters(const std::string& req, const std::string& k1, const std::string& k2, const std::string& k3) {
    type("Rline", "51.4");
    type("ReqTxt", req);
    type("Kv1txt", k1);
    type("Kv2txt", k2);
    type("Kv3txt", k3);
  }

  void typeRows(const FourRows& rows) {
    for (int i = 1; i <= 4; ++i) {
      const ReadingTexts& r = rows[static_cast<std::size_t>(i - 1)];
      typeRow(i, r.freq, r.vrv, r.vrm, r.vz);
    }
  }

  // The reference starts from what the window holds now.
  ReferenceSearch reference(const FourRows& rows) {
    const auto& bar = window.form().get<toolkit::ProgressBar>("ProgressBar1");
    return ReferenceSearch(window.state(), module1, rows, box("Rline").text(), box("Kv1txt").text(),
                           box("Kv3txt").text(), {bar.min(), bar.max(), bar.value()});
  }

  void clickCalibrate() {
    log = {};
    window.form().setObserver(&log);
    button("Calibrate").click();
    window.form().setObserver(nullptr);
  }

  // The window as the reference leaves it; `lsRows` where rows 1 to 4 are in mode Ls,
  // so that the reference knows what they show.
  void expectWindowEquals(const ReferenceSearch& ref, bool lsRows = true) {
    const AnalyzerState& s = window.state();
    const AnalyzerState& r = ref.s;
    EXPECT_EQ(module1.Req, ref.g.Req);
    EXPECT_EQ(module1.Rline, ref.g.Rline);
    EXPECT_EQ(s.Kv1, r.Kv1);
    EXPECT_EQ(s.Kv2, r.Kv2);
    EXPECT_EQ(s.Kv3, r.Kv3);
    EXPECT_EQ(box("ReqTxt").text(), ref.reqText);
    EXPECT_EQ(box("Kv1txt").text(), ref.kv1Text());
    EXPECT_EQ(box("Kv2txt").text(), ref.kv2Text);
    EXPECT_EQ(box("Kv3txt").text(), ref.kv3Text());
    EXPECT_EQ(box("Text1").text(), ref.text1);
    EXPECT_TRUE(Same(s.TotalError, ref.total));
    EXPECT_TRUE(Same(s.BestError, ref.best));
    EXPECT_EQ(s.StepIndex, ref.stepIndex);
    EXPECT_EQ(s.PassIndex, ref.passIndex);
    EXPECT_EQ(s.CosWeight, 140);
    EXPECT_EQ(s.RefR1, 12.5);
    EXPECT_EQ(s.RefR2, 25);
    EXPECT_EQ(s.RefR3, 100.3);
    EXPECT_EQ(s.RefR4, 199.1);
    EXPECT_EQ(s.RowIndex, r.RowIndex);
    EXPECT_EQ(s.AngleFolded, r.AngleFolded);
    // What the last evaluation, of row 4, leaves in the last-row fields.
    for (const auto& [name, a, b] : {std::tuple{"Vrv", s.Vrv, r.Vrv},
                                     {"Vrm", s.Vrm, r.Vrm},
                                     {"Vz", s.Vz, r.Vz},
                                     {"Rho", s.Rho, r.Rho},
                                     {"SWR", s.SWR, r.SWR},
                                     {"Ls", s.Ls, r.Ls},
                                     {"Q", s.Q, r.Q},
                                     {"Cs", s.Cs, r.Cs},
                                     {"D", s.D, r.D},
                                     {"Cp", s.Cp, r.Cp},
                                     {"Rp", s.Rp, r.Rp}}) {
      EXPECT_TRUE(Same(a, b)) << name;
    }
    for (std::size_t i = 1; i <= 4; ++i) {
      SCOPED_TRACE("row " + std::to_string(i));
      EXPECT_TRUE(Same(s.Freq[i], r.Freq[i]));
      EXPECT_TRUE(Same(s.Zmag[i], r.Zmag[i]));
      EXPECT_TRUE(Same(module1.RowCos[i], ref.g.RowCos[i]));
      if (!lsRows) continue;
      EXPECT_TRUE(Same(s.Rpart[i], r.Rpart[i]));
      EXPECT_TRUE(Same(s.Xpart[i], r.Xpart[i]));
      EXPECT_TRUE(Same(s.AngZ[i], r.AngZ[i]));
      const std::string d = std::to_string(i);
      const LsCells shown{label("Z" + d).caption(),  label("AngZ" + d).caption(), label("R" + d + "lab").caption(),
                          label("X" + d).caption(),  label("Rs" + d).caption(),   label("LC" + d).caption(),
                          label("DQ" + d).caption(), label("SWL" + d).caption(),  label("RO" + d).caption()};
      EXPECT_EQ(shown, ref.cells[i - 1]);
    }
    EXPECT_EQ(log.progress, ref.progress);
  }

  // The bar shows every final value in the plain number form, and the fields are the
  // parse of what it shows.
  void expectBarShowsFinalValues() {
    const AnalyzerState& s = window.state();
    EXPECT_EQ(box("ReqTxt").text(), NumberToText(module1.Req));
    EXPECT_EQ(box("Kv1txt").text(), NumberToText(s.Kv1));
    EXPECT_EQ(box("Kv2txt").text(), NumberToText(s.Kv2));
    EXPECT_EQ(box("Kv3txt").text(), NumberToText(s.Kv3));
    EXPECT_EQ(ParseNumber(box("ReqTxt").text()), module1.Req);
    EXPECT_EQ(ParseNumber(box("Kv2txt").text()), s.Kv2);
  }
};

struct SearchCase {
  const char* name;
  FourRows rows;
  const char *req, *k1, *k2, *k3;
  std::optional<double> reqRise;  // what the Req walk must add, where the readings pin it
  friend void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }
};

class SearchCaseTest : public HiddenSearchTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchCaseTest, EndsWhereThePlainStepsEnd) {
  const SearchCase& c = GetParam();
  typeParameters(c.req, c.k1, c.k2, c.k3);
  typeRows(c.rows);
  ReferenceSearch ref = reference(c.rows);
  ref.search();

  clickCalibrate();

  expectWindowEquals(ref);
  expectBarShowsFinalValues();
  if (c.reqRise) {
    EXPECT_EQ(module1.Req, ParseNumber(c.req) + *c.reqRise);
  }

  const auto& progress = window.form().get<toolkit::ProgressBar>("ProgressBar1");
  EXPECT_EQ(progress.min(), 1);
  EXPECT_EQ(progress.max(), 450);
  EXPECT_EQ(progress.value(), 450);
  for (const char* name : {"Calibrate", "ProgressBar1", "Text1"}) {
    EXPECT_FALSE(window.form().find(name)->visible()) << name;
  }
}

const Detector kTrueDetector{150000, 1.03, 0.97, 1.01};

// A negative reading: every error is NaN.
const FourRows kNaNRows{{{"3.6", "0.3", "-1", "0.5"},
                         {"4.2", "0.3", "0.5", "0.5"},
                         {"5.6", "0.3", "0.5", "0.5"},
                         {"6.34", "0.3", "0.5", "0.5"}}};
// Readings so large that the detector's correction is lost below their last digit: the
// error never changes.
const FourRows kFlatRows{{{"3.6", "7.72E+17", "2.2433E+18", "4.577E+17"},
                          {"4.2", "3.945E+17", "1.8534E+18", "8.369E+17"},
                          {"5.6", "3.619E+17", "8.712E+17", "1.8186E+18"},
                          {"6.34", "7.442E+17", "4.854E+17", "2.2144E+18"}}};

INSTANTIATE_TEST_SUITE_P(
    Readings, SearchCaseTest,
    ::testing::Values(
        // Four-decimal readings from a detector that the bar does not match.
        SearchCase{"Bench", BridgeReadings(kTrueDetector, 4), "95000", "1", "1", "1", std::nullopt},
        // The bar already matches the detector exactly: the first step of every walk is worse.
        SearchCase{"FirstStepWorse", BridgeReadings({95000, 1, 1, 1}), "95000", "1", "1", "1", 0.0},
        // With all three constants 0 no reading is corrected, whatever Req: every Req trial
        // has the same error and is accepted.
        SearchCase{"EqualErrorsAccepted", BridgeReadings(kTrueDetector, 4), "95000", "0", "0", "0", 249500.0},
        // The detector's Req lies far above the reach of the walk: the error falls at every step.
        SearchCase{"ErrorKeepsFalling", BridgeReadings({2e6, 1, 1, 1}), "95000", "1", "1", "1", 249500.0},
        // A zero Vrm of row 4 stands for 0.0000001 and, uncorrected with K3 0, gives a |Z| near
        // 1e9 beside small terms: the order of the sum shows in the last digit of the error.
        SearchCase{"WideTerms",
                   {{{"3.6", "0.9512", "2.3016", "0.4119"},
                     {"4.2", "0.8401", "2.0170", "0.7652"},
                     {"5.6", "0.3301", "1.0011", "1.6789"},
                     {"6.34", "0.3", "0", "1.7"}}},
                   "95000",
                   "1",
                   "1",
                   "0",
                   std::nullopt},
        // A negative reading makes every error NaN, which never ends a walk.
        SearchCase{"NaNErrors", kNaNRows, "95000", "1", "1", "1", 249500.0},
        // An error that no step changes: every trial of every walk is accepted.
        SearchCase{"FlatEverywhere", kFlatRows, "95000", "1", "1", "1", 249500.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HiddenSearchTest, AMatchedBridgeKeepsItsConstants) {
  const FourRows rows = BridgeReadings({95000, 1, 1, 1});
  typeParameters("95000", "1", "1", "1");
  typeRows(rows);
  clickCalibrate();
  EXPECT_EQ(box("ReqTxt").text(), "95000");
  EXPECT_EQ(box("Kv1txt").text(), "1");
  EXPECT_EQ(box("Kv2txt").text(), "1");
  EXPECT_EQ(box("Kv3txt").text(), "1");
}

class FullWalksTest : public HiddenSearchTest, public ::testing::WithParamInterface<FourRows> {};

TEST_P(FullWalksTest, EveryWalkRunsToItsBound) {
  typeParameters("95000", "1", "1", "1");
  typeRows(GetParam());
  clickCalibrate();
  EXPECT_EQ(module1.Req, 95000 + 499 * 500);
  // Nine steps kept per walk and pass, 450 passes; K1 and K3 pass through their boxes.
  const AnalyzerState& s = window.state();
  EXPECT_NEAR(s.Kv1, 1 + 450 * 9 * 0.0005, 1e-9);
  EXPECT_NEAR(s.Kv2, 1 + 450 * 9 * 0.0005, 1e-9);
  EXPECT_NEAR(s.Kv3, 1 + 450 * 9 * 0.0005, 1e-9);
  // The last walk, of K1 in pass 450, ran its 10 trials; each pass moved the bar once.
  EXPECT_EQ(s.StepIndex, 11);
  EXPECT_EQ(s.PassIndex, 451);
  EXPECT_EQ(log.progress.size(), 2u + 450u);
}

INSTANTIATE_TEST_SUITE_P(ErrorNeverGreater, FullWalksTest, ::testing::Values(kNaNRows, kFlatRows),
                         [](const auto& info) { return info.index == 0 ? std::string("NaN") : std::string("Flat"); });

TEST_F(HiddenSearchTest, ANaNErrorIsShownAsSuch) {
  typeParameters("95000", "1", "1", "1");
  typeRows(kNaNRows);
  clickCalibrate();
  EXPECT_TRUE(std::isnan(window.state().TotalError));
  EXPECT_EQ(box("Text1").text(), "NaN");
}

TEST_F(HiddenSearchTest, Text1ShowsTheLastTrialNotTheFinalPoint) {
  const FourRows rows = BridgeReadings(kTrueDetector, 4);
  typeParameters("95000", "1", "1", "1");
  typeRows(rows);
  ReferenceSearch ref = reference(rows);
  ref.search();
  // The readings must tell the two apart, or this test shows nothing.
  ReferenceSearch atFinal = ref;
  const std::string finalText = engine::FormatNumber(atFinal.measure(), "#.####0");
  ASSERT_NE(finalText, ref.text1);

  clickCalibrate();
  EXPECT_EQ(box("Text1").text(), ref.text1);
  // The walks moved, so the comparison is not with a search that did nothing.
  EXPECT_GT(module1.Req, 95000);
  EXPECT_NE(box("Kv1txt").text(), "1");
}

TEST_F(HiddenSearchTest, ASecondSearchContinuesFromTheFirst) {
  const FourRows rows = BridgeReadings(kTrueDetector, 4);
  typeParameters("95000", "1", "1", "1");
  typeRows(rows);
  ReferenceSearch ref = reference(rows);
  ref.search();
  ref.search();

  clickCalibrate();
  const double req1 = module1.Req;
  const AnalyzerState first = window.state();
  clickCalibrate();

  expectWindowEquals(ref);
  expectBarShowsFinalValues();
  const AnalyzerState& s = window.state();
  EXPECT_GE(module1.Req, req1);
  // Only the text round trips can take a last digit off.
  EXPECT_GE(s.Kv1, first.Kv1 - 1e-12);
  EXPECT_GE(s.Kv2, first.Kv2 - 1e-12);
  EXPECT_GE(s.Kv3, first.Kv3 - 1e-12);
}

TEST_F(HiddenSearchTest, RowsOneToFourShowTheFinalConstants) {
  typeParameters("95000", "1", "1", "1");
  typeRows(BridgeReadings(kTrueDetector, 4));
  clickMode(2, 1);
  clickMode(3, 2);
  clickCalibrate();
  const RowTexts shown[] = {read(1), read(2), read(3), read(4)};
  button("btnCalcAll").click();
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(shown[row - 1], read(row)) << "row " << row;
}

TEST_F(HiddenSearchTest, RowsFiveToEightAreNeitherReadNorChanged) {
  typeParameters("95000", "1", "1", "1");
  typeRows(BridgeReadings(kTrueDetector, 4));
  typeRow(5, "7.12", "0.3", "0.5", "0.5");
  typeRow(6, "8.55", "0.41", "0.62", "0.33");
  typeRow(7, "14.89", "0.2", "0.4", "0.7");
  typeRow(8, "abc", "", "0", "1");
  clickMode(6, 1);
  clickMode(7, 2);
  button("btnCalcAll").click();

  std::vector<RowTexts> before;
  for (int row = 5; row <= 8; ++row) before.push_back(read(row));
  const AnalyzerState s0 = window.state();
  const store::Module1 m0 = module1;

  clickCalibrate();

  const AnalyzerState& s = window.state();
  for (int row = 5; row <= 8; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const auto r = static_cast<std::size_t>(row);
    EXPECT_EQ(read(row), before[r - 5]);
    EXPECT_EQ(s.Freq[r], s0.Freq[r]);
    EXPECT_EQ(s.Zmag[r], s0.Zmag[r]);
    EXPECT_EQ(s.Rpart[r], s0.Rpart[r]);
    EXPECT_EQ(s.Xpart[r], s0.Xpart[r]);
    EXPECT_EQ(s.AngZ[r], s0.AngZ[r]);
    EXPECT_EQ(module1.RowCos[r], m0.RowCos[r]);
  }
  ASSERT_TRUE(log.changed.contains("Z4"));
  for (int row = 5; row <= 8; ++row) {
    const RowNames n = RowControlNames(row);
    for (const std::string* name : {&n.freq, &n.vrv, &n.vrm, &n.vz, &n.mode, &n.z, &n.angZ, &n.r, &n.x, &n.rsp, &n.rs,
                                    &n.lsp, &n.lc, &n.qd, &n.dq, &n.swl, &n.ro}) {
      EXPECT_FALSE(log.changed.contains(*name)) << *name;
    }
  }
}

TEST_F(HiddenSearchTest, SearchOfAClosedWindowChangesNothing) {
  typeParameters("95000", "1", "1", "1");
  typeRows(BridgeReadings(kTrueDetector, 4));
  window.form().close();
  window.SearchAnalyzerConstants();
  EXPECT_EQ(module1.Req, 95000);
  EXPECT_EQ(window.state().Kv2, 1);
  EXPECT_EQ(window.state().PassIndex, 0);
}

}  // namespace
}  // namespace tav::analyzer::testing
