// Row results taken from the analyzer window at each evaluation, against what the
// window shows for the row.
#include "windows/analyzer/row_result.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"
#include "results/results_book.hpp"
#include "windows/analyzer/analyzer_window.hpp"

namespace tav::results {
namespace {

using engine::FormatNumber;

// Fixture with a shown analyzer window whose evaluations are recorded in a book. A test types into
// controls by name, triggers evaluations, then compares book.row(n) with the label captions or
// with the solver. Members are constructed in declaration order, so module1 has to stay above
// window, which is built from it.
class RowResultTest : public ::testing::Test {
 protected:
  store::Module1 module1;
  analyzer::AnalyzerWindow window{module1};
  ResultsBook book;

  void SetUp() override {
    window.form().show();
    // Recording is connected before anything is typed, so the evaluations a test triggers reach
    // the book.
    RecordEvaluations(window, book);
    // The explicit std::pair on the first entry gives the list its element type; the other entries
    // are converted to it. The 51.4 and 95000 are repeated as expected values in later tests, so
    // change them together.
    for (const auto& [b, text] :
         {std::pair{"Rline", "51.4"}, {"ReqTxt", "95000"}, {"Kv1txt", "1"}, {"Kv2txt", "1"}, {"Kv3txt", "1"}}) {
      type(b, text);
    }
  }

