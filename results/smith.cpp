/*
 * Works out what a Smith chart shows for a row: its point, its marker's text and the places of the
 * labels. PlaceLabels is greedy and goes in index order: all markers are marked as taken first,
 * then each label tries eight directions on ever wider rings until its box is free, and is marked
 * as taken itself. Earlier labels therefore get the closer places.
 */
#include "results/smith.hpp"

#include <array>
#include <cmath>

#include "engine/number_text.hpp"
#include "results/touchstone.hpp"

namespace tav::results {

std::optional<std::complex<double>> SmithPoint(const analyzer::RowResult& row) {
  if (!row.evaluated || !std::isfinite(row.rm) || row.rm <= 0) return std::nullopt;
  const auto g = ReflectionCoefficient(row.r, row.x, row.rm);
  if (!std::isfinite(g.real()) || !std::isfinite(g.imag())) return std::nullopt;
  return g;
}

std::string MarkerText(const analyzer::RowResult& row) {
  using engine::FormatNumber;
  // The sign goes before the j and the magnitude after it. signbit also counts -0.0 as negative,
  // while a NaN takes the plus whatever its sign bit.
  const bool negative = std::signbit(row.x) && !std::isnan(row.x);
  std::string text = "Row " + std::to_string(row.row) + "\n";
  text += std::isnan(row.freq) ? std::string("no frequency\n") : engine::NumberToText(row.freq) + " MHz\n";
  text += FormatNumber(row.r, "##0.#0") + (negative ? " - j" : " + j") + FormatNumber(std::fabs(row.x), "#0.#0") +
          " ohms\n";
  text += "SWR " + (row.swr >= 100 ? std::string(">100") : FormatNumber(row.swr, "##0.#0"));
  return text;
}

namespace {

// A label's place on ring `ring` round its marker in direction (dx, dy), each -1, 0 or 1.
Box Candidate(std::complex<double> at, const Box& size, double gap, int dx, int dy) {
  Box b{0, 0, size.width, size.height};
  b.left = dx > 0 ? at.real() + gap : dx < 0 ? at.real() - gap - b.width : at.real() - b.width / 2;
  b.top = dy < 0 ? at.imag() - gap - b.height : dy > 0 ? at.imag() + gap : at.imag() - b.height / 2;
  return b;
}

}  // namespace

std::vector<LabelPlace> PlaceLabels(const std::vector<std::complex<double>>& centres, const std::vector<Box>& sizes,
                                    double markerRadius, const Box& bounds) {
  // Above right first, then the other corners, then the sides.
  constexpr std::array<std::array<int, 2>, 8> kDirections{
      {{1, -1}, {1, 1}, {-1, -1}, {-1, 1}, {1, 0}, {-1, 0}, {0, -1}, {0, 1}}};
  // Rings tried inside the bounds before a label may leave them.
  constexpr int kRingsInside = 40;

  std::vector<Box> taken;
  for (const auto& c : centres) {
    taken.push_back({c.real() - markerRadius, c.imag() - markerRadius, 2 * markerRadius, 2 * markerRadius});
  }
  std::vector<LabelPlace> places;
  for (std::size_t i = 0; i < centres.size() && i < sizes.size(); ++i) {
    const Box& size = sizes[i];
    // Half the shorter side, but at least 1, so that the rings widen even for an empty size. A 30
    // by 12 label steps by 6: with a marker radius of 4 the gaps are 5, 11, 17.
    const double step = std::max(1.0, std::min(size.width, size.height) / 2);
    std::optional<LabelPlace> found;
    // From ring 40 on the bounds no longer count, so the growing gap finally clears the finite set
    // of taken boxes.
    for (int ring = 0; !found; ++ring) {
      const double gap = markerRadius + 1 + ring * step;
      for (const auto& [dx, dy] : kDirections) {
        const Box b = Candidate(centres[i], size, gap, dx, dy);
        if (ring < kRingsInside && !bounds.contains(b)) continue;
        bool free = true;
        for (const Box& t : taken) free = free && !t.intersects(b);
        if (free) {
          found = LabelPlace{b, ring > 0};
          break;
        }
      }
    }
    // `found` is set here, since the ring loop has no other way out.
    taken.push_back(found->box);
    places.push_back(*found);
  }
  return places;
}

}  // namespace tav::results
