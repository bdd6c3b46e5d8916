#include "results/results_book.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/number_text.hpp"
#include "results/smith.hpp"
#include "tests/results/solved_rows.hpp"

namespace tav::results {
namespace {

TEST(ResultsBook, KeepsEachRowsLastResultAndTellsTheListener) {
  testing::RowSolver solver;
  ResultsBook book;
  std::vector<int> heard;
  // Hears accepted results only: the records for rows 0 and 9 below must not add to the list.
  book.onRecorded = [&](int row) { heard.push_back(row); };

  book.record(5, solver.solve(5, "Ls", "7.1", "0.3", "0.5", "0.5"));
  book.record(2, solver.solve(2, "Ls", "3.6", "0.3", "0.5", "0.5"));
  book.record(5, solver.solve(5, "Cs", "1.8", "0.3", "0.5", "0.5"));
  book.record(0, solver.solve(1, "Ls", "1", "0.3", "0.5", "0.5"));  // not a row: ignored
  book.record(9, solver.solve(1, "Ls", "1", "0.3", "0.5", "0.5"));

  EXPECT_EQ(heard, (std::vector<int>{5, 2, 5}));
  EXPECT_FALSE(book.row(1).evaluated);
  // Asking for a row outside 1 to 8 gives an unevaluated result instead of failing.
  EXPECT_FALSE(book.row(0).evaluated);
  EXPECT_FALSE(book.row(9).evaluated);
  // The second record for row 5 replaced the first: Cs at 1.8 MHz instead of Ls at 7.1 MHz.
  EXPECT_EQ(book.row(5).mode, engine::RowMode::Cs);
  const auto sorted = book.evaluatedByFrequency();
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0].row, 5);
  EXPECT_EQ(sorted[0].freq, 1.8);
  EXPECT_EQ(sorted[1].row, 2);
}

TEST(EvaluatedByFrequency, StableWithFrequenciesThatAreNotNumbersLast) {
  std::vector<analyzer::RowResult> rows(5);
  const double freqs[] = {std::nan(""), 3.6, 1.8, 3.6, 0};
  for (int i = 0; i < 5; ++i) {
    // Row 5 (i = 4) stays unevaluated, so it must be missing from the order although its frequency
    // is not the NaN one.
    rows[static_cast<std::size_t>(i)].evaluated = i != 4;
    rows[static_cast<std::size_t>(i)].row = i + 1;
    rows[static_cast<std::size_t>(i)].freq = freqs[i];
  }
  std::vector<int> order;
  for (const auto& r : EvaluatedByFrequency(rows)) order.push_back(r.row);
  // 1.8 comes first, then the two rows at 3.6 in their incoming order 2 and 4, then row 1 with its
  // NaN.
  EXPECT_EQ(order, (std::vector<int>{3, 2, 4, 1}));
}

TEST(SmithPoint, NormalisedToTheRowsOwnRm) {
  analyzer::RowResult r;
  r.evaluated = true;
  r.r = 50;
  r.x = 0;
  r.rm = 50;
  ASSERT_TRUE(SmithPoint(r).has_value());
  EXPECT_NEAR(std::abs(*SmithPoint(r)), 0, 1e-15);  // matched: the centre
  r.r = 25;
  r.x = -25;
  const auto g = *SmithPoint(r);  // z = 0.5 - j0.5: (z-1)/(z+1) = (-0.2, -0.4)
  EXPECT_NEAR(g.real(), -0.2, 1e-15);
  EXPECT_NEAR(g.imag(), -0.4, 1e-15);
  // Normalising divides by rm, so at 0 there is no point to give.
  r.rm = 0;
  EXPECT_FALSE(SmithPoint(r).has_value());
  r.rm = 50;
  r.x = std::nan("");
  EXPECT_FALSE(SmithPoint(r).has_value());
  r.x = 0;
  r.evaluated = false;
  EXPECT_FALSE(SmithPoint(r).has_value());
}

