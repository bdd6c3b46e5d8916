// The last result of each of the analyzer window's eight rows, for the Results
// window and the exports. It lives for the run, like the window's state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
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
  // Rows whose boxes were edited since their evaluation, by row number: in `rows` for
  // CSV, left out of them for Touchstone.
  std::vector<int> edited;
};

// The texts of a row's frequency, Vrv, Vrm and Vz boxes.
using RowBoxTexts = std::array<std::string, 4>;

// The parameters a row was evaluated with.
struct RowParameters {
  double rm = 0;
  double req = 0;
  double k1 = 0;
  double k2 = 0;
  double k3 = 0;
  // Bit for bit, so that a NaN matches a NaN.
  bool operator==(const RowParameters& other) const;
};
RowParameters ParametersOf(const analyzer::RowResult& row);
// "Rm 51.4, Req 95000, K1 1, K2 1.08, K3 1"
std::string ParametersText(const RowParameters& p);

class ResultsBook {
 public:
  // Keeps `result` as row `row`'s last result (rows 1 to 8; others are ignored), then
  // tells the listener.
  // `boxes` are the texts it was evaluated from, for edited().
  void record(int row, analyzer::RowResult result, RowBoxTexts boxes = {});
  // Gives row `row`'s last result its uncertainty, then tells the listener.
  void attachUncertainty(int row, const metrology::RowUncertainty& uncertainty);
  // Row `row`'s last result; a never evaluated (or out of range) row gives one with
  // `evaluated` false.
  const analyzer::RowResult& row(int row) const;
  // The evaluated rows, by frequency.
  std::vector<analyzer::RowResult> evaluatedByFrequency() const;
  // The row recorded last, or 0 before any.
  int lastEvaluated() const;
  // True when row `row` was evaluated and its boxes no longer hold the texts it was
  // evaluated from, as `boxTexts` gives them now.
  bool edited(int row) const;
  // The texts of a row's boxes now; nothing when the window is closed. Without it no row
  // counts as edited.
  std::function<std::optional<RowBoxTexts>(int row)> boxTexts;

  // The evaluated rows that have a frequency (a finite one), by frequency: for CSV.
  ExportRows forCsv() const;
  // As forCsv(), without the edited rows, and of rows at one frequency only the last
  // evaluated: a Touchstone file needs strictly increasing frequencies.
  ExportRows forTouchstone() const;

  std::function<void(int row)> onRecorded;

 private:
  std::array<analyzer::RowResult, 11> rows_{};
  std::array<RowBoxTexts, 11> evaluatedFrom_{};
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
// Edited rows are named as left out when they are not among `rows.rows`, else as
// marked.
std::string LeftOutNote(const ExportRows& rows, const std::vector<int>& invalid = {});

// The rows of `rows` to evaluate again so that they all have the parameters `now`
// (those of the parameter bar), by row number; none when they already share theirs.
std::vector<int> RowsToEvaluateAgain(const std::vector<analyzer::RowResult>& rows, const RowParameters& now);

}  // namespace tav::results
