/*
 * Traces the outline of a row's R and X rectangle and sends each point through
 * ReflectionCoefficient with the row's own Rm.
 */
#include "results/uncertainty_region.hpp"

#include <cmath>

#include "results/smith.hpp"
#include "results/touchstone.hpp"

namespace tav::results {

std::vector<std::complex<double>> UncertaintyRegion(const analyzer::RowResult& row, int perEdge) {
  std::vector<std::complex<double>> out;
  if (!row.uncertainty || !SmithPoint(row) || perEdge < 1) return out;
  const metrology::Interval& r = row.uncertainty->r;
  const metrology::Interval& x = row.uncertainty->x;
  for (double v : {r.lo, r.hi, x.lo, x.hi}) {
    if (!std::isfinite(v)) return out;
  }
  const std::complex<double> corners[] = {{r.lo, x.lo}, {r.hi, x.lo}, {r.hi, x.hi}, {r.lo, x.hi}};
  for (int edge = 0; edge < 4; ++edge) {
    const std::complex<double> from = corners[edge];
    const std::complex<double> to = corners[(edge + 1) % 4];
    for (int i = 0; i < perEdge; ++i) {
      // The fraction stops short of 1, since the next edge starts at that corner: perEdge 4 gives
      // 0, 0.25, 0.5 and 0.75, so no corner comes twice.
      const std::complex<double> z = from + (to - from) * (static_cast<double>(i) / perEdge);
      const std::complex<double> g = ReflectionCoefficient(z.real(), z.imag(), row.rm);
      // At R = -Rm and X = 0 the quotient is 0/0; such a point is dropped.
      if (std::isfinite(g.real()) && std::isfinite(g.imag())) out.push_back(g);
    }
  }
  return out;
}

}  // namespace tav::results
