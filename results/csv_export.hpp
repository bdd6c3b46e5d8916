// CSV (RFC 4180) of evaluated rows with every value the solver gives, at full
// precision, so that a reader gets the very same numbers back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "windows/analyzer/row_result.hpp"

namespace tav::results {

// One field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view text);

// The header line's column names, in order.
const std::vector<std::string_view>& CsvColumns();

struct CsvOptions {
  // Each line ends with its row's intervals (empty fields where it has none), as
  // CsvText(rows, true) gives them.
  bool uncertainty = false;
  // How each row was made: its req, k1, k2 and k3 beside rm_ohm, and a last column
  // `note` that holds "edited" for the rows in `edited` (row numbers).
  bool provenance = false;
  std::vector<int> edited;
};

// The header line and one line per evaluated row, by frequency; lines end with CR LF.
// With `withUncertainty`, each line ends with its row's intervals (empty fields where
// it has none): Z_lo, Z_hi, AngZ_lo, AngZ_hi, R_lo, R_hi, X_lo, X_hi, ill_conditioned,
// then Rsp_lo, Rsp_hi, LC_lo, LC_hi, LC_unit, DQ_lo, DQ_hi, SWL_lo, SWL_hi, RO_lo, RO_hi,
// undetermined: the bounds in their shortest round-trip form, ill_conditioned as 1 or 0,
// LC in the unit its cell shows (uH, pF or nF), and the undetermined cells' keys.
// The column clamped follows the row's parameters (rm_ohm, or k3 with `provenance`),
// before any intervals: 1 for a row whose readings fit no triangle, 0 otherwise.
std::string CsvText(const std::vector<analyzer::RowResult>& rows, bool withUncertainty = false);
std::string CsvText(const std::vector<analyzer::RowResult>& rows, const CsvOptions& options);

// The pieces of CsvText, for output that goes out a line at a time: the header line, and
// the line of one row under `number` (its row, or the line it was read from).
void AppendCsvHeader(std::string& out, bool withUncertainty);
void AppendCsvLine(std::string& out, std::int64_t number, const analyzer::RowResult& r, bool withUncertainty);

}  // namespace tav::results
