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

namespace {

// A field's name as a header writes it, lower case and without its blanks.
std::string NameOf(std::string_view field) {
  std::string name;
  for (const char c : field) {
    if (c != ' ' && c != '\t') name.push_back(Lower(c));
  }
  return name;
}

// The column a header name stands for: 0 to 3 for freq, vrv, vrm and vz, 4 for the
// mode, -1 for a name the reader does not know.
int ColumnOf(std::string_view field) {
  const std::string name = NameOf(field);
  for (const char* freq : {"freq", "mhz", "frequency", "freq_mhz", "freq/mhz", "freq(mhz)", "frequency(mhz)"}) {
    if (name == freq) return 0;
  }
  if (name == "vrv") return 1;
  if (name == "vrm") return 2;
  if (name == "vz") return 3;
  if (name == "mode") return 4;
  return -1;
}

// `text` with its decimal commas as points.
std::string WithPoints(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), ',', '.');
  return out;
}

}  // namespace

bool ReadingsReader::mapColumns(const CsvRow& header) {
  columns_.fill(-1);
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const int column = ColumnOf(header.fields[i]);
    if (column >= 0 && columns_[static_cast<std::size_t>(column)] < 0) {
      columns_[static_cast<std::size_t>(column)] = static_cast<int>(i);
    }
  }
  // Only a header that names all four readings maps them; one in the plain order
  // (freq, vrv, vrm, vz, then perhaps mode) leaves the lines read as without a header.
  const bool named = std::all_of(columns_.begin(), columns_.begin() + 4, [](int c) { return c >= 0; });
  const bool plain = columns_[0] == 0 && columns_[1] == 1 && columns_[2] == 2 && columns_[3] == 3 &&
                     (columns_[4] < 0 || columns_[4] == 4) && header.fields.size() <= 5;
  mapped_ = named && !plain;
  return mapped_;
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
    if (std::all_of(fields.begin(), fields.end(), [](std::string_view f) { return f.empty(); })) continue;
    const bool decimalComma = csv_.delimiter() == ';';
    auto looksLikeNumber = [decimalComma](std::string_view f) {
      return decimalComma ? LooksLikeNumber(WithPoints(f)) : LooksLikeNumber(f);
    };
    // A header is text: a line with a field written as a number, even one out of range,
    // is data.
    const bool header = first_ && std::none_of(fields.begin(), fields.end(), looksLikeNumber);
    first_ = false;
    if (header) {
      mapColumns(rec);
      continue;
    }
    std::array<std::string_view, 5> texts{};
    if (mapped_) {
      const int last = *std::max_element(columns_.begin(), columns_.begin() + 4);
      if (fields.size() <= static_cast<std::size_t>(last)) {
        return fail(rec.line, "expected the " + std::to_string(last + 1) + " columns the header names, found " +
                                  std::to_string(fields.size()));
      }
      for (std::size_t i = 0; i < 5; ++i) {
        const int c = columns_[i];
        if (c >= 0 && static_cast<std::size_t>(c) < fields.size()) texts[i] = fields[static_cast<std::size_t>(c)];
      }
    } else {
      if (fields.size() != 4 && fields.size() != 5) {
        const char* separated = decimalComma ? "freq;vrv;vrm;vz[;mode]" : "freq,vrv,vrm,vz[,mode]";
        return fail(rec.line,
                    "expected 4 or 5 fields (" + std::string(separated) + "), found " + std::to_string(fields.size()));
      }
      for (std::size_t i = 0; i < fields.size(); ++i) texts[i] = fields[i];
    }
    const std::array<std::string_view, 4> given = {texts[0], texts[1], texts[2], texts[3]};
    for (std::size_t i = 0; i < 4; ++i) {
      if (decimalComma && texts[i].find(',') != std::string_view::npos) {
        pointTexts_[i] = WithPoints(texts[i]);
        texts[i] = pointTexts_[i];
      }
      if (ReadNumberText(texts[i], line_.values[i])) continue;
      std::string why = LooksLikeNumber(texts[i]) ? "is out of range" : "is not a number";
      // A comma where a point belongs: the file is separated by commas all the same.
      if (!decimalComma && texts[i].find(',') != std::string_view::npos && IsNumberText(WithPoints(texts[i]))) {
        why += " (it has a decimal comma: write a point, or read the file with --delimiter ';')";
      }
      return fail(rec.line, std::string(kColumnNames[i]) + " \"" + Printable(given[i]) + "\" " + why);
    }
    line_.line = rec.line;
    line_.freq = texts[0];
    line_.vrv = texts[1];
    line_.vrm = texts[2];
    line_.vz = texts[3];
    line_.mode.clear();
    if (!texts[4].empty()) {
      line_.mode = CanonicalMode(texts[4]);
      if (line_.mode.empty()) {
        return fail(rec.line, "mode \"" + Printable(texts[4]) + "\" is not Ls, Cs or Cp");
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
