#include "windows/analyzer/row_result.hpp"

#include "engine/number_text.hpp"

namespace tav::analyzer {

bool IsCapacitiveMode(std::string_view mode) { return mode == "Cs" || mode == "Cp"; }

RowResult CaptureRowResult(const AnalyzerState& s, const store::Module1& m, int row, std::string_view mode,
                           std::string_view vrvText, std::string_view vrmText, std::string_view vzText) {
  RowResult out;
  out.evaluated = true;
  out.row = row;
  out.mode = std::string(mode);
  out.freq = s.Freq[row];
  out.vrv = engine::ParseNumber(vrvText);
  out.vrm = engine::ParseNumber(vrmText);
  out.vz = engine::ParseNumber(vzText);
  out.zmag = s.Zmag[row];
  out.angZ = s.AngZ[row];
  out.r = s.Rpart[row];
  out.x = s.Xpart[row];
  out.rsOrRp = mode == "Cp" ? s.Rp : s.Rpart[row];
  out.ls = s.Ls;
  out.q = s.Q;
  out.cs = s.Cs;
  if (mode == "Cs") {
    // The display step of mode "Cs" may have divided Cs by 1000 to show nanofarads;
    // the solver's own expression, on the reactance before its sign was turned, gives
    // the picofarads back bit for bit.
    const double omega = 2 * s.Pi * s.Freq[row];
    out.cs = 1e6 / (omega * -s.Xpart[row]);
  }
  out.d = s.D;
  out.cp = s.Cp;
  out.rp = s.Rp;
  out.rho = s.Rho;
  out.swr = s.SWR;
  out.folded = s.AngleFolded == 1;
  out.rm = m.Rline;
  return out;
}

}  // namespace tav::analyzer
