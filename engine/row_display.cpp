/*
 * Picks the values a mode shows, with sign and unit, then rounds them to text; magnitude, R, Rho
 * and SWR skip the first step and come straight from the solver.
 */
#include "engine/row_display.hpp"

#include "engine/number_text.hpp"

namespace tav::engine {

ShownValues ShownValuesOf(const ImpedanceResult& result, RowMode mode) {
  ShownValues out;
  out.angZ = result.angZ;
  out.x = result.x;
  out.rsOrRp = result.r;
  switch (mode) {
    case RowMode::Ls:
      out.lc = result.ls;
      out.lcPattern = "#0.##0uH";
      out.dq = result.q;
      return out;
    case RowMode::Cs:
      // Exactly 1000 stays in pF; 1500 becomes 1.5 and prints as "1.50nF".
      if (result.cs > 1000) {
        out.lc = result.cs / 1000;
        out.lcPattern = "###0.#0nF";
      } else {
        out.lc = result.cs;
        out.lcPattern = "###0.#0pF";
      }
      break;
    case RowMode::Cp:
      out.rsOrRp = result.rp;
      out.lc = result.cp;
      out.lcPattern = "###0.#0pF";
      break;
  }
  // Ls has already returned, so only the capacitive modes negate the solver's unsigned angle and
  // X.
  out.dq = result.d;
  out.angZ = -result.angZ;
  out.x = -result.x;
  return out;
}

RowCellTexts FormatRowCells(const ImpedanceResult& result, const ShownValues& shown) {
  RowCellTexts t;
  t.lc = FormatNumber(shown.lc, shown.lcPattern);
  t.rsOrRp = FormatNumber(shown.rsOrRp, "###0.#0");
  t.dq = FormatNumber(shown.dq, "###0.#0");
  // With no 0 before the point, 0.5 prints as ".50".
  t.z = FormatNumber(result.zmag, "##.#0");
  t.angZ = FormatNumber(shown.angZ, "##0.0");
  t.r = FormatNumber(result.r, "##0.#0");
  t.x = FormatNumber(shown.x, "#0.#0");
  t.rho = FormatNumber(result.rho, "#0.##0");
  // Also catches the solver's 9999 for Rho 1; 99.996 stays below the limit and prints as "100.00".
  t.swr = result.swr >= 100 ? std::string(">100") : FormatNumber(result.swr, "##0.#0");
  return t;
}

}  // namespace tav::engine
