// Any bytes as the input of tavrelle-cli batch, run in-process. Each reading line gives
// its result or the error, never both, in the order of the input and under its own line
// number. The first byte picks how the input arrives (a byte at a time, a few, or
// whole), the default mode, and which second run to compare with the CSV: the same
// input arriving whole, which must not change a thing; JSON, whose values, from the
// window's own evaluation, must be the CSV's; or Touchstone, whose frequencies increase
// or which fails naming two lines of one frequency. For input without quotes, an
// independent reading of the lines says which lines give results and which line fails,
// and the numbers in the results are those the analyzer window reads from the texts.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch_command.hpp"
#include "cli/io.hpp"
#include "engine/number_text.hpp"
#include "results/csv_reader.hpp"
#include "results/readings_csv.hpp"

namespace {

using tav::cli::Args;
using tav::cli::Io;

void check(bool ok) {
  if (!ok) std::abort();
}

struct Run {
  int code = -1;
  std::string out, err;
};

Run Batch(std::string_view input, std::size_t chunk, const char* format, const char* mode) {
  tav::results::TextSource in(input, chunk);
  std::ostringstream out, err;
  Io io{in, out, err};
  Run r;
  r.code = tav::cli::RunBatch({"--format", format, "--mode", mode}, io);
  r.out = out.str();
  r.err = err.str();
  return r;
}

std::vector<std::string_view> Split(std::string_view text, std::string_view sep) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t next = text.find(sep, at);
    if (next == std::string_view::npos) {
      parts.push_back(text.substr(at));
      return parts;
    }
    parts.push_back(text.substr(at, next - at));
    at = next + sep.size();
  }
}

double Parse(std::string_view text) {
  double v = 0;
  if (text == "NaN") return std::nan("");
  if (text == "Inf") return INFINITY;
  if (text == "-Inf") return -INFINITY;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  check(res.ec == std::errc() && res.ptr == text.data() + text.size());
  return v;
}

bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

// The result lines of batch's CSV: line number and fields.
struct CsvResult {
  std::int64_t line;
  std::vector<std::string_view> fields;
};

std::vector<CsvResult> CsvResults(const std::string& out) {
  std::vector<CsvResult> results;
  if (out.empty()) return results;
  check(out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0);
  const auto lines = Split(std::string_view(out).substr(0, out.size() - 2), "\r\n");
  check(lines[0].starts_with("row,freq_mhz,"));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    CsvResult r;
    r.fields = Split(lines[i], ",");
    check(r.fields.size() == 22);
    const auto res = std::from_chars(r.fields[0].data(), r.fields[0].data() + r.fields[0].size(), r.line);
    check(res.ec == std::errc());
    results.push_back(std::move(r));
  }
  return results;
}

// The line named by an error message "tavrelle-cli batch: line N: ...", or 0.
std::int64_t ErrorLine(const std::string& err) {
  const std::string_view prefix = "tavrelle-cli batch: line ";
  if (!err.starts_with(prefix)) return 0;
  std::int64_t line = 0;
  const char* begin = err.data() + prefix.size();
  const auto res = std::from_chars(begin, err.data() + err.size(), line);
  check(res.ec == std::errc() && *res.ptr == ':');
  return line;
}

bool OneLine(const std::string& err) { return !err.empty() && err.find('\n') == err.size() - 1; }

// What an independent reading of input without quotes expects.
struct Expected {
  std::vector<std::int64_t> lines;              // that give results
  std::vector<std::vector<std::string>> texts;  // their four number texts
  std::int64_t errorLine = 0;
};

// The column a header's name stands for (0 to 3 the readings, 4 the mode), or -1.
int NamedColumn(std::string_view field) {
  std::string name;
  for (const char c : field) {
    if (c != ' ' && c != '\t') name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  }
  if (name == "freq" || name == "mhz" || name == "frequency" || name == "freq_mhz" || name == "freq/mhz" ||
      name == "freq(mhz)" || name == "frequency(mhz)") {
    return 0;
  }
  const char* others[] = {"vrv", "vrm", "vz", "mode"};
  for (int k = 0; k < 4; ++k) {
    if (name == others[k]) return k + 1;
  }
  return -1;
}

