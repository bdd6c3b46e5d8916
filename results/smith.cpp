#include "results/smith.hpp"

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
  const bool negative = std::signbit(row.x) && !std::isnan(row.x);
  std::string text = "Row " + std::to_string(row.row) + "\n";
  text += engine::NumberToText(row.freq) + " MHz\n";
  text += FormatNumber(row.r, "##0.#0") + (negative ? " - j" : " + j") + FormatNumber(std::fabs(row.x), "#0.#0") +
          " ohms\n";
  text += "SWR " + (row.swr >= 100 ? std::string(">100") : FormatNumber(row.swr, "##0.#0"));
  return text;
}

}  // namespace tav::results