TEST(MarkerText, RowFrequencyImpedanceAndSwrAsTheWindowShowsThem) {
  testing::RowSolver solver;
  EXPECT_EQ(MarkerText(solver.solve(3, "Ls", "3.6", "0.3", "0.5", "0.5")),
            "Row 3\n3.6 MHz\n5.51 + j51.10 ohms\nSWR 18.62");
  EXPECT_EQ(MarkerText(solver.solve(4, "Cp", "3.6", "0.3", "0.5", "0.5")),
            "Row 4\n3.6 MHz\n5.51 - j51.10 ohms\nSWR 18.62");
  auto big = solver.solve(1, "Ls", "1", "0.3", "0.5", "0.5");
  // A huge SWR is shown as a bound instead of a number; the check looks at the text after the last
  // line break.
  big.swr = 9999;
  EXPECT_EQ(MarkerText(big).substr(MarkerText(big).rfind('\n') + 1), "SWR >100");
}

TEST(MarkerText, SaysWhenTheRowHasNoFrequency) {
  testing::RowSolver solver;
  auto r = solver.solve(2, "Ls", "3.6", "0.3", "0.5", "0.5");
  // Only the frequency line changes; impedance and SWR are still shown.
  r.freq = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(MarkerText(r), "Row 2\nno frequency\n5.51 + j51.10 ohms\nSWR 18.62");
}

