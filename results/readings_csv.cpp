#include "results/readings_csv.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/row_mode.hpp"
#include "results/csv_reader.hpp"

namespace tav::results {
namespace {

constexpr const char* kColumnNames[] = {"frequency", "Vrv", "Vrm", "Vz"};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsNumberText(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  double value = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  return res.ec == std::errc() && res.ptr == text.data() + text.size() && std::isfinite(value);
}

std::string CanonicalMode(std::string_view text) {
  for (const engine::RowModeCaptions& mode : engine::kRowModes) {
    const std::string_view m = mode.caption;
    if (text.size() == m.size() &&
        std::equal(text.begin(), text.end(), m.begin(), [](char a, char b) { return Lower(a) == Lower(b); })) {
      return std::string(m);
    }
  }
  return {};
}

ReadingsParse ReadReadingsCsv(std::string_view text) {
  ReadingsParse out;
  const CsvParse csv = ParseCsv(text);
  if (!csv.ok) {
    out.errorLine = csv.errorLine;
    out.error = csv.error;
    return out;
  }
  bool first = true;
  for (const auto& rec : csv.records) {
    const bool blank =
        std::all_of(rec.fields.begin(), rec.fields.end(), [](const std::string& f) { return f.empty(); });
    if (blank) continue;
    const bool header = first && std::none_of(rec.fields.begin(), rec.fields.end(), IsNumberText);
    first = false;
    if (header) continue;
    auto fail = [&](std::string message) {
      out.errorLine = rec.line;
      out.error = std::move(message);
      out.lines.clear();
      return out;
    };
    if (rec.fields.size() != 4 && rec.fields.size() != 5) {
      return fail("expected 4 or 5 fields (freq,vrv,vrm,vz[,mode]), found " + std::to_string(rec.fields.size()));
    }
    for (std::size_t i = 0; i < 4; ++i) {
      if (!IsNumberText(rec.fields[i])) {
        return fail(std::string(kColumnNames[i]) + " \"" + rec.fields[i] + "\" is not a number");
      }
    }
    ReadingLine line{rec.line, rec.fields[0], rec.fields[1], rec.fields[2], rec.fields[3], {}};
    if (rec.fields.size() == 5 && !rec.fields[4].empty()) {
      line.mode = CanonicalMode(rec.fields[4]);
      if (line.mode.empty()) return fail("mode \"" + rec.fields[4] + "\" is not Ls, Cs or Cp");
    }
    out.lines.push_back(std::move(line));
  }
  out.ok = true;
  return out;
}

}  // namespace tav::results
