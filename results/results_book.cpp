#include "results/results_book.hpp"

#include <algorithm>
#include <cmath>

namespace tav::results {

void ResultsBook::record(int row, analyzer::RowResult result) {
  if (row < kFirstRow || row > kLastRow) return;
  rows_[static_cast<std::size_t>(row)] = std::move(result);
  if (onRecorded) onRecorded(row);
}

const analyzer::RowResult& ResultsBook::row(int row) const {
  static const analyzer::RowResult kNever{};
  if (row < kFirstRow || row > kLastRow) return kNever;
  return rows_[static_cast<std::size_t>(row)];
}

std::vector<analyzer::RowResult> ResultsBook::evaluatedByFrequency() const {
  return EvaluatedByFrequency({rows_.begin() + kFirstRow, rows_.begin() + kLastRow + 1});
}

void RecordEvaluations(analyzer::AnalyzerWindow& window, ResultsBook& book) {
  window.onRowEvaluated = [&window, &book](int row) {
    const analyzer::RowEvaluation& e = window.lastEvaluation();
    if (e.mode) book.record(row, analyzer::RowResultOf(e, *e.mode));
  };
}

std::vector<analyzer::RowResult> EvaluatedByFrequency(std::vector<analyzer::RowResult> rows) {
  std::erase_if(rows, [](const analyzer::RowResult& r) { return !r.evaluated; });
  std::stable_sort(rows.begin(), rows.end(), [](const analyzer::RowResult& a, const analyzer::RowResult& b) {
    if (std::isnan(a.freq)) return false;
    if (std::isnan(b.freq)) return true;
    return a.freq < b.freq;
  });
  return rows;
}

}  // namespace tav::results
