// The rows' uncertainty as the analyzer window asks for it and shows it: what a request
// carries, the notes and marks of the cells, and answers that come too late.
#include <gtest/gtest.h>

#include <vector>

#include "tests/analyzer/analyzer_fixture.hpp"
#include "windows/analyzer/uncertainty_notes.hpp"

namespace tav::analyzer::testing {
namespace {

class UncertaintyTest : public AnalyzerWindowTest {
 protected:
  std::vector<AnalyzerWindow::UncertaintyRequest> requests;
  // The caption of the row's Z cell at the moment of the request, which proves that the result was
  // on screen before the question was asked.
  std::vector<std::string> zCellAtRequest;

  void SetUp() override {
    // The base fixture has to be set up first, since the parameters are typed into its window.
    AnalyzerWindowTest::SetUp();
    typeWorkedParameters();
    window.onUncertaintyWanted = [this](const AnalyzerWindow::UncertaintyRequest& r) {
      requests.push_back(r);
      std::string name(1, 'Z');
      name += std::to_string(r.row);
      zCellAtRequest.push_back(label(name).caption());
    };
  }

  static metrology::RowUncertainty Sample(bool ill) {
    metrology::RowUncertainty u;
    u.z = {51.234, 51.566};
    u.angZ = {-84.12, -83.56};
    u.r = {18.214, 18.5249};
    u.x = {-51.6, -50.59};
    u.rsOrRp = {18.214, 18.5249};
    u.lc = {860.123, 870.456};
    u.dq = {0.34, 0.36};
    u.swr = {2.504, 2.61};
    u.rho = {0.4281, 0.4412};
    u.mode = engine::RowMode::Cs;
    u.illConditioned = ill;
    return u;
  }
};

TEST_F(UncertaintyTest, EachEvaluationAsksOnceItsCellsAreWrittenWithTheRowAsItWasSolved) {
  // The order is row, frequency, Vrv, Vrm, Vz, as the checks on the request below confirm.
  typeRow(2, "3.6", "0.3", "", "0.5");
  type("Kv1txt", "1.2");
  clickMode(2, 1);  // Cs
  ASSERT_EQ(requests.size(), 1u);
  // A copy, because the click on btnCalcAll appends to the vector and may move its elements.
  const AnalyzerWindow::UncertaintyRequest r = requests[0];
  EXPECT_EQ(r.row, 2);
  EXPECT_EQ(zCellAtRequest[0], read(2).z);
  EXPECT_EQ(r.input.mode, engine::RowMode::Cs);
  EXPECT_EQ(r.input.readings.freq, 3.6);
  EXPECT_EQ(r.input.readings.vrv, 0.3);
  EXPECT_EQ(r.input.readings.vrm, 1e-7);  // the empty box, as the row takes it
  EXPECT_EQ(r.input.readings.vz, 0.5);
  EXPECT_EQ(r.input.parameters.rline, 51.4);
  EXPECT_EQ(r.input.parameters.req, 95000);
  EXPECT_EQ(r.input.parameters.kv1, 1.2);
  EXPECT_EQ(r.input.parameters.isat, 2.2e-8);

  button("btnCalcAll").click();
  // One request from the mode click and eight from the button, so index i of the vector is row i
  // from 1 to 8.
  ASSERT_EQ(requests.size(), 9u);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(requests[static_cast<std::size_t>(i)].row, i);
  // Index 2 is row 2 again, now under a new evaluation number, although nothing was typed in
  // between.
  EXPECT_NE(requests[2].evaluation, r.evaluation);
}

TEST_F(UncertaintyTest, TheIntervalsBecomeTheCellsNotesInTheirNumberForms) {
  typeRow(1, "3.6", "0.3", "0.5", "0.5");
  clickMode(1, 1);
  const RowTexts shown = read(1);
  ASSERT_TRUE(window.showUncertainty(1, requests.back().evaluation, Sample(false)));
  EXPECT_EQ(label("Z1").note(), "|Z| 51.23 \u2026 51.57 \u03A9, 95 %");
  EXPECT_EQ(label("AngZ1").note(), "Angle -84.1 \u2026 -83.6\u00B0, 95 %");
  EXPECT_EQ(label("R1lab").note(), "R 18.21 \u2026 18.52 \u03A9, 95 %");
  EXPECT_EQ(label("X1").note(), "X -51.60 \u2026 -50.59 \u03A9, 95 %");
  EXPECT_EQ(label("R1lab").accessibleDescription(),
            label("R1lab").design().description + ". R 18.21 \u2026 18.52 \u03A9, 95 % [R1lab]");
  EXPECT_EQ(label("Rs1").note(), "Rs 18.21 \u2026 18.52 \u03A9, 95 %");
  EXPECT_EQ(label("LC1").note(), "Cs 860.12 \u2026 870.46 pF, 95 %");
  EXPECT_EQ(label("DQ1").note(), "D 0.34 \u2026 0.36, 95 %");
  EXPECT_EQ(label("SWL1").note(), "SWR 2.50 \u2026 2.61, 95 %");
  EXPECT_EQ(label("RO1").note(), "Rho 0.428 \u2026 0.441, 95 %");
  EXPECT_EQ(read(1), shown);
  EXPECT_EQ(label("Z1").backColor(), label("Z1").design().back);
  EXPECT_EQ(label("RO1").backColor(), label("RO1").design().back);
}

// Each cell's notes in the mode of the row: its name, the unit the L/C cell shows, SWR
// beyond 100 as the cell shows it.
TEST(UncertaintyNotes, NameEachCellAsItsModeShowsIt) {
  struct Case {
    engine::RowMode mode;
    bool nanofarads;
    const char *rsOrRp, *lc, *dq, *swr;
  };
  for (const Case& c : {
           Case{engine::RowMode::Ls, false, "Rs 18.21 \u2026 18.52 \u03A9, 95 %", "Ls 2.250 \u2026 2.261 uH, 95 %",
                "Q 0.34 \u2026 0.36, 95 %", "SWR 2.50 \u2026 >100, 95 %"},
           Case{engine::RowMode::Cs, true, "Rs 18.21 \u2026 18.52 \u03A9, 95 %", "Cs 2.25 \u2026 2.26 nF, 95 %",
                "D 0.34 \u2026 0.36, 95 %", "SWR 2.50 \u2026 >100, 95 %"},
           Case{engine::RowMode::Cp, false, "Rp 18.21 \u2026 18.52 \u03A9, 95 %", "Cp 2.25 \u2026 2.26 pF, 95 %",
                "D 0.34 \u2026 0.36, 95 %", "SWR 2.50 \u2026 >100, 95 %"},
       }) {
    metrology::RowUncertainty u;
    u.mode = c.mode;
    u.lcInNanofarads = c.nanofarads;
    u.z = u.angZ = u.r = u.x = {1, 2};
    u.rsOrRp = {18.214, 18.5249};
    u.lc = {2.2501, 2.2609};
    u.dq = {0.34, 0.36};
    u.swr = {2.504, 100};
    u.rho = {0.4, 0.99};
    const UncertaintyNotes n = NotesOf(u);
    EXPECT_EQ(n.rsOrRp, c.rsOrRp);
    EXPECT_EQ(n.lc, c.lc);
    EXPECT_EQ(n.dq, c.dq);
    EXPECT_EQ(n.swr, c.swr);
  }
}

// A cell its interval does not determine is marked on its own, and says so; the angle
// cell says so in its note and keeps the colours of the fold.
TEST_F(UncertaintyTest, AnUndeterminedCellIsMarkedOnItsOwn) {
  typeRow(1, "3.6", "0.2", "0.2", "0.9");  // the cosine folds
  clickMode(1, 1);
  metrology::RowUncertainty u = Sample(false);
  u.undetermined[static_cast<std::size_t>(metrology::Cell::R)] = true;
  u.undetermined[static_cast<std::size_t>(metrology::Cell::AngZ)] = true;
  u.undetermined[static_cast<std::size_t>(metrology::Cell::DQ)] = true;
  ASSERT_TRUE(window.showUncertainty(1, requests.back().evaluation, u));
  const toolkit::Color amber = toolkit::Color::fromRgb(kIllConditionedRgb);
  for (const char* cell : {"R1lab", "DQ1"}) {
    EXPECT_EQ(label(cell).backColor(), amber) << cell;
    EXPECT_NE(label(cell).note().find("Undetermined"), std::string::npos) << cell;
  }
  EXPECT_EQ(toolkit::toString(label("AngZ1").backColor()), "#FFC0C0");
  EXPECT_NE(label("AngZ1").note().find("Undetermined"), std::string::npos);
  for (const char* cell : {"Z1", "X1", "Rs1", "LC1", "SWL1", "RO1"}) {
    EXPECT_EQ(label(cell).backColor(), label(cell).design().back) << cell;
    EXPECT_EQ(label(cell).note().find("Undetermined"), std::string::npos) << cell;
  }

  // Unfolded, the angle cell stays white; the next evaluation takes the marks away.
  typeRow(1, "3.6", "0.3", "0.5", "0.5");
  clickMode(1, 3);
  ASSERT_TRUE(window.showUncertainty(1, requests.back().evaluation, u));
  EXPECT_EQ(toolkit::toString(label("AngZ1").backColor()), "#FFFFFF");
  EXPECT_EQ(label("DQ1").backColor(), amber);
  clickMode(1, 3);
  EXPECT_EQ(label("DQ1").backColor(), label("DQ1").design().back);
  EXPECT_TRUE(label("DQ1").note().empty());
}

TEST_F(UncertaintyTest, AnIllConditionedRowIsMarkedApartFromTheFoldedAngle) {
  typeRow(1, "3.6", "0.2", "0.2", "0.9");  // the cosine folds
  clickMode(1, 3);
  ASSERT_TRUE(window.showUncertainty(1, requests.back().evaluation, Sample(true)));
  // AngZ1 is left out: it carries the folded angle's colour, which the ill-conditioned mark must
  // not cover. Its note still has the warning.
  for (const char* cell : {"Z1", "R1lab", "X1"}) {
    EXPECT_EQ(label(cell).backColor(), toolkit::Color::fromRgb(kIllConditionedRgb)) << cell;
  }
  EXPECT_EQ(toolkit::toString(label("AngZ1").backColor()), "#FFC0C0");
  for (const char* cell : {"Z1", "AngZ1", "R1lab", "X1"}) {
    EXPECT_NE(label(cell).note().find("Ill-conditioned"), std::string::npos) << cell;
  }

  // The next evaluation takes the marks and notes away until its own answer comes.
  typeRow(1, "3.6", "0.3", "0.5", "0.5");
  // No answer is given for this evaluation, so what is checked below is the state while one is
  // awaited.
  clickMode(1, 3);
  for (const char* cell : {"Z1", "AngZ1", "R1lab", "X1"}) EXPECT_TRUE(label(cell).note().empty()) << cell;
  EXPECT_EQ(label("Z1").backColor(), label("Z1").design().back);
  EXPECT_EQ(toolkit::toString(label("AngZ1").backColor()), "#FFFFFF");
}

// Readings that fit no triangle warn on every value cell and mark the row ill-conditioned
// at once, meter or not; the light red of the angle cell stays the fold's.
TEST_F(UncertaintyTest, ReadingsThatFitNoTriangleAreWarnedOfOnEveryValueCell) {
  struct Case {
    const char *vrv, *vrm, *vz;
    bool clamped;
    const char* angleColor;
  };
  const Case cases[] = {
      {"0.3", "0.5", "0.5", false, "#FFFFFF"},
      {"0.2", "0.2", "0.9", false, "#FFC0C0"},  // folded
      {"5", "0.1", "0.1", true, "#FFFFFF"},     // 2 Vrv above Vrm + Vz
      {"0", "0.01", "5", true, "#FFC0C0"},      // folded beyond -1, then clamped
  };
  const char* const valueCells[] = {"Z1", "AngZ1", "R1lab", "X1", "Rs1", "LC1", "DQ1", "SWL1", "RO1"};
  const toolkit::Color amber = toolkit::Color::fromRgb(kIllConditionedRgb);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vrv) + " " + c.vrm + " " + c.vz);
    typeRow(1, "3.6", c.vrv, c.vrm, c.vz);
    clickMode(1, 3);
    for (const char* cell : valueCells) {
      EXPECT_EQ(label(cell).note(), c.clamped ? std::string(kNoTriangleNote) : std::string()) << cell;
    }
    for (const char* cell : {"Z1", "R1lab", "X1"}) EXPECT_EQ(label(cell).backColor() == amber, c.clamped) << cell;
    EXPECT_EQ(toolkit::toString(label("AngZ1").backColor()), c.angleColor);
    ASSERT_NE(window.rowEvaluation(1), nullptr);
    EXPECT_EQ(window.rowEvaluation(1)->result.clamped, c.clamped);