TEST(HoldsNumber, ExactlyTheTextsParseNumberFindsDigitsIn) {
  // The cases mark the border: blanks after a sign are skipped and text behind a number is
  // ignored, as in "14 MHz", but letters in front of a number, as in "MHz 3.6", mean that there is
  // none.
  struct Case {
    const char* text;
    bool holds;
  } cases[] = {
      {"", false},     {" ", false},   {"abc", false},   {".", false},       {"-", false},
      {"+.", false},   {"e5", false},  {"..5", false},   {"MHz 3.6", false}, {"\t\n", false},
      {"3.6", true},   {" 3.6", true}, {"14 MHz", true}, {".5", true},       {"- 5", true},
      {"+ . 5", true}, {"0", true},    {"-0", true},     {"1e999", true},    {"3,6", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(HoldsNumber(c.text), c.holds);
    // A text without a number is what ParseNumber turns into 0.
    if (!c.holds) {
      EXPECT_EQ(engine::ParseNumber(c.text), 0.0);
    }
  }
  EXPECT_NE(engine::ParseNumber("- 5"), 0.0) << "the blank after the sign is skipped";
}

// The book as the window fills it: rows evaluated in some order, some without a frequency.
class ExportSelection : public ::testing::Test {
 protected:
  testing::RowSolver solver;
  ResultsBook book;

  // Records row `row` at `freq` (NaN: none) as the window would after an evaluation.
  void evaluate(int row, double freq) {
    // Solved at 1 MHz whatever freq is; the frequency is overwritten afterwards, so NaN, infinity
    // and -0.0 can be given without going through a text.
    auto r = solver.solve(row, "Ls", "1", "0.3", "0.5", "0.5");
    r.freq = freq;
    book.record(row, r);
  }
  static std::vector<int> RowsOf(const ExportRows& e) {
    std::vector<int> out;
    for (const auto& r : e.rows) out.push_back(r.row);
    return out;
  }
  static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
};

TEST_F(ExportSelection, CsvTakesEveryRowWithAFrequencyByFrequency) {
  evaluate(4, 7.1);
  evaluate(2, kNone);
  evaluate(1, 3.6);
  evaluate(6, 3.6);
  evaluate(8, kNone);
  evaluate(3, std::numeric_limits<double>::infinity());
  const ExportRows csv = book.forCsv();
  // Rows 1 and 6 share 3.6 MHz and both stay. Infinity counts as no frequency, so row 3 joins rows
  // 2 and 8 below.
  EXPECT_EQ(RowsOf(csv), (std::vector<int>{1, 6, 4}));
  EXPECT_EQ(csv.withoutFrequency, (std::vector<int>{2, 3, 8}));
  EXPECT_TRUE(csv.sameFrequency.empty());
  EXPECT_EQ(LeftOutNote(csv), "3 rows without a frequency were left out: rows 2, 3 and 8.");
}

TEST_F(ExportSelection, TouchstoneKeepsOfEachFrequencyTheRowEvaluatedLast) {
  evaluate(5, 3.6);
  evaluate(1, 3.6);
  evaluate(3, 1.8);
  evaluate(7, 3.6);
  evaluate(2, 14.2);
  evaluate(4, 1.8);
  evaluate(1, 3.6);  // again: now the last at 3.6
  // -0.0 and 0.0 compare equal, so rows 6 and 8 form one group, of which the later row 8 stays.
  evaluate(6, -0.0);
  evaluate(8, 0.0);
  const ExportRows s1p = book.forTouchstone();
  std::vector<int> rows = RowsOf(s1p);
  EXPECT_EQ(rows, (std::vector<int>{8, 4, 1, 2}));
  ASSERT_EQ(s1p.sameFrequency.size(), 3u);
  EXPECT_EQ(s1p.sameFrequency[0].rows, (std::vector<int>{6, 8}));
  EXPECT_EQ(s1p.sameFrequency[0].kept, 8);
  EXPECT_EQ(s1p.sameFrequency[1].rows, (std::vector<int>{3, 4}));
  EXPECT_EQ(s1p.sameFrequency[1].kept, 4);
  // The group is listed by row number, each row once, though the evaluations at 3.6 MHz ran 5, 1,
  // 7, 1.
  EXPECT_EQ(s1p.sameFrequency[2].rows, (std::vector<int>{1, 5, 7}));
  EXPECT_EQ(s1p.sameFrequency[2].kept, 1);
  EXPECT_EQ(s1p.sameFrequency[2].freq, 3.6);
  EXPECT_EQ(LeftOutNote(s1p),
            "Rows 6 and 8 have the same frequency, 0 MHz: only row 8, evaluated last, was kept.\n"
            "Rows 3 and 4 have the same frequency, 1.8 MHz: only row 4, evaluated last, was kept.\n"
            "Rows 1, 5 and 7 have the same frequency, 3.6 MHz: only row 1, evaluated last, was kept.");
}

TEST_F(ExportSelection, NothingLeftOutSaysNothing) {
  evaluate(1, 3.6);
  evaluate(2, 4.2);
  EXPECT_EQ(LeftOutNote(book.forTouchstone()), "");
  EXPECT_EQ(LeftOutNote(book.forCsv()), "");
  EXPECT_TRUE(book.forCsv().withoutFrequency.empty());
}

TEST(LeftOutNote, OneSentenceALineInTheOrderFrequencyRepeatsInvalid) {
  ExportRows e;
  e.withoutFrequency = {7};
  // The members are the shared frequency, the rows that have it and the row kept.
  e.sameFrequency.push_back({2.5, {1, 2}, 1});
  // Rows left out as invalid are not part of ExportRows; they come in as the second argument and
  // get the last sentence.
  EXPECT_EQ(LeftOutNote(e, {3, 4}),
            "1 row without a frequency was left out: row 7.\n"
            "Rows 1 and 2 have the same frequency, 2.5 MHz: only row 1, evaluated last, was kept.\n"
            "Rows 3 and 4 were left out: a negative frequency or an impedance that is not a number.");
  EXPECT_EQ(LeftOutNote({}, {5}), "Row 5 was left out: a negative frequency or an impedance that is not a number.");
}

TEST(RowList, CommasAndAnAnd) {
  EXPECT_EQ(RowList({3}), "row 3");
  EXPECT_EQ(RowList({3, 7}), "rows 3 and 7");
  EXPECT_EQ(RowList({1, 3, 7}), "rows 1, 3 and 7");
  EXPECT_EQ(RowList({1, 2, 3, 4}), "rows 1, 2, 3 and 4");
}

TEST(RecordEvaluations, ARowWhoseFrequencyBoxHoldsNoNumberHasNoFrequency) {
  testing::RowSolver solver;
  ResultsBook book;
  // Ties the window to the book before anything is evaluated; the clicks below then fill the book
  // without a call to record here.
  RecordEvaluations(solver.window(), book);
  auto& form = solver.window().form();
  form.get<toolkit::TextBox>("Freq1").userEdit("");
  form.get<toolkit::TextBox>("Freq2").userEdit("n/a");
  // A typed 0 is a frequency of 0, whereas the empty box, which ParseNumber would also read as 0,
  // means no frequency.
  form.get<toolkit::TextBox>("Freq3").userEdit("0");
  form.get<toolkit::TextBox>("Freq4").userEdit("5.6 MHz");
  solver.window().btnCalcAll_Click();
  EXPECT_TRUE(std::isnan(book.row(1).freq));
  EXPECT_TRUE(std::isnan(book.row(2).freq));
  EXPECT_EQ(book.row(3).freq, 0);
  EXPECT_EQ(book.row(4).freq, 5.6);
  // The rest of the row is what the window computed.
  EXPECT_EQ(book.row(1).zmag, solver.window().state().Zmag[1]);
  EXPECT_TRUE(book.row(1).evaluated);

  // The window closed and opened again has boxes of its own.
  form.close();
  form.show();
  // The boxes are fetched by name again after the reopening, and the test of whether a box holds a
  // number has to look at these new ones as well.
  form.get<toolkit::TextBox>("Freq1").userEdit("7.1");
  form.get<toolkit::TextBox>("Freq4").userEdit("");
  solver.window().btnCalcAll_Click();
  EXPECT_EQ(book.row(1).freq, 7.1);
  EXPECT_TRUE(std::isnan(book.row(4).freq));
}

TEST(RecordEvaluations, ARowIsEditedWhileItsBoxesHoldOtherTextsThanItWasEvaluatedFrom) {
  testing::RowSolver solver;
  ResultsBook book;
  RecordEvaluations(solver.window(), book);
  auto& form = solver.window().form();
  solver.window().btnCalcAll_Click();
  form.get<toolkit::TextBox>("Vrv2txt").userEdit("0.31");
  const std::string freq5 = form.get<toolkit::TextBox>("Freq5").text();
  form.get<toolkit::TextBox>("Freq5").userEdit("x");
  EXPECT_TRUE(book.edited(5));
  form.get<toolkit::TextBox>("Freq5").userEdit(freq5);  // back as it was
  form.get<toolkit::TextBox>("Rline").userEdit("50");   // a parameter: no row's own box
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(book.edited(i), i == 2) << "row " << i;
  auto rowsOf = [](const ExportRows& e) {
    std::vector<int> rows;
    for (const auto& r : e.rows) rows.push_back(r.row);
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  EXPECT_EQ(book.forCsv().edited, std::vector<int>{2});
  EXPECT_EQ(rowsOf(book.forCsv()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(book.forTouchstone().edited, std::vector<int>{2});
  for (const int row : rowsOf(book.forTouchstone())) EXPECT_NE(row, 2);
  form.get<toolkit::CommandButton>("Command2").click();
  EXPECT_FALSE(book.edited(2)) << "evaluated again";
}

TEST(RowsToEvaluateAgain, NoneWhileTheRowsShareTheirParametersElseThoseUnlikeTheBar) {
  auto rowWith = [](int row, double rm, double k2) {
    analyzer::RowResult r;
    r.evaluated = true;
    r.row = row;
    r.rm = rm;
    r.req = 95000;
    r.k1 = r.k2 = r.k3 = 1;
    r.k2 = k2;
    return r;
  };
  const RowParameters bar{50, 95000, 1, 1.2, 1};
  struct Case {
    const char* what;
    std::vector<analyzer::RowResult> rows;
    std::vector<int> again;
  } cases[] = {
      {"one set, not the bar's", {rowWith(1, 51.4, 1), rowWith(2, 51.4, 1)}, {}},
      {"one row like the bar", {rowWith(4, 51.4, 1), rowWith(2, 50, 1.2), rowWith(1, 51.4, 1)}, {1, 4}},
      {"only K2 differs", {rowWith(1, 50, 1.2), rowWith(2, 50, 1)}, {2}},
      {"none like the bar", {rowWith(1, 51.4, 1), rowWith(2, 52, 1)}, {1, 2}},
      {"no row", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(RowsToEvaluateAgain(c.rows, bar), c.again) << c.what;
}

}  // namespace
}  // namespace tav::results
