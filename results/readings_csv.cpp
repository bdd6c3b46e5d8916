/*
 * Turns CSV records into reading lines. ReadingsReader::next() pulls records from the CsvReader,
 * passes over blank ones and a header, checks the field count, the numbers and the mode, and fills
 * the one line it holds. The first error stops the reader for good. ReadReadingsCsv runs it over a
 * whole text, copying each line because the next read invalidates its views.
 */
#include "results/readings_csv.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/row_mode.hpp"
#include "results/printable.hpp"

namespace tav::results {
namespace {

constexpr const char* kColumnNames[] = {"frequency", "Vrv", "Vrm", "Vz"};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ReadNumberText(std::string_view text, double& value) {
  // from_chars accepts a leading minus but no plus, so the plus is taken off here; without the
  // inner test "+-5" would pass as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  double v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used, which refuses "3.6x", and the finite test refuses "inf" and
  // "nan", which from_chars parses. `value` stays untouched on failure.
  if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool IsNumberText(std::string_view text) {
  double value = 0;
  return ReadNumberText(text, value);
}

bool LooksLikeNumber(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && IsDigit(text[i])) {
    ++i;
    ++digits;
  }
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) {
      ++i;
      ++digits;
    }
  }
  // Digits on either side of the point will do: "5." and ".5" pass, "." does not.
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < n && IsDigit(text[i])) {
      ++i;
      ++expDigits;
    }
    if (expDigits == 0) return false;
  }
  return i == n;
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

// Returns false in every case, so next() can set the error and stop in one statement.
bool ReadingsReader::fail(std::int64_t line, std::string message) {
  failed_ = true;
  errorLine_ = line;
  error_ = std::move(message);
  return false;
}

bool ReadingsReader::next() {
  while (!failed_) {
    if (!csv_.next()) {
      if (!csv_.failed()) return false;
      systemError_ = csv_.systemError();
      return fail(csv_.errorLine(), csv_.error());
    }
    const CsvRow& rec = csv_.record();
    const auto& fields = rec.fields;
    // A record of empty fields, such as ",,,", is passed over before `first_` is cleared, so a
    // header may still follow it.
    if (std::all_of(fields.begin(), fields.end(), [](std::string_view f) { return f.empty(); })) continue;
    // A header is text: a line with a field written as a number, even one out of range,
    // is data.
    const bool header = first_ && std::none_of(fields.begin(), fields.end(), LooksLikeNumber);
    // Cleared by the first record that is not blank, header or not, so a second line of text is
    // checked as data and fails.
    first_ = false;
    if (header) continue;
    if (fields.size() != 4 && fields.size() != 5) {
      return fail(rec.line, "expected 4 or 5 fields (freq,vrv,vrm,vz[,mode]), found " + std::to_string(fields.size()));
    }
    // Each number is stored as it is read, so after a failure line_ may mix new values with old
    // texts; use it only when next() returned true.
    for (std::size_t i = 0; i < 4; ++i) {
      if (ReadNumberText(fields[i], line_.values[i])) continue;
      return fail(rec.line, std::string(kColumnNames[i]) + " \"" + Printable(fields[i]) + "\" " +
                                (LooksLikeNumber(fields[i]) ? "is out of range" : "is not a number"));
    }
    line_.line = rec.line;
    line_.freq = fields[0];
    line_.vrv = fields[1];
    line_.vrm = fields[2];
    line_.vz = fields[3];
    line_.mode.clear();
    if (fields.size() == 5 && !fields[4].empty()) {
      line_.mode = CanonicalMode(fields[4]);
      if (line_.mode.empty()) {
        return fail(rec.line, "mode \"" + Printable(fields[4]) + "\" is not Ls, Cs or Cp");
      }
    }
    return true;
  }
  return false;
}

ReadingsParse ReadReadingsCsv(std::string_view text) {
  ReadingsParse out;
  TextSource source(text);
  ReadingsReader reader(source);
  while (reader.next()) out.lines.emplace_back(reader.line());
  if (reader.failed()) {
    out.errorLine = reader.errorLine();
    out.error = reader.error();
    out.lines.clear();
  } else {
    out.ok = true;
  }
  return out;
}

}  // namespace tav::results
