// One measurement row's results as an evaluation of the analyzer window left them, with
// the values as the row shows them.
#pragma once

#include <optional>

#include "engine/row_mode.hpp"
#include "metrology/row_uncertainty.hpp"
#include "windows/analyzer/row_evaluation.hpp"

namespace tav::analyzer {

struct RowResult {
  bool evaluated = false;
  int row = 0;  // row number of the window, or line number of a batch
  engine::RowMode mode = engine::RowMode::Ls;
  double freq = 0;  // MHz
  // The readings as parsed from the boxes: before the zero substitution and the
  // detector correction.
  double vrv = 0;
  double vrm = 0;
  double vz = 0;
  double zmag = 0;    // ohms
  double angZ = 0;    // degrees; negative in the capacitive modes, as shown
  double r = 0;       // ohms
  double x = 0;       // ohms; negative in the capacitive modes, as shown
  double rsOrRp = 0;  // Rp in mode Cp, R otherwise
  double ls = 0;      // microhenries
  double q = 0;
  double cs = 0;  // picofarads, also where the window shows nanofarads
  double d = 0;
  double cp = 0;  // picofarads
  double rp = 0;  // ohms
  double rho = 0;
  double swr = 0;
  bool folded = false;
  bool clamped = false;  // no triangle fits the readings: the cosine was clamped
  // The parameters the row was solved with: Rline (ohms), Req (ohms), K1 to K3.
  double rm = 0;
  double req = 0;
  double k1 = 0;
  double k2 = 0;
  double k3 = 0;
  // Beyond the row's cells: the 95 % intervals, once computed for this evaluation.
  std::optional<metrology::RowUncertainty> uncertainty;
};

// The result of an evaluation in `mode`.
RowResult RowResultOf(const RowEvaluation& e, engine::RowMode mode);

}  // namespace tav::analyzer
