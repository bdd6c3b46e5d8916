// The last result of each of the analyzer window's eight rows, for the Results
// window and the exports. It lives for the run, like the window's state.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "windows/analyzer/analyzer_window.hpp"
#include "windows/analyzer/row_result.hpp"

namespace tav::results {

inline constexpr int kFirstRow = 1;
inline constexpr int kLastRow = 8;

class ResultsBook {
 public:
  // Keeps `result` as row `row`'s last result (rows 1 to 8; others are ignored), then
  // tells the listener.
  void record(int row, analyzer::RowResult result);
  // Gives row `row`'s last result its uncertainty, then tells the listener.
  void attachUncertainty(int row, const metrology::RowUncertainty& uncertainty);
  // Row `row`'s last result; a never evaluated (or out of range) row gives one with
  // `evaluated` false.
  const analyzer::RowResult& row(int row) const;
  // The evaluated rows, by frequency.
  std::vector<analyzer::RowResult> evaluatedByFrequency() const;

  std::function<void(int row)> onRecorded;

 private:
  std::array<analyzer::RowResult, 11> rows_{};
};

// Takes every evaluation of the window's rows into `book`, from now on. Both must
// live as long as the window evaluates.
void RecordEvaluations(analyzer::AnalyzerWindow& window, ResultsBook& book);

// The evaluated ones of `rows`, sorted by frequency (a stable sort; rows without a
// frequency number go last).
std::vector<analyzer::RowResult> EvaluatedByFrequency(std::vector<analyzer::RowResult> rows);

}  // namespace tav::results