  void type(const std::string& name, const std::string& text) {
    window.form().get<toolkit::TextBox>(name).userEdit(text);
  }
  std::string cell(const std::string& name) const { return window.form().get<toolkit::Label>(name).caption(); }
  // The arguments follow the column order of the readings tables: row 2 with "4.2" first fills
  // Freq2, then Vrv2txt, Vrm2txt and Vz2txt. The frequency box has no "txt" suffix.
  void typeRow(int row, const char* f, const char* vrv, const char* vrm, const char* vz) {
    const std::string n = std::to_string(row);
    type("Freq" + n, f);
    type("Vrv" + n + "txt", vrv);
    type("Vrm" + n + "txt", vrm);
    type("Vz" + n + "txt", vz);
  }
  // Each click moves the row to its next mode and evaluates it. On a fresh row one click gives Cs,
  // two give Cp and three give Ls.
  void clickMode(int row, int times) {
    for (int k = 0; k < times; ++k) window.form().get<toolkit::CommandButton>("Command" + std::to_string(row)).click();
  }
};

TEST_F(RowResultTest, EveryRowKeepsItsOwnValuesThroughCalcAll) {
  // The readings differ from row to row, so a result stored under the wrong row shows up as a
  // mismatch.
  const char* readings[][4] = {{"3.6", "0.3", "0.5", "0.5"},   {"4.2", "0.05", "0.5", "0.6"},
                               {"5.6", "0.2", "0.2", "0.9"},   {"7.1", "0.35", "0.5", "0.3"},
                               {"1.8", "0.3", "0.5", "0.5"},   {"14.2", "0.1", "0.4", "0.7"},
                               {"21.5", "0.25", "0.6", "0.4"}, {"28", "0.05", "0.5", "0.6"}};
  for (int i = 1; i <= 8; ++i) {
    const auto& r = readings[i - 1];
    typeRow(i, r[0], r[1], r[2], r[3]);
  }
  // Modes Ls, Cs, Cp in turn (the clicks evaluate too; Calc All then again).
  for (int i = 1; i <= 8; ++i) clickMode(i, (i % 3 == 1) ? 3 : (i % 3 == 2 ? 1 : 2));
  window.btnCalcAll_Click();

  for (int i = 1; i <= 8; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const std::string n = std::to_string(i);
    const analyzer::RowResult& r = book.row(i);
    ASSERT_TRUE(r.evaluated);
    EXPECT_EQ(r.row, i);
    EXPECT_EQ(r.freq, engine::ParseNumber(readings[i - 1][0]));
    EXPECT_EQ(r.vrv, engine::ParseNumber(readings[i - 1][1]));
    // The book holds unrounded numbers, so each is formatted with the pattern its label uses
    // before comparing. A changed display pattern has to be changed here too.
    EXPECT_EQ(FormatNumber(r.zmag, "##.#0"), cell("Z" + n));
    EXPECT_EQ(FormatNumber(r.angZ, "##0.0"), cell("AngZ" + n));
    EXPECT_EQ(FormatNumber(r.r, "##0.#0"), cell("R" + n + "lab"));
    EXPECT_EQ(FormatNumber(r.x, "#0.#0"), cell("X" + n));
    EXPECT_EQ(FormatNumber(r.rsOrRp, "###0.#0"), cell("Rs" + n));
    EXPECT_EQ(FormatNumber(r.rho, "#0.##0"), cell("RO" + n));
    // From 100 upwards, 100 included, the label shows only ">100", while the result keeps the
    // number.
    EXPECT_EQ(r.swr >= 100 ? ">100" : FormatNumber(r.swr, "##0.#0"), cell("SWL" + n));
    // Checked both ways: a folded row must have this background, and any other row must not.
    EXPECT_EQ(r.folded, window.form().get<toolkit::Label>("AngZ" + n).backColor() == toolkit::Color::fromRgb(0xFFC0C0));
    EXPECT_EQ(engine::Caption(r.mode), cell("Lsp" + n));
    // The mode decides what the shared LC and DQ labels show: inductance and Q for Ls, capacitance
    // and D for Cs and Cp.
    if (r.mode == engine::RowMode::Ls) {
      EXPECT_GT(r.x, 0);
      EXPECT_EQ(FormatNumber(r.ls, "#0.##0uH"), cell("LC" + n));
      EXPECT_EQ(FormatNumber(r.q, "###0.#0"), cell("DQ" + n));
    } else if (r.mode == engine::RowMode::Cs) {
      EXPECT_LT(r.x, 0);
      // Strictly above 1000 pF the label switches to nanofarads, so 2118.04 reads "2.12nF" while
      // exactly 1000 stays in pF.
      EXPECT_EQ(r.cs > 1000 ? FormatNumber(r.cs / 1000, "###0.#0nF") : FormatNumber(r.cs, "###0.#0pF"), cell("LC" + n));
      EXPECT_EQ(FormatNumber(r.d, "###0.#0"), cell("DQ" + n));
    } else {
      EXPECT_LT(r.x, 0);
      // In Cp mode the Rs label carries the parallel resistance.
      EXPECT_EQ(r.rsOrRp, r.rp);
      EXPECT_EQ(FormatNumber(r.cp, "###0.#0pF"), cell("LC" + n));
      EXPECT_EQ(FormatNumber(r.d, "###0.#0"), cell("DQ" + n));
    }
  }
}

TEST_F(RowResultTest, CapacitanceShownInNanofaradsIsKeptInPicofaradsToTheLastBit) {
  typeRow(1, "3.6", "0.05", "0.5", "0.6");
  clickMode(1, 1);  // Cs: "2.12nF"
  ASSERT_EQ(cell("LC1"), "2.12nF");
  const double csShownAsNanofarads = book.row(1).cs;
  clickMode(1, 1);  // Cp leaves the solver's Cs as it is
  EXPECT_EQ(csShownAsNanofarads, book.row(1).cs);
  // Reading the caption back would give 2120, so this tolerance shows that the stored value was
  // not taken from the rounded text.
  EXPECT_NEAR(csShownAsNanofarads, 2118.04, 0.01);
}

// The values that no mode changes are the solver's own, whatever the row shows.
TEST_F(RowResultTest, ValuesAreTheSolversForTheRowsInputs) {
  typeRow(2, "3.6", "0.05", "0.5", "0.6");
  typeRow(3, "14.2", "0.1", "0.4", "0.7");
  // A factor other than 1 makes a mix-up between the three Kv inputs visible. It is typed before
  // the clicks so that both evaluations use it.
  type("Kv3txt", "1.02");
  clickMode(2, 1);  // Cs, in nF
  clickMode(3, 2);  // Cp
  for (int row : {2, 3}) {
    SCOPED_TRACE("row " + std::to_string(row));
    const analyzer::RowResult& r = book.row(row);
    const double f = row == 2 ? 3.6 : 14.2;
    const engine::RowReadings in =
        row == 2 ? engine::RowReadings{f, 0.05, 0.5, 0.6} : engine::RowReadings{f, 0.1, 0.4, 0.7};
    // The same inputs as the window's, in the solver's argument order. The comparisons below are
    // exact, so even the way pi is computed matters.
    const engine::ImpedanceResult x =
        engine::SolveImpedance(in, {51.4, 95000, 1, 1, 1.02, engine::kDetectorSaturationCurrent, 4 * std::atan(1.0)});
    EXPECT_EQ(r.zmag, x.zmag);
    EXPECT_EQ(r.r, x.r);
    // Both rows are in capacitive modes, where the recorded reactance and angle have the opposite
    // sign to the solver's.
    EXPECT_EQ(r.x, -x.x);
    EXPECT_EQ(r.angZ, -x.angZ);
    EXPECT_EQ(r.ls, x.ls);
    EXPECT_EQ(r.q, x.q);
    EXPECT_EQ(r.cs, x.cs);
    EXPECT_EQ(r.d, x.d);
    EXPECT_EQ(r.cp, x.cp);
    EXPECT_EQ(r.rp, x.rp);
    EXPECT_EQ(r.rho, x.rho);
    EXPECT_EQ(r.swr, x.swr);
    EXPECT_EQ(r.rsOrRp, row == 2 ? x.r : x.rp);
  }
}

TEST_F(RowResultTest, ReadingsAsTypedAndTheRmOfEachEvaluation) {
  typeRow(1, "3.6", "", "0.5", "abc");
  clickMode(1, 1);
  // Changed between the two evaluations: row 1 is not evaluated again and keeps 51.4, while row 2
  // picks up 50.
  type("Rline", "50");
  typeRow(2, "3.6", "0.3", "0.5", "0.5");
  clickMode(2, 1);
  EXPECT_EQ(book.row(1).vrv, 0);  // not the 1e-7 that the solver was given
  // Text that is not a number counts as 0, just like the empty box above.
  EXPECT_EQ(book.row(1).vz, 0);
  EXPECT_EQ(book.row(1).rm, 51.4);
  EXPECT_EQ(book.row(2).rm, 50);
  EXPECT_FALSE(book.row(3).evaluated);
}

// The hidden search evaluates rows 1 to 4 on numbers until its end: the book then holds
// the rows as they are shown, as a Calc All afterwards takes them.
TEST_F(RowResultTest, AfterTheHiddenSearchTheBookHoldsTheRowsShown) {
  const char* readings[][4] = {{"3.6", "0.772", "2.2433", "0.4577"},
                               {"4.2", "0.3945", "1.8534", "0.8369"},
                               {"5.6", "0.3619", "0.8712", "1.8186"},
                               {"6.34", "0.7442", "0.4854", "2.2144"}};
  for (int i = 1; i <= 4; ++i) {
    typeRow(i, readings[i - 1][0], readings[i - 1][1], readings[i - 1][2], readings[i - 1][3]);
  }
  clickMode(2, 1);
  clickMode(3, 2);
  int recorded = 0;
  // Attached after the mode clicks, so only recordings made by the search are counted: one for
  // each of the four rows.
  book.onRecorded = [&](int) { ++recorded; };
  window.form().get<toolkit::CommandButton>("Calibrate").click();
  EXPECT_EQ(recorded, 4);
  // Copies, because Calc All below records the same rows again.
  analyzer::RowResult afterSearch[4];
  for (int i = 1; i <= 4; ++i) afterSearch[i - 1] = book.row(i);
  // Without a change in Req the comparison below could pass even if the book still held results
  // from before the search.
  ASSERT_GT(module1.Req, 95000);  // the search moved

  window.btnCalcAll_Click();
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const analyzer::RowResult& a = afterSearch[i - 1];
    const analyzer::RowResult& b = book.row(i);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.zmag, b.zmag);
    EXPECT_EQ(a.angZ, b.angZ);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.rsOrRp, b.rsOrRp);
    EXPECT_EQ(a.cs, b.cs);
    EXPECT_EQ(a.swr, b.swr);
    EXPECT_EQ(a.rm, b.rm);
  }
}

}  // namespace
}  // namespace tav::results
