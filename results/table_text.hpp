// The analyzer window's table as text that pastes into a spreadsheet: one line per
// row, cells separated by tabs, the parameters and the header first.
#pragma once

#include <string>
#include <vector>

#include "toolkit/toolkit.hpp"

namespace tav::results {

using TextGrid = std::vector<std::vector<std::string>>;

// Tab-separated lines, each ended by "\n". Tabs and line breaks inside a cell become
// blanks, so that a cell never splits.
std::string TabSeparated(const TextGrid& grid);

// The open analyzer window as it is shown: first the parameters the rows were computed
// with, each name followed by its box's text ("Rm", "51.4", "Req", "95000", "K1", ...);
// then the header and the eight rows: the row label, the frequency and reading boxes,
// the mode button and every result cell with its caption cell. Header captions are
// trimmed; the headers spanning a caption cell and a value cell leave the value cell's
// header empty.
TextGrid ShownTable(const toolkit::Form& base);

}  // namespace tav::results
