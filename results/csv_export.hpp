// CSV (RFC 4180) of evaluated rows with every value the solver gives, at full
// precision, so that a reader gets the very same numbers back.
#pragma once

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

// The header line and one line per evaluated row, by frequency; lines end with CR LF.
// With `withUncertainty`, each line ends with its row's intervals (empty fields where
// it has none).
std::string CsvText(const std::vector<analyzer::RowResult>& rows, bool withUncertainty = false);

// The columns of the intervals, after all others: Z_lo, Z_hi, AngZ_lo, AngZ_hi, R_lo,
// R_hi, X_lo, X_hi, ill_conditioned; each appended with its comma first.
void AppendUncertaintyCsvHeader(std::string& out);
// The bounds in their shortest round-trip form, ill_conditioned as 1 or 0.
void AppendUncertaintyCsvFields(std::string& out, const std::optional<metrology::RowUncertainty>& u);

}  // namespace tav::results
