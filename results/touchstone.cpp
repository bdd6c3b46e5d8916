#include "results/touchstone.hpp"

#include <cmath>

#include "results/exact_number.hpp"
#include "results/results_book.hpp"

namespace tav::results {
namespace {

// Touchstone files are ASCII; anything else in a comment becomes "?".
std::string Ascii(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    out.push_back(c >= 0x20 && c < 0x7F ? ch : '?');
  }
  return out;
}

}  // namespace

std::complex<double> ReflectionCoefficient(double r, double x, double rm) {
  // Written out rather than as a complex division, whose library form may differ from
  // the plain quotient by rescaling.
  const double den = (r + rm) * (r + rm) + x * x;
  return {((r - rm) * (r + rm) + x * x) / den, 2 * x * rm / den};
}

ExportText TouchstoneText(const std::vector<analyzer::RowResult>& rows, const ExportContext& ctx,
                          const std::vector<std::string>& notes) {
  ExportText out;
  if (!(std::isfinite(ctx.rm) && ctx.rm > 0)) {
    out.error = "Rm is " + ExactNumber(ctx.rm) +
                " ohms; a Touchstone file needs a positive reference resistance. Nothing was written.";
    return out;
  }
  std::string& t = out.text;
  t += "! " + Ascii(ctx.program) + " one-port export\n";
  t += "! Date: " + Ascii(ctx.date) + "\n";
  t += "! Rm = " + ExactNumber(ctx.rm) + " ohm\n";
  t += "! Req = " + ExactNumber(ctx.req) + " ohm\n";
  t += "! K1 = " + ExactNumber(ctx.k1) + ", K2 = " + ExactNumber(ctx.k2) + ", K3 = " + ExactNumber(ctx.k3) + "\n";
  for (const std::string& note : notes) t += "! " + Ascii(note) + "\n";
  t += "# MHZ S RI R " + ExactNumber(ctx.rm) + "\n";
  for (const auto& row : EvaluatedByFrequency(rows)) {
    const auto s = ReflectionCoefficient(row.r, row.x, ctx.rm);
    if (!std::isfinite(row.freq) || row.freq < 0 || !std::isfinite(s.real()) || !std::isfinite(s.imag())) {
      t += "! Row " + std::to_string(row.row) + " left out: it has no valid frequency or S11\n";
      out.leftOut.push_back(row.row);
      continue;
    }
    t += ExactNumber(row.freq) + " " + ExactNumber(s.real()) + " " + ExactNumber(s.imag());
    // The readings fit no real triangle: the cosine was folded back below 1.
    if (row.folded) t += " ! folded";
    t += "\n";
  }
  out.ok = true;
  return out;
}

}  // namespace tav::results