    // An interval that says nothing is wrong keeps the warning and the mark beside it.
    ASSERT_TRUE(window.showUncertainty(1, requests.back().evaluation, Sample(false)));
    EXPECT_EQ(label("Z1").note(), c.clamped ? "|Z| 51.23 \u2026 51.57 \u03A9, 95 %. " + std::string(kNoTriangleNote)
                                            : "|Z| 51.23 \u2026 51.57 \u03A9, 95 %");
    EXPECT_EQ(label("RO1").note(), c.clamped ? "Rho 0.428 \u2026 0.441, 95 %. " + std::string(kNoTriangleNote)
                                             : "Rho 0.428 \u2026 0.441, 95 %");
    EXPECT_EQ(label("X1").backColor() == amber, c.clamped);
  }
}

TEST_F(UncertaintyTest, AnAnswerForAnEarlierEvaluationOrAClosedWindowIsNotShown) {
  typeRow(1, "3.6", "0.3", "0.5", "0.5");
  clickMode(1, 1);
  const std::uint64_t first = requests.back().evaluation;
  clickMode(1, 1);
  EXPECT_FALSE(window.showUncertainty(1, first, Sample(true)));
  EXPECT_TRUE(label("Z1").note().empty());
  // The evaluation number is current here, so it is the row, outside 1 to 8, that gets the answer
  // refused.
  EXPECT_FALSE(window.showUncertainty(9, requests.back().evaluation, Sample(true)));

  const std::uint64_t beforeClose = requests.back().evaluation;
  window.form().close();
  EXPECT_FALSE(window.showUncertainty(1, beforeClose, Sample(true)));
  // Showing the window again must not make an old number valid, so an answer that was on its way
  // during the close is still dropped.
  window.form().show();
  EXPECT_FALSE(window.showUncertainty(1, beforeClose, Sample(true)));
  EXPECT_TRUE(label("Z1").note().empty());
}

