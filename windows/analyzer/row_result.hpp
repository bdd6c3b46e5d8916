// One measurement row's results as its last evaluation left them. The solver keeps
// only the per-row arrays for each row; its equivalent-circuit scalars describe the
// row solved last, so a row's full result must be taken right after its evaluation.
#pragma once

#include <string>
#include <string_view>

#include "windows/analyzer/analyzer_state.hpp"
#include "store/module1.hpp"

namespace tav::analyzer {

struct RowResult {
  bool evaluated = false;
  int row = 0;       // row number of the window, or line number of a batch
  std::string mode;  // "Ls", "Cs" or "Cp"
  double freq = 0;   // MHz
  // The readings as parsed from the boxes: before the zero substitution and the
  // detector correction.
  double vrv = 0;
  double vrm = 0;
  double vz = 0;
  double zmag = 0;    // ohms
  double angZ = 0;    // degrees; negative in the capacitive modes, as shown
  double r = 0;       // ohms
  double x = 0;       // ohms; negative in the capacitive modes, as shown
  double rsOrRp = 0;  // Rp in mode "Cp", R otherwise
  double ls = 0;      // microhenries
  double q = 0;
  double cs = 0;  // picofarads, also where the window shows nanofarads
  double d = 0;
  double cp = 0;  // picofarads
  double rp = 0;  // ohms
  double rho = 0;
  double swr = 0;
  bool folded = false;
  double rm = 0;  // Rline the row was solved with, ohms
};

// True for the two modes that show the impedance as capacitive.
bool IsCapacitiveMode(std::string_view mode);

// Takes row `row`'s result from the state right after EvaluateRow(row) has run with
// the row's mode button showing `mode`; the readings are the texts of its three
// reading boxes.
RowResult CaptureRowResult(const AnalyzerState& s, const store::Module1& m, int row, std::string_view mode,
                           std::string_view vrvText, std::string_view vrmText, std::string_view vzText);

}  // namespace tav::analyzer
