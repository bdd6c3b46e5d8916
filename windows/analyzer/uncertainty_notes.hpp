// What a row's result cells say of its uncertainty: the 95 % interval of each cell's
// value in the cell's own number form, and a warning for an ill-conditioned row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "metrology/row_uncertainty.hpp"
#include "windows/analyzer/row_evaluation.hpp"

namespace tav::analyzer {

// The background of the Z, R and X cells of an ill-conditioned row, and of any cell whose
// value its interval does not determine: light amber, apart from the light red of a
// folded cosine in the angle cell.
inline constexpr std::uint32_t kIllConditionedRgb = 0xFFE0A0;

// The note on each result cell of a row whose readings fit no triangle (the cosine was
// clamped); such a row is ill-conditioned whatever the meter.
inline constexpr std::string_view kNoTriangleNote = "Ill-conditioned: no triangle fits these readings";

struct UncertaintyNotes {
  std::string z, angZ, r, x;  // "R 18.21 … 18.52 Ω, 95 %"
  std::string rsOrRp, lc, dq, swr, rho;
};

UncertaintyNotes NotesOf(const metrology::RowUncertainty& u);

// The row of an evaluation as its uncertainty takes it: readings of 0 taken as 1e-7,
// the parameters it was solved with, its mode (Ls for a caption that is none).
metrology::UncertainRow UncertainRowOf(const RowEvaluation& e);

}  // namespace tav::analyzer
