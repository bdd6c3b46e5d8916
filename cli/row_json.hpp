// What tavrelle-cli shows of a measurement row, and how it brings a row into a mode as
// the user does: by clicks of the row's mode button.
#pragma once

#include <optional>
#include <string_view>

#include "cli/json.hpp"
#include "metrology/row_uncertainty.hpp"
#include "toolkit/toolkit.hpp"
#include "windows/analyzer/analyzer_window.hpp"

namespace tav::cli {

// "Ls", "Cs" or "Cp": the captions of a row's mode button.
bool IsRowMode(std::string_view text);

// Clicks the mode button of `row` until it shows `mode`. Each click cycles the mode and
// evaluates the row, so a row that needed clicks is left evaluated in `mode`; one that
// already showed it is left as it was. Returns the number of clicks (0 to 2).
int ClickModeButtonTo(toolkit::Form& analyzer, int row, std::string_view mode);

// The row's result cells, its mode and the colour of its angle cell, as one object:
// {"Z", "AngZ", "R", "X", "Rsp", "Rs", "Lsp", "LC", "QD", "DQ", "SWL", "RO", "mode",
// "angleColor"}; once the row is evaluated, "triangle": how its readings met the
// triangle ("fits", "folded", "clamped"), and "values": the number behind each value
// cell in the cell's unit ({"Z", "AngZ", "R", "X", "Rs", "LC", "DQ", "SWL", "RO"}: ohms,
// degrees, LC in uH, pF or nF as its cell shows, SWR without the cap at 100, non-finite
// numbers as null); and the row's uncertainty members where
// `uncertainty` is given (holding none for a row without readings).
void WriteRowJson(JsonWriter& json, const analyzer::AnalyzerWindow& window, int row,
                  const std::optional<metrology::RowUncertainty>* uncertainty = nullptr);

}  // namespace tav::cli