TEST_F(UncertaintyTest, AskingAgainCoversTheRowsEvaluatedSinceTheWindowOpened) {
  typeRow(1, "3.6", "0.3", "0.5", "0.5");
  typeRow(3, "7.1", "0.2", "0.4", "0.6");
  clickMode(1, 1);
  clickMode(3, 2);
  const std::uint64_t row3 = requests.back().evaluation;
  requests.clear();
  // Asks for rows 1 and 3, with the mode and readings each was solved with, and skips the rows
  // that were never evaluated.
  window.requestUncertaintyAgain();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].row, 1);
  EXPECT_EQ(requests[1].row, 3);
  EXPECT_EQ(requests[1].input.mode, engine::RowMode::Cp);
  EXPECT_EQ(requests[1].input.readings.vz, 0.6);
  // Asking again gives the row a new evaluation number, so the answer to the first request is
  // refused even though the readings are the same.
  EXPECT_FALSE(window.showUncertainty(3, row3, Sample(false)));
  EXPECT_TRUE(window.showUncertainty(3, requests[1].evaluation, Sample(false)));

  window.form().close();
  window.form().show();
  requests.clear();
  window.requestUncertaintyAgain();
  // Closing and reopening forgets which rows were evaluated, although their boxes had been filled.
  EXPECT_TRUE(requests.empty());
}

TEST(UncertaintyNotes, ARowWithoutAnyResultSaysSo) {
  metrology::RowUncertainty u;
  // An interval of NaN is how a quantity without any result is passed on.
  u.z = u.angZ = u.r = u.x = {std::nan(""), std::nan("")};
  u.illConditioned = true;
  const UncertaintyNotes n = NotesOf(u);
  // rfind() with position 0 can match just at the start, so this checks how the note begins and
  // leaves the rest free.
  EXPECT_EQ(n.z.rfind("|Z|: no draw within the meter's accuracy has a result", 0), 0u) << n.z;
  EXPECT_NE(n.x.find("Ill-conditioned"), std::string::npos);
}

}  // namespace
}  // namespace tav::analyzer::testing
