// What the Results window draws for a row: its place on a Smith chart normalised to the
// Rm it was solved with, and the text shown when the pointer rests on its marker.
#pragma once

#include <complex>
#include <optional>
#include <string>

#include "windows/analyzer/row_result.hpp"

namespace tav::results {

// The reflection coefficient of the row's Z against its own Rm; nothing for a row
// never evaluated, solved with an Rm that is not positive, or without a finite value.
std::optional<std::complex<double>> SmithPoint(const analyzer::RowResult& row);

// "Row 3", the frequency, R + jX and SWR, one per line, in the window's number forms.
std::string MarkerText(const analyzer::RowResult& row);

}  // namespace tav::results
