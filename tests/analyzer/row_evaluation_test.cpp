// Row evaluation as the user sees it: readings typed into a row, the row calculated,
// the texts and colours of its cells read back.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/number_text.hpp"
#include "tests/analyzer/analyzer_fixture.hpp"

namespace tav::analyzer::testing {
namespace {

// Types readings into rows, evaluates them by a mode click or btnCalcAll, and compares the cells
// with known results. Typing alone changes no cell, so a test has to type first and trigger the
// evaluation afterwards. A mode click also moves the row to its next mode, whereas btnCalcAll
// keeps the modes and works through rows 1 to 8. Fields of the state without a row index, such as
// Ls, Cs and SWR, hold the row evaluated last, which decides when a test can read them.
constexpr const char* kWhiteText = "#FFFFFF";
// Colour of the angle cell when the evaluation folded the cosine; an unfolded one sets white.
constexpr const char* kFoldedText = "#FFC0C0";

// Built by appending: GCC 12's optimiser warns falsely (-Wrestrict) on "Z" + to_string.
std::string ZCell(int row) {
  std::string name = "Z";
  name += std::to_string(row);
  return name;
}

class RowEvaluationTest : public AnalyzerWindowTest {
 protected:
  // The base set-up has to come first, because the parameters are typed into the window's boxes.
  void SetUp() override {
    AnalyzerWindowTest::SetUp();
    typeWorkedParameters();
  }
};

struct WorkedModeCase {
  const char* mode;
  // The Ls case needs 3 clicks, a full round: with none, the row would be in the right mode but
  // never evaluated.
  int clicks;  // from a fresh row in mode "Ls"
  RowTexts expected;
  friend void PrintTo(const WorkedModeCase& c, std::ostream* os) { *os << c.mode; }
};

class WorkedRowTest : public RowEvaluationTest, public ::testing::WithParamInterface<WorkedModeCase> {};

TEST_P(WorkedRowTest, ShowsTheRowUnderItsMode) {
  const WorkedModeCase& c = GetParam();
  typeRow(1, "3.6", "0.3", "0.5", "0.5");
  clickMode(1, c.clicks);
  EXPECT_EQ(modeButton(1).caption(), c.mode);
  EXPECT_EQ(read(1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(ThreeModes, WorkedRowTest,
                         ::testing::Values(WorkedModeCase{"Ls",
                                                          3,
                                                          {"51.40", "83.9", "5.51", "51.10", "Rs", "5.51", "Ls",
                                                           "2.259uH", "Q", "9.28", "18.62", "0.898", kWhiteText}},
                                           WorkedModeCase{"Cs",
                                                          1,
                                                          {"51.40", "-83.9", "5.51", "-51.10", "Rs", "5.51", "Cs",
                                                           "865.09pF", "D", "0.11", "18.62", "0.898", kWhiteText}},
                                           WorkedModeCase{"Cp",
                                                          2,
                                                          {"51.40", "-83.9", "5.51", "-51.10", "Rp", "479.91", "Cp",
                                                           "855.16pF", "D", "0.11", "18.62", "0.898", kWhiteText}}),
                         [](const auto& info) { return std::string(info.param.mode); });

TEST_F(RowEvaluationTest, CalcAllShowsAFreshRowInModeLs) {
  typeRow(1, "3.6", "0.3", "0.5", "0.5");
  button("btnCalcAll").click();
  // The mode captions are still the designer's, "Ls " with its space.
  EXPECT_EQ(read(1), (RowTexts{"51.40", "83.9", "5.51", "51.10", "Rs", "5.51", "Ls ", "2.259uH", "Q", "9.28", "18.62",
                               "0.898", kWhiteText}));
}

TEST_F(RowEvaluationTest, TypingIntoARowEvaluatesNothing) {
  const RowTexts designer = read(2);
  typeRow(2, "3.6", "0.3", "0.5", "0.5");
  EXPECT_EQ(read(2), designer);
  EXPECT_EQ(label("Z2").caption(), "- - - ");
  EXPECT_EQ(label("LC2").caption(), "- - -");

  button("btnCalcAll").click();
  const RowTexts evaluated = read(2);
  typeRow(2, "7", "0.2", "0.2", "0.9");
  // The second set of readings would give other results, so unchanged cells prove that typing
  // alone does not evaluate even a row that already shows numbers.
  EXPECT_EQ(read(2), evaluated);
}

TEST_F(RowEvaluationTest, CapacitanceAboveOneThousandPicofaradsIsShownInNanofarads) {
  typeRow(3, "3.6", "0.05", "0.5", "0.6");
  clickMode(3, 1);
  EXPECT_EQ(label("LC3").caption(), "2.12nF");
  // The stored value is the one shown, in nF.
  EXPECT_NEAR(window.state().Cs, 2.11804, 1e-5);
  // Parallel capacitance stays in picofarads however large.
  typeRow(3, "0.1", "0.3", "0.5", "0.5");
  // One more click moves the row from Cs to Cp. At 0.1 instead of 3.6 MHz the capacitance is 36
  // times the worked 855.16 pF, about 30786 pF.
  clickMode(3, 1);
  EXPECT_EQ(modeButton(3).caption(), "Cp");
  EXPECT_EQ(label("LC3").caption(), "30785.89pF");
}

TEST_F(RowEvaluationTest, FoldedCosineColoursTheAngleCellUntilTheNextUnfoldedEvaluation) {
  // Row 2's angle cell starts in the window background; any evaluation sets its colour.
  EXPECT_EQ(label("AngZ2").backColor(), toolkit::Color::system(toolkit::SystemColor::WindowBackground));
  typeRow(2, "3.6", "0.2", "0.2", "0.9");
  clickMode(2, 3);
  // The cells agree with each other: 170.51 at 37.5 degrees splits into 135.30 and 103.76 ohms,
  // and 103.76 / 135.30 gives the Q of 0.77.
  EXPECT_EQ(read(2), (RowTexts{"170.51", "37.5", "135.30", "103.76", "Rs", "135.30", "Ls", "4.587uH", "Q", "0.77",
                               "4.33", "0.625", kFoldedText}));
  // The colour belongs to the row: evaluating another row leaves it.
  typeRow(1, "3.6", "0.3", "0.5", "0.5");
  clickMode(1, 3);
  EXPECT_EQ(read(2).angleColor, kFoldedText);
  EXPECT_EQ(read(1).angleColor, kWhiteText);

  typeRow(2, "3.6", "0.3", "0.5", "0.5");
  button("btnCalcAll").click();
  EXPECT_EQ(read(2).angleColor, kWhiteText);
  EXPECT_EQ(label("AngZ2").caption(), "83.9");
}

TEST_F(RowEvaluationTest, RowWithoutReadingsComesOutResistive) {
  for (const char* empty : {"0", ""}) {
    SCOPED_TRACE(std::string("reading text \"") + empty + "\"");
    typeRow(4, "3.6", empty, empty, empty);
    button("btnCalcAll").click();
    const RowTexts t = read(4);
    EXPECT_EQ(t.z, "51.40");
    EXPECT_EQ(t.angZ, "0.0");
    EXPECT_EQ(t.angleColor, kWhiteText);
    EXPECT_EQ(t.r, "51.40");
    EXPECT_EQ(t.rs, "51.40");
    EXPECT_EQ(t.dq, "0.00");
    EXPECT_EQ(t.ro, "0.000");
    EXPECT_EQ(t.swl, "1.00");
    // The reactance need not be exactly zero. A remainder of 0.03 ohms against 51.40 is an angle
    // of about 0.03 degrees, which still shows as 0.0.
    EXPECT_NEAR(engine::ParseNumber(t.x), 0, 0.03);
  }
}

TEST_F(RowEvaluationTest, StandingWaveRatioOfOneHundredOrMoreShowsAsAbove100) {
  // Nothing across Z against a large Vrm: |Z| next to nothing, Rho next to 1.
  typeRow(5, "3.6", "0", "10", "0");
  clickMode(5, 3);
  // The ratio is (1 + Rho) / (1 - Rho). A Rho that rounds to 1.000 is at least 0.9995, which puts
  // the ratio near 4000 or higher, far past the limit.
  EXPECT_GE(window.state().SWR, 100);
  EXPECT_EQ(label("SWL5").caption(), ">100");
  EXPECT_EQ(label("RO5").caption(), "1.000");
  // Below 100 the ratio is a number again.
  typeRow(5, "3.6", "0.3", "0.5", "0.5");
  button("btnCalcAll").click();
  EXPECT_EQ(label("SWL5").caption(), "18.62");
}

TEST_F(RowEvaluationTest, CapacitiveModesLeaveTheRowsAngleAndReactanceNegated) {
  typeRow(6, "3.6", "0.3", "0.5", "0.5");
  clickMode(6, 1);
  EXPECT_NEAR(window.state().AngZ[6], -83.8516, 1e-4);
  EXPECT_NEAR(window.state().Xpart[6], -51.1043, 1e-4);
  EXPECT_NEAR(window.state().Rpart[6], 5.50511, 1e-5);
  // Two clicks lead through Cp back to Ls. Each evaluation starts from fresh solver results, so
  // the sign is set anew and does not flip back and forth.
  clickMode(6, 2);
  EXPECT_NEAR(window.state().AngZ[6], 83.8516, 1e-4);
  EXPECT_NEAR(window.state().Xpart[6], 51.1043, 1e-4);
}

TEST_F(RowEvaluationTest, ZeroFrequencyStillCompletesTheRow) {
  typeRow(7, "0", "0.3", "0.5", "0.5");
  clickMode(7, 3);
  EXPECT_EQ(label("Z7").caption(), "51.40");
  EXPECT_EQ(label("AngZ7").caption(), "83.9");
  // The inductance divides by the frequency, so it has no finite value here. The text of the
  // number is left open below; only its unit is checked.
  EXPECT_FALSE(std::isfinite(window.state().Ls));
  EXPECT_NE(label("LC7").caption(), "- - -");
  EXPECT_EQ(label("LC7").caption().substr(label("LC7").caption().size() - 2), "uH");
}

TEST_F(RowEvaluationTest, ParametersAreReadFromTheirBoxesAtEvaluation) {
  typeRow(1, "3.6", "0.3", "0.5", "0.5");
  type("Rline", "50");
  button("btnCalcAll").click();
  // Vrm and Vz are equal in this row, so |Z| equals Rline and follows it from 51.40 to 50.00. With
  // both K factors at 1 nothing shifts that; the later values 1.2 and 0.9 do.
  EXPECT_EQ(label("Z1").caption(), "50.00");

  // K1 and K3 take effect through their boxes at the next evaluation; K2 through its
  // change event.
  type("Kv1txt", "1.2");
  type("Kv3txt", "0.9");
  EXPECT_EQ(window.state().Kv1, 1);
  EXPECT_EQ(window.state().Kv3, 1);
  EXPECT_EQ(label("Z1").caption(), "50.00");
  button("btnCalcAll").click();
  EXPECT_EQ(window.state().Kv1, 1.2);
  EXPECT_EQ(window.state().Kv3, 0.9);
  EXPECT_NE(label("Z1").caption(), "50.00");
}

TEST_F(RowEvaluationTest, CalcAllEvaluatesEveryRowUnderItsOwnMode) {
  clickMode(2, 1);  // Cs
  clickMode(3, 2);  // Cp
  for (int row = 1; row <= 3; ++row) typeRow(row, "3.6", "0.3", "0.5", "0.5");
  typeRow(8, "3.6", "0.2", "0.2", "0.9");
  button("btnCalcAll").click();

  EXPECT_EQ(modeButton(1).caption(), "Ls");
  EXPECT_EQ(modeButton(2).caption(), "Cs");
  EXPECT_EQ(modeButton(3).caption(), "Cp");
  EXPECT_EQ(label("LC1").caption(), "2.259uH");
  EXPECT_EQ(label("AngZ1").caption(), "83.9");
  EXPECT_EQ(label("LC2").caption(), "865.09pF");
  EXPECT_EQ(label("AngZ2").caption(), "-83.9");
  EXPECT_EQ(label("Rs3").caption(), "479.91");
  EXPECT_EQ(label("LC3").caption(), "855.16pF");
  EXPECT_EQ(label("X3").caption(), "-51.10");
  // The start-up readings of rows 4 to 7 are evaluated too.
  for (int row = 4; row <= 7; ++row) EXPECT_NE(label(ZCell(row)).caption(), "- - - ") << row;

  // The last-row results are row 8's: the folded one.
  EXPECT_EQ(window.state().RowIndex, 8);
  EXPECT_EQ(window.state().AngleFolded, 1);
  EXPECT_NEAR(window.state().SWR, 4.32939, 1e-5);
  EXPECT_EQ(label("SWL8").caption(), "4.33");
}

TEST_F(RowEvaluationTest, EvaluatingOutsideTheRowsOrOnAClosedWindowDoesNothing) {
  typeRow(1, "3.6", "0.3", "0.5", "0.5");
  // Rows run from 1 to 8, so 0, 9 and -1 are ignored without an error, and RowIndex keeps the 0
  // that means no row was evaluated.
  window.EvaluateRow(0);
  window.EvaluateRow(9);
  window.CycleRowMode(-1);
  EXPECT_EQ(window.state().RowIndex, 0);
  EXPECT_EQ(label("Z1").caption(), "- - - ");

  window.form().close();
  // The commands are called directly because the closed form has no controls to click. RowIndex
  // would become 1 or 8 if one of them still evaluated.
  window.EvaluateRow(1);
  window.CycleRowMode(1);
  window.btnCalcAll_Click();
  window.SelectNextCalibration();
  EXPECT_EQ(window.state().RowIndex, 0);
}

TEST_F(RowEvaluationTest, EachEvaluationIsReportedOnceWithTheRowsValuesStillInTheState) {
  struct Heard {
    int row;
    double ls;
    std::string mode;
  };
  std::vector<Heard> heard;
  window.onRowEvaluated = [&](int row) {
    // The values are copied inside the callback, since the next row of btnCalcAll overwrites Ls.
    heard.push_back({row, window.state().Ls, window.rowTexts(row).mode});
    EXPECT_EQ(window.state().RowIndex, row);
  };
  typeRow(2, "3.6", "0.3", "0.5", "0.5");
  typeRow(5, "7.2", "0.3", "0.5", "0.5");
  clickMode(2, 1);
  button("btnCalcAll").click();
  window.EvaluateRow(9);  // no row: nothing to report

  // One report comes from the mode click and eight from btnCalcAll. The click takes index 0, so
  // from there on the index equals the row number.
  ASSERT_EQ(heard.size(), 9u);
  EXPECT_EQ(heard[0].row, 2);
  EXPECT_EQ(heard[0].mode, "Cs");
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(heard[static_cast<std::size_t>(i)].row, i);
  // Row 5 at twice row 2's frequency has half its inductance: the value heard is the row's.
  EXPECT_NEAR(heard[5].ls, heard[2].ls / 2, 1e-12);
  EXPECT_EQ(heard[5].mode, "Ls");
  EXPECT_EQ(window.rowTexts(5).vrv, "0.3");
  EXPECT_EQ(window.rowTexts(5).vrm, "0.5");
  EXPECT_EQ(window.rowTexts(5).vz, "0.5");
  // Asking for the texts of a row that does not exist throws, whereas EvaluateRow quietly ignores
  // such a number.
  EXPECT_THROW(window.rowTexts(0), std::out_of_range);
}

TEST_F(RowEvaluationTest, ReopenedWindowStartsFromItsDesignAndEvaluatesAgain) {
  typeRow(1, "3.6", "0.3", "0.5", "0.5");
  clickMode(1, 1);
  window.form().close();
  // The window's own variables outlive its controls.
  EXPECT_NEAR(window.state().Zmag[1], 51.4, 1e-9);

  window.form().show();
  EXPECT_EQ(modeButton(1).caption(), "Ls");
  EXPECT_EQ(label("Z1").caption(), "- - - ");
  // Reopening restored the designer's texts, so parameters and readings have to be typed again.
  // The mode is back at Ls as well, which is why a single click reaches Cs.
  typeWorkedParameters();
  typeRow(1, "3.6", "0.3", "0.5", "0.5");
  clickMode(1, 1);
  EXPECT_EQ(label("LC1").caption(), "865.09pF");
}

// ---- keys ----

// Enter in any of a row's four boxes evaluates that row alone, in the mode it has.
class EnterInARowBoxTest : public RowEvaluationTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EnterInARowBoxTest, EvaluatesThatRowKeepingItsMode) {
  clickMode(3, 1);  // Cs, evaluated with the start-up readings
  typeRow(3, "3.6", "0.3", "0.5", "0.5");
  typeRow(2, "3.6", "0.3", "0.5", "0.5");
  EXPECT_TRUE(window.form().pressKey(toolkit::Key::Enter, &box(GetParam())));
  EXPECT_EQ(modeButton(3).caption(), "Cs");
  EXPECT_EQ(label("LC3").caption(), "865.09pF");
  EXPECT_EQ(label("AngZ3").caption(), "-83.9");
  EXPECT_EQ(label("Z2").caption(), "- - - ");
  EXPECT_EQ(modeButton(2).caption(), "Ls");
}

INSTANTIATE_TEST_SUITE_P(EveryBoxOfTheRow, EnterInARowBoxTest,
                         ::testing::Values("Freq3", "Vrv3txt", "Vrm3txt", "Vz3txt"));

TEST_F(RowEvaluationTest, EnterElsewhereEvaluatesNothing) {
  // The parameter bar, a hidden box, and no focus at all.
  for (toolkit::Control* focus :
       {static_cast<toolkit::Control*>(&box("Rline")), static_cast<toolkit::Control*>(&box("Kv2txt")),
        static_cast<toolkit::Control*>(&box("Vs1txt")), static_cast<toolkit::Control*>(&modeButton(1)),
        static_cast<toolkit::Control*>(nullptr)}) {
    EXPECT_FALSE(window.form().pressKey(toolkit::Key::Enter, focus));
  }
  for (int row = 1; row <= 8; ++row) EXPECT_EQ(label(ZCell(row)).caption(), "- - - ") << row;
}

TEST_F(RowEvaluationTest, F9IsCalcAllWhereverTheFocusIs) {
  clickMode(2, 1);  // Cs
  typeRow(2, "3.6", "0.3", "0.5", "0.5");
  EXPECT_TRUE(window.form().pressKey(toolkit::Key::F9, &box("Rline")));
  for (int row = 1; row <= 8; ++row) EXPECT_NE(label(ZCell(row)).caption(), "- - - ") << row;
  EXPECT_EQ(modeButton(2).caption(), "Cs");
  EXPECT_EQ(label("LC2").caption(), "865.09pF");
  // Escape and Ctrl+W leave the main window open: closing it saves and may end the run.
  EXPECT_FALSE(window.form().pressKey(toolkit::Key::Escape));
  EXPECT_FALSE(window.form().pressKey(toolkit::Key::CtrlW));
  EXPECT_TRUE(window.form().isOpen());
}

}  // namespace
}  // namespace tav::analyzer::testing
