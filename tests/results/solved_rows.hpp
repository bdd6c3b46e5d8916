// Rows evaluated by the analyzer window itself, as a user evaluates them, and taken
// into results as the Results menu takes them.
#pragma once

#include <string>

#include "store/module1.hpp"
#include "windows/analyzer/analyzer_window.hpp"
#include "windows/analyzer/row_result.hpp"

namespace tav::results::testing {

class RowSolver {
 public:
  // The parameters of the worked examples: Rm 51.4, Req 95000, K1 = K2 = K3 = 1.
  RowSolver() {
    window_.form().show();
    for (const auto& [box, text] :
         {std::pair{"Rline", "51.4"}, {"ReqTxt", "95000"}, {"Kv1txt", "1"}, {"Kv2txt", "1"}, {"Kv3txt", "1"}}) {
      type(box, text);
    }
  }

  // Row `row` (1 to 8) typed and clicked until its mode button shows `mode`, so that
  // it has been evaluated in that mode; then taken.
  analyzer::RowResult solve(int row, const std::string& mode, const std::string& freq, const std::string& vrv,
                            const std::string& vrm, const std::string& vz, const std::string& rm = "51.4") {
    const std::string n = std::to_string(row);
    type("Rline", rm);
    type("Freq" + n, freq);
    type("Vrv" + n + "txt", vrv);
    type("Vrm" + n + "txt", vrm);
    type("Vz" + n + "txt", vz);
    auto& button = window_.form().get<toolkit::CommandButton>("Command" + n);
    do {
      button.click();
    } while (button.caption() != mode);
    return analyzer::RowResultOf(window_.lastEvaluation(), *window_.lastEvaluation().mode);
  }

  analyzer::AnalyzerWindow& window() { return window_; }

 private:
  void type(const std::string& box, const std::string& text) {
    window_.form().get<toolkit::TextBox>(box).userEdit(text);
  }

  store::Module1 module1_;
  analyzer::AnalyzerWindow window_{module1_};
};

}  // namespace tav::results::testing
