#include "results/results_book.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "results/smith.hpp"
#include "tests/results/solved_rows.hpp"

namespace tav::results {
namespace {

TEST(ResultsBook, KeepsEachRowsLastResultAndTellsTheListener) {
  testing::RowSolver solver;
  ResultsBook book;
  std::vector<int> heard;
  book.onRecorded = [&](int row) { heard.push_back(row); };

  book.record(5, solver.solve(5, "Ls", "7.1", "0.3", "0.5", "0.5"));
  book.record(2, solver.solve(2, "Ls", "3.6", "0.3", "0.5", "0.5"));
  book.record(5, solver.solve(5, "Cs", "1.8", "0.3", "0.5", "0.5"));
  book.record(0, solver.solve(1, "Ls", "1", "0.3", "0.5", "0.5"));  // not a row: ignored
  book.record(9, solver.solve(1, "Ls", "1", "0.3", "0.5", "0.5"));

  EXPECT_EQ(heard, (std::vector<int>{5, 2, 5}));
  EXPECT_FALSE(book.row(1).evaluated);
  EXPECT_FALSE(book.row(0).evaluated);
  EXPECT_FALSE(book.row(9).evaluated);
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
    rows[static_cast<std::size_t>(i)].evaluated = i != 4;
    rows[static_cast<std::size_t>(i)].row = i + 1;
    rows[static_cast<std::size_t>(i)].freq = freqs[i];
  }
  std::vector<int> order;
  for (const auto& r : EvaluatedByFrequency(rows)) order.push_back(r.row);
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
  big.swr = 9999;
  EXPECT_EQ(MarkerText(big).substr(MarkerText(big).rfind('\n') + 1), "SWR >100");
}

}  // namespace
}  // namespace tav::results
