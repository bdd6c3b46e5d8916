#include "results/csv_export.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>

#include "engine/row_mode.hpp"
#include "results/exact_number.hpp"
#include "results/results_book.hpp"

namespace tav::results {

// Quotes inside a quoted field are doubled: a"b becomes "a""b". Text without a special character
// is returned unchanged.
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
      "q",   "cs_pf",    "d",   "cp_pf", "rp_ohm", "rho",   "swr",       "folded", "mode",  "rm_ohm"};
  return columns;
}

namespace {

// Z, AngZ, R and X with the verdict came first; the other cells follow, so that the
// earlier columns keep their places.
constexpr const char* kUncertaintyColumns[] = {"Z_lo",  "Z_hi",    "AngZ_lo",         "AngZ_hi", "R_lo",   "R_hi",
                                               "X_lo",  "X_hi",    "ill_conditioned", "Rsp_lo",  "Rsp_hi", "LC_lo",
                                               "LC_hi", "LC_unit", "DQ_lo",           "DQ_hi",   "SWL_lo", "SWL_hi",
                                               "RO_lo", "RO_hi",   "undetermined"};

// The columns of the intervals, after all others, each with its comma first.
void AppendUncertaintyHeader(std::string& out) {
  for (const char* column : kUncertaintyColumns) out.append(",").append(column);
}

void AppendInterval(std::string& out, const metrology::Interval& i) {
  out.append(",").append(ExactNumber(i.lo)).append(",").append(ExactNumber(i.hi));
}

// The bounds in their shortest round-trip form, ill_conditioned as 1 or 0, LC in the unit
// of the row's cell, and the keys of the undetermined cells separated by spaces.
void AppendUncertaintyFields(std::string& out, const std::optional<metrology::RowUncertainty>& u) {
  if (!u) {
    out.append(std::size(kUncertaintyColumns), ',');
    return;
  }
  using metrology::Cell;
  for (const Cell cell : {Cell::Z, Cell::AngZ, Cell::R, Cell::X}) AppendInterval(out, u->of(cell));
  out.append(u->illConditioned ? ",1" : ",0");
  AppendInterval(out, u->rsOrRp);
  AppendInterval(out, u->lc);
  out.append(u->mode == engine::RowMode::Ls ? ",uH" : u->lcInNanofarads ? ",nF" : ",pF");
  for (const Cell cell : {Cell::DQ, Cell::SWL, Cell::RO}) AppendInterval(out, u->of(cell));
  out.push_back(',');
  bool first = true;
  for (std::size_t k = 0; k < metrology::kCellCount; ++k) {
    if (!u->undetermined[k]) continue;
    if (!first) out.push_back(' ');
    out.append(metrology::kIntervalCells[k].key);
    first = false;
  }
}

}  // namespace

namespace {

void AppendColumns(std::string& out) {
  const auto& columns = CsvColumns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += CsvField(columns[i]);
  }
}

void AppendFields(std::string& out, std::int64_t number, const analyzer::RowResult& r) {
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
  out.append(buf.data(), p);
}

}  // namespace

void AppendCsvHeader(std::string& out, bool withUncertainty) {
  AppendColumns(out);
  out += ",clamped";
  if (withUncertainty) AppendUncertaintyHeader(out);
  out += "\r\n";
}

void AppendCsvLine(std::string& out, std::int64_t number, const analyzer::RowResult& r, bool withUncertainty) {
  AppendFields(out, number, r);
  out += r.clamped ? ",1" : ",0";
  if (withUncertainty) AppendUncertaintyFields(out, r.uncertainty);
  out += "\r\n";
}

std::string CsvText(const std::vector<analyzer::RowResult>& rows, bool withUncertainty) {
  CsvOptions options;
  options.uncertainty = withUncertainty;
  return CsvText(rows, options);
}

std::string CsvText(const std::vector<analyzer::RowResult>& rows, const CsvOptions& options) {
  std::string out;
  if (!options.provenance) {
    AppendCsvHeader(out, options.uncertainty);
    for (const auto& r : EvaluatedByFrequency(rows)) AppendCsvLine(out, r.row, r, options.uncertainty);
    return out;
  }
  // The values, the parameters beside rm_ohm, clamped, the intervals and the note.
  AppendColumns(out);
  out += ",req,k1,k2,k3,clamped";
  if (options.uncertainty) AppendUncertaintyHeader(out);
  out += ",note\r\n";
  for (const auto& r : EvaluatedByFrequency(rows)) {
    std::string line;
    AppendFields(line, r.row, r);
    for (const double v : {r.req, r.k1, r.k2, r.k3}) line.append(",").append(ExactNumber(v));
    line.append(r.clamped ? ",1" : ",0");
    if (options.uncertainty) AppendUncertaintyFields(line, r.uncertainty);
    const bool edited = std::find(options.edited.begin(), options.edited.end(), r.row) != options.edited.end();
    line.append(edited ? ",edited" : ",");
    out += line + "\r\n";
  }
  return out;
}

}  // namespace tav::results
