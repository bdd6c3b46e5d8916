// The analyzer window's table as text that pastes into a spreadsheet: one line per
// row, cells separated by tabs, the parameters and the header first.
#pragma once

#include <string>
#include <vector>

#include "toolkit/toolkit.hpp"
#include "windows/analyzer/row_result.hpp"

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

// The table of evaluated rows as a spreadsheet takes it: distinct headings with their
// units ("Row", "MHz", "|Z| (ohm)", "L (uH)", "C (pF)", ...), plain numbers in the cells
// as the window rounds them (C always in pF, SWR also beyond 100), a cell for each of
// Rs, Rp, L, C, Q and D that the row's mode shows, left empty otherwise; with
// `withIntervals`, each interval's low and high bound after the values; a last column
// "note".
std::vector<std::string> ResultsTableHeader(bool withIntervals);
// Row `r`'s line under that header; `note` goes in the last column.
std::vector<std::string> ResultsTableLine(const analyzer::RowResult& r, bool withIntervals, const std::string& note);
// What a row's intervals say of it, for its note: "ill-conditioned", the cells whose
// interval is wider than their value ("undetermined: R, X"), both, or nothing.
std::string UncertaintyNote(const analyzer::RowResult& r);
// True when any of `rows` has its intervals.
bool AnyIntervals(const std::vector<analyzer::RowResult>& rows);

class ResultsBook;

// Copy Table: first the parameters the rows were evaluated with ("Rm", "51.4", "Req",
// ...; those of the row evaluated last, the parameter bar's texts before any
// evaluation), then the header and the eight rows of the open analyzer window `base`
// under ResultsTableHeader. An evaluated row gives its evaluation, whatever its boxes
// hold now, with "edited" in its note when they changed since and the parameters it was
// evaluated with when they are not those of the first line; a row never evaluated gives
// its boxes' texts, its mode and "not evaluated".
TextGrid CopiedTable(const toolkit::Form& base, const ResultsBook& book);

}  // namespace tav::results
