#include "results/csv_export.hpp"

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
      "q",   "cs_pf",    "d",   "cp_pf", "rp_ohm", "rho",   "swr",       "folded", "mode",  "rm_ohm"};
  return columns;
}

std::string CsvText(const std::vector<analyzer::RowResult>& rows) {
  std::string out;
  const auto& columns = CsvColumns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += CsvField(columns[i]);
  }
  out += "\r\n";
  for (const auto& r : EvaluatedByFrequency(rows)) {
    const std::string mode(engine::Caption(r.mode));
    const std::vector<std::string> fields = {
        std::to_string(r.row), ExactNumber(r.freq), ExactNumber(r.vrv), ExactNumber(r.vrm),   ExactNumber(r.vz),
        ExactNumber(r.zmag),   ExactNumber(r.angZ), ExactNumber(r.r),   ExactNumber(r.x),     ExactNumber(r.rsOrRp),
        ExactNumber(r.ls),     ExactNumber(r.q),    ExactNumber(r.cs),  ExactNumber(r.d),     ExactNumber(r.cp),
        ExactNumber(r.rp),     ExactNumber(r.rho),  ExactNumber(r.swr), r.folded ? "1" : "0", mode,
        ExactNumber(r.rm)};
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out.push_back(',');
      out += CsvField(fields[i]);
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace tav::results
