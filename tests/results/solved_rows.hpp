// Rows solved as the analyzer window solves them, for the export tests.
#pragma once

#include <cmath>
#include <string>

#include "analyzer/analyzer_state.hpp"
#include "analyzer/row_result.hpp"
#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"
#include "store/module1.hpp"

namespace tav::results::testing {

// Start-up values with K1 = K2 = K3 = 1 and Req 95000.
class RowSolver {
 public:
  RowSolver() {
    s_.Pi = 4 * std::atan(1.0);
    s_.Isat = 2.2e-8;
    s_.Kv2 = 1;
    m_.Req = 95000;
  }

  // Row `row` evaluated in `mode` from the texts of its boxes, then captured.
  analyzer::RowResult solve(int row, const std::string& mode, const std::string& freq, const std::string& vrv,
                            const std::string& vrm, const std::string& vz, const std::string& rm = "51.4") {
    auto reading = [](const std::string& t) {
      const double v = engine::ParseNumber(t);
      return v == 0 ? engine::kZeroReading : v;
    };
    s_.RowIndex = row;
    s_.Freq[row] = engine::ParseNumber(freq);
    s_.Vrm = reading(vrm);
    s_.Vz = reading(vz);
    s_.Vrv = reading(vrv);
    engine::SolveImpedance(s_, m_, rm, "1", "1");
    // What the display step leaves in the state: capacitive signs, and Cs in nF when
    // the cell shows nF.
    if (mode == "Cs" && s_.Cs > 1000) s_.Cs /= 1000;
    if (mode != "Ls") {
      s_.AngZ[row] = -s_.AngZ[row];
      s_.Xpart[row] = -s_.Xpart[row];
    }
    return analyzer::CaptureRowResult(s_, m_, row, mode, vrv, vrm, vz);
  }

  const analyzer::AnalyzerState& state() const { return s_; }

 private:
  analyzer::AnalyzerState s_;
  store::Module1 m_;
};

}  // namespace tav::results::testing