Expected Model(std::string_view text) {
  Expected e;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  // A first line with a ';' makes ';' the delimiter, and commas decimal points.
  const std::string_view firstLine = text.substr(0, text.find_first_of("\r\n"));
  const bool semicolons = firstLine.find(';') != std::string_view::npos;
  auto points = [semicolons](std::string f) {
    if (semicolons) std::replace(f.begin(), f.end(), ',', '.');
    return f;
  };
  // A header that names the four readings out of their plain order maps the columns.
  std::vector<int> columns;
  std::int64_t number = 0;
  bool first = true;
  std::size_t at = 0;
  while (at < text.size()) {
    ++number;
    std::size_t end = at;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    const std::string_view line = text.substr(at, end - at);
    // One line end: LF, CR, or CR LF.
    at = end;
    if (at < text.size()) {
      if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
        at += 2;
      } else {
        at += 1;
      }
    }
    if (line.size() > tav::results::kMaxRecordBytes) {
      e.errorLine = number;
      return e;
    }
    std::vector<std::string> fields;
    for (std::string_view f : Split(line, semicolons ? ";" : ",")) {
      while (!f.empty() && blank(f.front())) f.remove_prefix(1);
      while (!f.empty() && blank(f.back())) f.remove_suffix(1);
      fields.emplace_back(f);
    }
    bool empty = true;
    for (const auto& f : fields) empty = empty && f.empty();
    if (empty) continue;
    if (first) {
      first = false;
      bool anyNumber = false;
      for (const auto& f : fields) anyNumber = anyNumber || tav::results::LooksLikeNumber(points(f));
      if (!anyNumber) {
        std::vector<int> named(5, -1);
        for (std::size_t i = 0; i < fields.size(); ++i) {
          const int c = NamedColumn(fields[i]);
          if (c >= 0 && named[static_cast<std::size_t>(c)] < 0)
            named[static_cast<std::size_t>(c)] = static_cast<int>(i);
        }
        const bool all = named[0] >= 0 && named[1] >= 0 && named[2] >= 0 && named[3] >= 0;
        const bool plain = named[0] == 0 && named[1] == 1 && named[2] == 2 && named[3] == 3 &&
                           (named[4] < 0 || named[4] == 4) && fields.size() <= 5;
        if (all && !plain) columns = named;
        continue;
      }
    }
    std::vector<std::string> texts(5);
    bool ok = true;
    if (!columns.empty()) {
      const int last = std::max(std::max(columns[0], columns[1]), std::max(columns[2], columns[3]));
      ok = fields.size() > static_cast<std::size_t>(last);
      for (std::size_t k = 0; ok && k < 5; ++k) {
        const int c = columns[k];
        if (c >= 0 && static_cast<std::size_t>(c) < fields.size()) texts[k] = fields[static_cast<std::size_t>(c)];
      }
    } else {
      ok = fields.size() == 4 || fields.size() == 5;
      for (std::size_t k = 0; ok && k < fields.size(); ++k) texts[k] = fields[k];
    }
    for (std::size_t i = 0; ok && i < 4; ++i) {
      texts[i] = points(texts[i]);
      ok = tav::results::IsNumberText(texts[i]);
    }
    if (ok && !texts[4].empty()) ok = !tav::results::CanonicalMode(texts[4]).empty();
    if (!ok) {
      e.errorLine = number;
      return e;
    }
    e.lines.push_back(number);
    texts.resize(4);
    e.texts.push_back(texts);
  }
  return e;
}

// JSON: the same lines and values as the CSV, from the window's own evaluation.
void CheckJson(const Run& json, const Run& csv, const std::vector<CsvResult>& results) {
  check(json.code == csv.code && json.err == csv.err);
  std::size_t line = 0;
  const std::string key = "\"values\":{";
  for (std::size_t at = json.out.find(key); at != std::string::npos; at = json.out.find(key, at + 1), ++line) {
    check(line < results.size());
    const std::size_t begin = at + key.size();
    const auto items = Split(std::string_view(json.out).substr(begin, json.out.find('}', begin) - begin), ",");
    // In CSV column order from freq_mhz to swr, then rm_ohm and folded.
    check(items.size() == 19);
    const auto& fields = results[line].fields;
    for (std::size_t k = 0; k < 19; ++k) {
      const std::string_view value = items[k].substr(items[k].find(':') + 1);
      const std::string_view field = fields[k < 17 ? k + 1 : k == 17 ? 20 : 18];
      check(value == (field == "NaN" || field == "Inf" || field == "-Inf" ? std::string_view("null") : field));
    }
  }
  check(line == results.size());
  // The cells' "triangle" says what CSV's folded and clamped say.
  line = 0;
  const std::string triangle = "\"triangle\":\"";
  for (std::size_t at = json.out.find(triangle); at != std::string::npos;
       at = json.out.find(triangle, at + 1), ++line) {
    check(line < results.size());
    const std::size_t begin = at + triangle.size();
    const std::string_view said = std::string_view(json.out).substr(begin, json.out.find('"', begin) - begin);
    const auto& fields = results[line].fields;
    check(said == (fields[21] == "1" ? "clamped" : fields[18] == "1" ? "folded" : "fits"));
  }
  check(line == results.size());
  check(json.code != 0 || json.out.ends_with("\n]\n"));
}

