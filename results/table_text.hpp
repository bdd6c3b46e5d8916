// The analyzer window's table as text that pastes into a spreadsheet: one line per
// row, cells separated by tabs, the header first.
#pragma once

#include <string>
#include <vector>

#include "toolkit/toolkit.hpp"

namespace tav::results {

using TextGrid = std::vector<std::vector<std::string>>;

// Tab-separated lines, each ended by "\n". Tabs and line breaks inside a cell become
// blanks, so that a cell never splits.
std::string TabSeparated(const TextGrid& grid);

// The header and the eight rows of the open analyzer window as they are shown: the row
// label, the frequency and reading boxes, the mode button and every result cell with
// its caption cell. Header captions are trimmed; the headers spanning a caption cell
// and a value cell leave the value cell's header empty.
TextGrid ShownTable(const toolkit::Form& base);

}  // namespace tav::results
