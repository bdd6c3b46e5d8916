// One-port Touchstone (.s1p) text of evaluated rows: S11 against the line resistance,
// real and imaginary parts, frequencies in MHz.
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "results/export_context.hpp"
#include "windows/analyzer/row_result.hpp"

namespace tav::results {

struct ExportText {
  bool ok = false;
  std::string text;          // the file's contents when ok
  std::string error;         // why nothing can be written when not
  std::vector<int> leftOut;  // rows left out for a negative frequency or no finite S11
};

// S11 = (Z - rm) / (Z + rm) of Z = r + jx.
std::complex<double> ReflectionCoefficient(double r, double x, double rm);

// The file for `rows` (evaluated ones only, sorted by frequency). Fails when `ctx.rm` is
// not a positive number. A row without a finite frequency or S11 is left out, with a
// comment line saying so; a folded row's line ends in the comment "! folded". Readers
// want strictly increasing frequencies: pass no two rows of one frequency. `notes` are
// comment lines the file says of itself besides, after the parameters.
ExportText TouchstoneText(const std::vector<analyzer::RowResult>& rows, const ExportContext& ctx,
                          const std::vector<std::string>& notes = {});

}  // namespace tav::results
