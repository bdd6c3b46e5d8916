#include "results/csv_export.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "engine/row_mode.hpp"
#include "results/exact_number.hpp"
#include "results/results_book.hpp"

namespace tav::results {

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

const std::vector<std::string_view>& CsvColumns() {
  static const std::vector<std::string_view> columns = {
      "row", "freq_mhz", "vrv", "vrm",   "vz",     "z_ohm", "ang_z_deg", "r_ohm",  "x_ohm", "rs_or_rp_ohm", "ls_uh",
      "q",   "cs_pf",    "d",   "cp_pf", "rp_ohm", "rho",   "swr",       "folded", "mode",  "rm_ohm",       "clamped"};
  return columns;
}

namespace {

// The columns of the intervals, after all others, each with its comma first.
void AppendUncertaintyHeader(std::string& out) {
  for (const char* column : {"Z_lo", "Z_hi", "AngZ_lo", "AngZ_hi", "R_lo", "R_hi", "X_lo", "X_hi", "ill_conditioned"}) {
    out.append(",").append(column);
  }
}

// The bounds in their shortest round-trip form, ill_conditioned as 1 or 0.
void AppendUncertaintyFields(std::string& out, const std::optional<metrology::RowUncertainty>& u) {
  if (!u) {
    out.append(9, ',');
    return;
  }
  for (const metrology::Interval& i : {u->z, u->angZ, u->r, u->x}) {
    out.append(",").append(ExactNumber(i.lo)).append(",").append(ExactNumber(i.hi));
  }
  out.append(u->illConditioned ? ",1" : ",0");
}

}  // namespace

void AppendCsvHeader(std::string& out, bool withUncertainty) {
  const auto& columns = CsvColumns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += CsvField(columns[i]);
  }
  if (withUncertainty) AppendUncertaintyHeader(out);
  out += "\r\n";
}

void AppendCsvLine(std::string& out, std::int64_t number, const analyzer::RowResult& r, bool withUncertainty) {
  // No field of a line needs quotes: numbers, NaN, Inf, and the captions Ls, Cs and Cp.
  std::array<char, 21 * kExactNumberMax> buf;  // NOLINT: written before it is read
  char* p = std::to_chars(buf.data(), buf.data() + kExactNumberMax, number).ptr;
  for (const double v : {r.freq, r.vrv, r.vrm, r.vz, r.zmag, r.angZ, r.r, r.x, r.rsOrRp, r.ls, r.q, r.cs, r.d, r.cp,
                         r.rp, r.rho, r.swr}) {
    *p++ = ',';
    p = ExactNumberTo(p, v);
  }
  *p++ = ',';
  *p++ = r.folded ? '1' : '0';
  *p++ = ',';
  const std::string_view mode = engine::Caption(r.mode);
  p = std::copy(mode.begin(), mode.end(), p);
  *p++ = ',';
  p = ExactNumberTo(p, r.rm);
  *p++ = ',';
  *p++ = r.clamped ? '1' : '0';
  out.append(buf.data(), p);
  if (withUncertainty) AppendUncertaintyFields(out, r.uncertainty);
  out += "\r\n";
}

std::string CsvText(const std::vector<analyzer::RowResult>& rows, bool withUncertainty) {
  std::string out;
  AppendCsvHeader(out, withUncertainty);
  for (const auto& r : EvaluatedByFrequency(rows)) AppendCsvLine(out, r.row, r, withUncertainty);
  return out;
}

}  // namespace tav::results
