// The last result of each of the analyzer window's eight rows, for the Results
// window and the exports. It lives for the run, like the window's state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "windows/analyzer/analyzer_window.hpp"
#include "windows/analyzer/row_result.hpp"

namespace tav::results {

inline constexpr int kFirstRow = 1;
inline constexpr int kLastRow = 8;

// The rows an export takes, and those it leaves out.
struct ExportRows {
  std::vector<analyzer::RowResult> rows;  // by frequency
  std::vector<int> withoutFrequency;      // row numbers
  // Rows that share one frequency, of which only `kept`, the one evaluated last, is
  // in `rows`.
  struct SameFrequency {
    double freq = 0;
    std::vector<int> rows;  // by row number, `kept` among them
    int kept = 0;
  };
  std::vector<SameFrequency> sameFrequency;
};

class ResultsBook {
 public:
  // Keeps `result` as row `row`'s last result (rows 1 to 8; others are ignored), then
  // tells the listener.
  void record(int row, analyzer::RowResult result);
  // Row `row`'s last result; a never evaluated (or out of range) row gives one with
  // `evaluated` false.
  const analyzer::RowResult& row(int row) const;
  // The evaluated rows, by frequency.
  std::vector<analyzer::RowResult> evaluatedByFrequency() const;

  // The evaluated rows that have a frequency (a finite one), by frequency: for CSV.
  ExportRows forCsv() const;
  // As forCsv(), and of rows at one frequency only the last evaluated: a Touchstone
  // file needs strictly increasing frequencies.
  ExportRows forTouchstone() const;

  std::function<void(int row)> onRecorded;

 private:
  std::array<analyzer::RowResult, 11> rows_{};
  std::array<std::uint64_t, 11> evaluatedAt_{};  // when each row was last recorded
  std::uint64_t records_ = 0;
};

// True when `text` holds a number for ParseNumber to read; false for the texts it reads
// as 0 for want of any digit ("", "abc", ".", "-").
bool HoldsNumber(std::string_view text);

// Takes every evaluation of the window's rows into `book`, from now on. A row whose
// frequency box holds no number is kept with a frequency of NaN: it has none. Both must
// live as long as the window evaluates.
void RecordEvaluations(analyzer::AnalyzerWindow& window, ResultsBook& book);

// The evaluated ones of `rows`, sorted by frequency (a stable sort; rows without a
// frequency number go last).
std::vector<analyzer::RowResult> EvaluatedByFrequency(std::vector<analyzer::RowResult> rows);

// "row 3", "rows 3 and 7", "rows 1, 3 and 7".
std::string RowList(const std::vector<int>& rows);

// What an export left out, one sentence a line, for the user; empty when nothing was.
// `invalid` are the rows the writer itself left out (a negative frequency, no S11).
std::string LeftOutNote(const ExportRows& rows, const std::vector<int>& invalid = {});

}  // namespace tav::results