// Touchstone: by frequency, strictly increasing, or a failure naming a repeat.
void CheckTouchstone(const Run& s1p, const Run& csv, const std::vector<CsvResult>& results) {
  if (s1p.code == 0) {
    check(csv.code == 0);
    std::size_t points = 0;
    double last = -INFINITY;
    for (const std::string_view l : Split(s1p.out, "\n")) {
      if (l.empty() || l.front() == '#') continue;
      if (l.front() == '!') {
        if (l.starts_with("! Row ")) ++points;
        continue;
      }
      const double f = Parse(l.substr(0, l.find(' ')));
      check(f > last);
      last = f;
      ++points;
    }
    check(points == results.size());
  } else {
    check(s1p.code == 1 && OneLine(s1p.err) && s1p.out.empty());
    if (csv.code == 0) {
      const std::string_view prefix = "tavrelle-cli batch: lines ";
      check(s1p.err.starts_with(prefix));
      std::int64_t a = 0, b = 0;
      const char* p = s1p.err.data() + prefix.size();
      p = std::from_chars(p, s1p.err.data() + s1p.err.size(), a).ptr;
      check(std::string_view(p, 5) == " and ");
      std::from_chars(p + 5, s1p.err.data() + s1p.err.size(), b);
      check(a < b);
      double fa = NAN, fb = NAN;
      for (const auto& r : results) {
        if (r.line == a) fa = Parse(r.fields[1]);
        if (r.line == b) fb = Parse(r.fields[1]);
      }
      check(fa == fb && fa >= 0);
    } else {
      check(s1p.err == csv.err);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr std::size_t kChunks[] = {1, 2, 3, 5, 7, 64, 4096, std::size_t(-1)};
  const std::size_t chunk = kChunks[data[0] & 7];
  static constexpr const char* kModes[] = {"Ls", "Cs", "Cp", "Ls"};
  const char* mode = kModes[(data[0] >> 3) & 3];
  const int second = (data[0] >> 5) & 3;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  const Run csv = Batch(input, chunk, "csv", mode);
  if (second == 0) {
    const Run whole = Batch(input, std::size_t(-1), "csv", mode);
    check(whole.code == csv.code && whole.out == csv.out && whole.err == csv.err);
  }

  // A result or an error per line, in order; an error stops the run, and is one line.
  const std::vector<CsvResult> results = CsvResults(csv.out);
  for (std::size_t i = 1; i < results.size(); ++i) check(results[i - 1].line < results[i].line);
  if (csv.code == 0) {
    check(csv.err.empty() && !results.empty());
  } else {
    check(csv.code == 1 && OneLine(csv.err));
    const std::int64_t at = ErrorLine(csv.err);
    if (at != 0) {
      check(results.empty() || results.back().line < at);
    } else {
      check(results.empty() && csv.err == "tavrelle-cli batch: no readings in standard input\n");
    }
  }

  if (input.find('"') == std::string_view::npos) {
    const Expected expected = Model(input);
    check(results.size() == expected.lines.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
      check(results[i].line == expected.lines[i]);
      // The numbers the window's boxes would give for the texts.
      for (std::size_t k = 0; k < 4; ++k) {
        check(Same(Parse(results[i].fields[k + 1]), tav::engine::ParseNumber(expected.texts[i][k])));
      }
    }
    check(ErrorLine(csv.err) == expected.errorLine);
  }

  if (second == 1 || second == 3) CheckJson(Batch(input, chunk, "json", mode), csv, results);
  if (second == 2) CheckTouchstone(Batch(input, chunk, "s1p", mode), csv, results);
  return 0;
}
