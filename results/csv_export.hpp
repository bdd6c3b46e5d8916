// CSV (RFC 4180) of evaluated rows with every value the solver gives, at full
// precision, so that a reader gets the very same numbers back.
#pragma once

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
std::string CsvText(const std::vector<analyzer::RowResult>& rows);

}  // namespace tav::results
