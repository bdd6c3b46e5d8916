// The values of given ranks of a set of numbers, found by partitions out of place
// through the vector tail pass (no branch on the values), each part into a room of its
// own, the rooms kept from one call to the next.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "metrology/draw_kernel.hpp"

namespace tav::metrology {

class RankFinder {
 public:
  explicit RankFinder(std::array<std::vector<double>, 3>& rooms) : rooms_(rooms) {}

  // The values of ranks k and k + 1 of the n values (k < n); where k is the last rank,
  // the second is `above`. The values are left as they are; none may be NaN, infinities
  // may.
  std::pair<double, double> at(const double* values, std::size_t n, std::size_t k, double above = HUGE_VAL);

 private:
  std::array<std::vector<double>, 3>& rooms_;
  kernel::TailPassFunction pass_ = kernel::FastestTailPass();
};

}  // namespace tav::metrology
