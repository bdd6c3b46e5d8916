// What a measurement row shows of a solved impedance in each mode, as values and as the
// texts of its cells. The solver's result stays as it is; only these are mode dependent.
#pragma once

#include <string>
#include <string_view>

#include "engine/impedance_solver.hpp"
#include "engine/row_mode.hpp"

namespace tav::engine {

struct ShownValues {
  double angZ = 0;             // degrees; negative in the capacitive modes
  double x = 0;                // ohms; negative in the capacitive modes
  double rsOrRp = 0;           // Rp in mode Cp, R otherwise
  double lc = 0;               // Ls in uH, Cp in pF, Cs in pF or, above 1000 pF, in nF
  std::string_view lcPattern;  // the L/C cell's pattern, with its unit
  double dq = 0;               // Q in mode Ls, D otherwise
};

ShownValues ShownValuesOf(const ImpedanceResult& result, RowMode mode);

// The texts of a row's result cells; the caption cells are the mode's (kRowModes).
struct RowCellTexts {
  std::string z, angZ, r, x, rsOrRp, lc, dq, swr, rho;
};

RowCellTexts FormatRowCells(const ImpedanceResult& result, const ShownValues& shown);

}  // namespace tav::engine
