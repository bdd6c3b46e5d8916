// One evaluation of a measurement row as the analyzer window made it: what it read from
// the row's boxes and the solver's result, before any display step.
#pragma once

#include <optional>

#include "engine/impedance_solver.hpp"
#include "engine/row_mode.hpp"

namespace tav::analyzer {

struct RowEvaluation {
  int row = 0;
  // The caption of the row's mode button, which is always one of the modes.
  std::optional<engine::RowMode> mode;
  double freq = 0;  // MHz
  // The readings as parsed from the boxes: before the zero substitution and the
  // detector correction.
  double vrv = 0;
  double vrm = 0;
  double vz = 0;
  double rline = 0;                     // the Rm the row was solved with
  engine::SolverParameters parameters;  // all it was solved with
  engine::ImpedanceResult result;
};

}  // namespace tav::analyzer
