#include "metrology/rank_finder.hpp"

#include <algorithm>

namespace tav::metrology {

std::pair<double, double> RankFinder::at(const double* values, std::size_t n, std::size_t k, double above) {
  for (std::vector<double>& room : rooms_) {
    if (room.size() < n + kernel::kTailRoom) room.resize(n + kernel::kTailRoom);
  }
  const double* in = values;
  std::size_t current = 3;  // `in` is none of the rooms
  while (n > 32) {
    double a = in[0], b = in[n / 2], c = in[n - 1];
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    if (a > b) std::swap(a, b);
    const double pivot = b;
    // Below an infinite pivot the pass cannot split off what is strictly below it.
    if (!std::isfinite(pivot)) break;
    const std::size_t lowRoom = current == 0 ? 1 : 0;
    const std::size_t highRoom = current == 2 ? 1 : current == 1 ? 2 : lowRoom + 1;
    double* low = rooms_[lowRoom].data();
    double* high = rooms_[highRoom].data();
    std::size_t nLow = 0, nHigh = 0;
    // Below the pivot, and the pivot and above.
    pass_(in, nullptr, n, false, std::nextafter(pivot, -HUGE_VAL), pivot, low, nLow, high, nHigh);
    if (nLow > 0 && k < nLow) {
      above = pivot;  // the least of the part left above
      in = low, n = nLow, current = lowRoom;
      continue;
    }
    if (nLow > 0) {
      k -= nLow;
      in = high, n = nHigh, current = highRoom;
      continue;
    }
    // The pivot is the least value: its copies, and the values above it.
    nLow = nHigh = 0;
    pass_(in, nullptr, n, false, pivot, std::nextafter(pivot, HUGE_VAL), low, nLow, high, nHigh);
    if (k < nLow) {
      if (k + 1 < nLow) return {pivot, pivot};
      return {pivot, nHigh > 0 ? *std::min_element(high, high + nHigh) : above};
    }
    k -= nLow;
    in = high, n = nHigh, current = highRoom;
  }
  double* last = rooms_[current == 3 ? 0 : current].data();
  if (current == 3) std::copy(in, in + n, last);
  std::nth_element(last, last + k, last + n);
  return {last[k], k + 1 < n ? *std::min_element(last + k + 1, last + n) : above};
}

}  // namespace tav::metrology
