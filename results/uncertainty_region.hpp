// Where a row's uncertainty lies on a Smith chart: the rectangle of its R and X
// intervals, normalised to its Rm, mapped to reflection coefficients.
#pragma once

#include <complex>
#include <vector>

#include "windows/analyzer/row_result.hpp"

namespace tav::results {

// The boundary of the region, `perEdge` points along each of the rectangle's four edges
// (R low to high at X low, then X up at R high, and back), as one closed outline;
// empty for a row without a finite uncertainty or a Smith point.
std::vector<std::complex<double>> UncertaintyRegion(const analyzer::RowResult& row, int perEdge = 16);

}  // namespace tav::results
