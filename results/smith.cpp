#include "results/smith.hpp"

#include <algorithm>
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

std::string NotChartedNote(const std::vector<analyzer::RowResult>& rows) {
  std::vector<const analyzer::RowResult*> byRow;
  for (const auto& r : rows) {
    if (r.evaluated) byRow.push_back(&r);
  }
  std::stable_sort(byRow.begin(), byRow.end(), [](const auto* a, const auto* b) { return a->row < b->row; });
  std::string note;
  for (const analyzer::RowResult* r : byRow) {
    std::vector<std::string> parts;
    if (!std::isfinite(r->freq)) {
      parts.emplace_back("no frequency, on no plot");
    } else {
      std::vector<std::string> missing;
      for (const auto& [name, value] : {std::pair{"|Z|", r->zmag}, {"R", r->r}, {"X", r->x}}) {
        if (!std::isfinite(value)) missing.emplace_back(name);
      }
      // The SWR axis is logarithmic.
      if (!(std::isfinite(r->swr) && r->swr > 0)) missing.emplace_back("SWR");
      if (!missing.empty()) {
        std::string list;
        for (std::size_t i = 0; i < missing.size(); ++i) {
          if (i > 0) list += i + 1 == missing.size() ? " and " : ", ";
          list += missing[i];
        }
        parts.push_back("no " + list + " to plot");
      }
    }
    if (!SmithPoint(*r)) parts.emplace_back("not on the Smith chart");
    if (parts.empty()) continue;
    if (!note.empty()) note += " ";
    note += "Row " + std::to_string(r->row) + ": ";
    for (std::size_t i = 0; i < parts.size(); ++i) note += (i > 0 ? "; " : "") + parts[i];
    note += ".";
  }
  return note;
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
                                    double markerRadius, const Box& bounds, const std::vector<Box>& keepClear) {
  // Above right first, then the other corners, then the sides.
  constexpr std::array<std::array<int, 2>, 8> kDirections{
      {{1, -1}, {1, 1}, {-1, -1}, {-1, 1}, {1, 0}, {-1, 0}, {0, -1}, {0, 1}}};
  // Rings tried inside the bounds before a label may leave them.
  constexpr int kRingsInside = 40;

  std::vector<Box> taken = keepClear;
  for (const auto& c : centres) {
    taken.push_back({c.real() - markerRadius, c.imag() - markerRadius, 2 * markerRadius, 2 * markerRadius});
  }
  std::vector<LabelPlace> places;
  for (std::size_t i = 0; i < centres.size() && i < sizes.size(); ++i) {
    const Box& size = sizes[i];
    const double step = std::max(1.0, std::min(size.width, size.height) / 2);
    std::optional<LabelPlace> found;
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
    taken.push_back(found->box);
    places.push_back(*found);
  }
  return places;
}

}  // namespace tav::results
