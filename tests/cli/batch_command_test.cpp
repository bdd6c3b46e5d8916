// tavrelle-cli batch in-process: the texts of tavrelle-cli row and the values of the
// analyzer window for every line, the same numbers in every output format, streaming
// in the order of the input, and the errors of its input.
#include "cli/batch_command.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/row_command.hpp"
#include "cli/row_json.hpp"
#include "results/csv_export.hpp"
#include "results/csv_reader.hpp"
#include "results/readings_csv.hpp"
#include "results/results_book.hpp"
#include "results/touchstone.hpp"
#include "store/module1.hpp"
#include "store/state_file.hpp"
#include "tavrelle/version.hpp"
#include "tests/cli/cli_run.hpp"
#include "tests/results/touchstone_reader.hpp"
#include "tests/support/temp_dir.hpp"
#include "windows/analyzer/analyzer_window.hpp"

namespace tav::cli {
namespace {

using testing::Outcome;

// The input string stands in for standard input; tests that pass a path as an argument leave it
// empty.
Outcome Batch(const Args& args, std::string_view input) { return testing::RunCommand("batch", args, input); }

// Row's JSON without its "values", which a batch line gives beside its cells in a form
// of its own.
std::string Row(Args args) {
  const Outcome r = testing::RunCommand("row", args);
  EXPECT_EQ(r.code, kExitOk);
  std::string s = r.out;
  if (!s.empty() && s.back() == '\n') s.pop_back();
  const std::size_t values = s.find(",\"values\":{");
  EXPECT_NE(values, std::string::npos) << s;
  if (values != std::string::npos) s.erase(values, s.find('}', values) + 1 - values);
  return s;
}

// The "cells" object of each line of batch's JSON, in order.
std::vector<std::string> CellsOf(const std::string& json) {
  std::vector<std::string> cells;
  const std::string key = "\"cells\":";
  for (auto at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
    const auto begin = at + key.size();
    // Takes the text from the opening brace up to and including the first closing one. This holds
    // as long as the object nests no other object and no text in it contains a closing brace.
    cells.push_back(json.substr(begin, json.find('}', begin) + 1 - begin));
  }
  return cells;
}

// The "values" object of each line of batch's JSON, as name and text of each number.
std::vector<std::vector<std::pair<std::string, std::string>>> ValuesOf(const std::string& json) {
  std::vector<std::vector<std::pair<std::string, std::string>>> all;
  // This key includes the opening brace, unlike the one in CellsOf, so begin lies past it and the
  // cut below leaves out both braces. What remains can be split at commas, because numbers and
  // null contain none.
  const std::string key = "\"values\":{";
  for (auto at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
    const auto begin = at + key.size();
    std::istringstream items(json.substr(begin, json.find('}', begin) - begin));
    std::vector<std::pair<std::string, std::string>> values;
    for (std::string item; std::getline(items, item, ',');) {
      const auto colon = item.find(':');
      // For the item "R":50 the colon is at index 3, so the name is the 1 character from index 1,
      // without its quotes, and the text is everything from index 4, which is 50.
      values.emplace_back(item.substr(1, colon - 2), item.substr(colon + 1));
    }
    all.push_back(values);
  }
  return all;
}

// Splits at each separator. One at the very end adds no empty line, so "a\nb\n" and "a\nb" both
// give a and b, while a blank line in the middle stays as an empty string. Callers that care about
// the final line break must check it themselves.
std::vector<std::string> Lines(const std::string& text, const char* end = "\n") {
  std::vector<std::string> lines;
  const std::string sep(end);
  for (std::size_t at = 0; at < text.size();) {
    const auto next = text.find(sep, at);
    if (next == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, next - at));
    at = next + sep.size();
  }
  return lines;
}

// strtod also reads NaN, Inf and -Inf and keeps the sign of "-0", which the impedance test below
// relies on. Text that is not a number gives 0 without an error.
double Number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// The readings stay as text so that spellings such as "+0.5" or "1e1" reach the command's own
// parser as written.
struct Reading {
  const char* freq;
  const char* vrv;
  const char* vrm;
  const char* vz;
  const char* mode;
};

// Worked, folded, clamped, nanofarad, empty, zero-frequency and negative rows, in every
// mode and mode order, so that the first row button's history varies from line to line.
const std::vector<Reading> kReadings = {
    {"3.6", "5", "0.1", "0.1", "Cs"},    {"3.6", "0.3", "0.5", "0.5", "Ls"},  {"3.6", "0.3", "0.5", "0.5", "Ls"},
    {"3.6", "0.3", "0.5", "0.5", "Cs"},  {"3.6", "0.3", "0.5", "0.5", "Cs"},  {"3.6", "0.3", "0.5", "0.5", "Cp"},
    {"3.6", "0.2", "0.2", "0.9", "Ls"},  {"3.6", "0.05", "0.5", "0.6", "Cs"}, {"7.1", "0", "0", "0", "Cp"},
    {"0", "0.3", "0.5", "0.5", "Cs"},    {"3.6", "-0.3", "0.5", "0.5", "Ls"}, {"14.2", "0.35", "0.5", "0.3", "Cp"},
    {"1e1", ".3", "+0.5", "5E-1", "Ls"},
};

// The same, each at a frequency of its own, for Touchstone files.
const std::vector<Reading> kDistinctFrequencies = {
    {"3.6", "0.3", "0.5", "0.5", "Ls"},   {"3.7", "0.3", "0.5", "0.5", "Cs"},  {"2", "0.3", "0.5", "0.5", "Cp"},
    {"3.65", "0.2", "0.2", "0.9", "Ls"},  {"1.8", "0.05", "0.5", "0.6", "Cs"}, {"7.1", "0", "0", "0", "Cp"},
    {"0", "0.3", "0.5", "0.5", "Cs"},     {"-1", "0.3", "0.5", "0.5", "Ls"},   {"3.9", "-0.3", "0.5", "0.5", "Ls"},
    {"14.2", "0.35", "0.5", "0.3", "Cp"}, {"1e1", ".3", "+0.5", "5E-1", "Ls"},
};

std::string Csv(const std::vector<Reading>& rows, bool withMode = true) {
  std::string s = "freq,vrv,vrm,vz,mode\n";
  for (const auto& r : rows) {
    s += std::string(r.freq) + "," + r.vrv + "," + r.vrm + "," + r.vz + (withMode ? std::string(",") + r.mode : "") +
         "\n";
  }
  return s;
}

// Batch evaluates all readings in one run, while row is started afresh for each one. Equal texts
// therefore show that nothing carries over from one line of a batch to the next.
TEST(BatchCommand, EveryLineGivesTheTextsOfRow) {
  for (const Args& params :
       {Args{}, Args{"--rm", "50", "--req", "33000", "--k1", "1.01", "--k2", "1.08", "--k3", "1.04"}}) {
    Args args = params;
    args.insert(args.end(), {"--format", "json"});
    const Outcome b = Batch(args, Csv(kReadings));
    ASSERT_EQ(b.code, kExitOk) << b.err;
    const auto cells = CellsOf(b.out);
    ASSERT_EQ(cells.size(), kReadings.size());
    for (std::size_t i = 0; i < kReadings.size(); ++i) {
      const Reading& r = kReadings[i];
      Args rowArgs = params;
      // The "--" ends the options, so that a negative reading such as -0.3 is taken as a value and
      // not as an option.
      rowArgs.insert(rowArgs.end(), {"--mode", r.mode, "--", r.freq, r.vrv, r.vrm, r.vz});
      EXPECT_EQ(cells[i], Row(rowArgs)) << "line " << i + 2;
    }
  }
}

TEST(BatchCommand, DefaultModeFromTheOptionAndModesInAnyCase) {
  for (const char* option : {"Cp", "cp", "CP"}) {
    const Outcome cp = Batch({"--mode", option, "--format", "json"}, "3.6,0.3,0.5,0.5\n3.6,0.3,0.5,0.5,cs\n");
    ASSERT_EQ(cp.code, kExitOk) << cp.err;
    const auto cells = CellsOf(cp.out);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], Row({"--mode", "Cp", "3.6", "0.3", "0.5", "0.5"})) << option;
    EXPECT_EQ(cells[1], Row({"--mode", "Cs", "3.6", "0.3", "0.5", "0.5"})) << option;
  }
}

// The analyzer window itself, as a user drives it: the parameter bar typed, then for each
// line row 1 typed and evaluated in the line's mode, its result taken as the Results
// menu takes it and written by the desktop program's CSV export.
class WindowModel {
 public:
  explicit WindowModel(const std::vector<std::pair<const char*, std::string>>& bar) {
    window_.form().show();
    for (const auto& [box, text] : bar) window_.form().get<toolkit::TextBox>(box).userEdit(text);
    // The window is tied to the book once, here, after the bar has been typed. From then on
    // result() reads each evaluation back from row 1 of the book.
    results::RecordEvaluations(window_, book_);
  }

  analyzer::RowResult result(long line, const std::string& mode, const std::string& freq, const std::string& vrv,
                             const std::string& vrm, const std::string& vz) {
    auto& form = window_.form();
    form.get<toolkit::TextBox>("Freq1").userEdit(freq);
    form.get<toolkit::TextBox>("Vrv1txt").userEdit(vrv);
    form.get<toolkit::TextBox>("Vrm1txt").userEdit(vrm);
    form.get<toolkit::TextBox>("Vz1txt").userEdit(vz);
    // A return of 0 means the clicks gave no evaluation to rely on, so the row is evaluated
    // directly. Otherwise the book is read as the clicks left it. Either way the four boxes must
    // be filled first, or the result would belong to the previous line.
    if (ClickModeButtonTo(form, 1, mode) == 0) window_.EvaluateRow(1);
    analyzer::RowResult r = book_.row(1);
    // The window knows this only as row 1; the input's line number replaces it because that is
    // what batch writes in the first column.
    r.row = static_cast<int>(line);
    return r;
  }

  std::string csvLine(long line, const std::string& mode, const std::string& freq, const std::string& vrv,
                      const std::string& vrm, const std::string& vz) {
    const std::string text = results::CsvText({result(line, mode, freq, vrv, vrm, vz)});
    // The export is a header and one row, each ended by \r\n. The cut starts 2 past the first
    // break and drops 4 characters from the count: 2 for that break and 2 for the final one. With
    // "h\r\nabc\r\n" the size is 8 and the break is at 1, so 3 characters from index 3 remain:
    // abc.
    return text.substr(text.find("\r\n") + 2, text.size() - text.find("\r\n") - 4);
  }

 private:
  // The window is constructed from module1_, so module1_ must be declared first: members are built
  // in the order of declaration and destroyed in reverse.
  store::Module1 module1_;
  analyzer::AnalyzerWindow window_{module1_};
  results::ResultsBook book_;
};

// Readings over the ranges a bridge gives and beyond: zeros, negatives, folded cosines,
// huge and tiny magnitudes, in texts of every form the reader takes.
std::vector<std::array<std::string, 5>> VariedReadings(std::size_t n) {
  // The fixed seed makes the readings repeat from run to run. The distribution's exact values may
  // differ between standard libraries, so tests should compute what they expect from these lines
  // and not hard-code results.
  std::mt19937_64 rng(20240501);
  const char* modes[] = {"Ls", "Cs", "Cp", "ls", "CP", ""};
  const char* specials[] = {"0", "-0", "+.5", "5.", "1e-300", "1E+300", "-1e-3", "0.0000001", "123456789012345678"};
  auto text = [&](double lo, double hi) -> std::string {
    // One text in ten is a special, one in ten uses exponent form, and the other eight use the
    // shorter general form. The 1 to 17 digits reach from coarse rounding to the 17 significant
    // digits that identify a double exactly.
    const auto pick = rng() % 10;
    if (pick == 0) return specials[rng() % std::size(specials)];
    std::uniform_real_distribution<double> d(lo, hi);
    const double v = d(rng);
    char buf[64];
    const int digits = 1 + static_cast<int>(rng() % 17);
    std::snprintf(buf, sizeof buf, pick == 1 ? "%.*e" : "%.*g", digits, v);
    return buf;
  };
  std::vector<std::array<std::string, 5>> lines;
  for (std::size_t i = 0; i < n; ++i) {
    // The elements of a braced list are evaluated from left to right, so the random draws happen
    // in a fixed order. An empty mode leaves a trailing comma in the input, and the line then
    // takes the mode of the option.
    lines.push_back({text(0.1, 60), text(-0.1, 1.5), text(0, 3), text(0, 3), modes[rng() % std::size(modes)]});
  }
  return lines;
}

TEST(BatchCommand, CsvValuesAreTheWindowsRowByRowInTheOrderOfTheInput) {
  const auto lines = VariedReadings(600);
  std::string input = "freq,vrv,vrm,vz,mode\r\n";
  for (const auto& l : lines) input += l[0] + "," + l[1] + "," + l[2] + "," + l[3] + "," + l[4] + "\r\n";
  // After an ordinary bar come ones with a zero Req, a negative or zero K3 and a very small Rline,
  // so that the comparison also covers constants far outside normal use.
  const std::vector<std::vector<std::pair<const char*, std::string>>> bars = {
      {{"Rline", "51.4"}, {"ReqTxt", "95000"}, {"Kv1txt", "1"}, {"Kv2txt", "1"}, {"Kv3txt", "1"}},
      {{"Rline", "50"}, {"ReqTxt", "0"}, {"Kv1txt", "1.01"}, {"Kv2txt", "1.08"}, {"Kv3txt", "-1.04"}},
      {{"Rline", "0.0001"}, {"ReqTxt", "33000"}, {"Kv1txt", "1e-3"}, {"Kv2txt", "7"}, {"Kv3txt", "0"}},
  };
  for (const auto& bar : bars) {
    SCOPED_TRACE("Rm " + bar[0].second + ", Req " + bar[1].second + ", K3 " + bar[4].second);
    const Outcome b = Batch({"--rm", bar[0].second, "--req", bar[1].second, "--k1", bar[2].second, "--k2",
                             bar[3].second, "--k3", bar[4].second, "--mode", "Cp"},
                            input);
    ASSERT_EQ(b.code, kExitOk) << b.err;
    const auto out = Lines(b.out, "\r\n");
    ASSERT_EQ(out.size(), lines.size() + 1);  // and a header
    // Lines() accepts a last line without a separator, so the final line break needs this check of
    // its own.
    ASSERT_TRUE(b.out.ends_with("\r\n"));
    // One window serves all the lines of a bar, as in a real session, so whatever an earlier line
    // leaves behind in it is present when the next is evaluated. The lines must be replayed in
    // input order.
    WindowModel window(bar);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto& l = lines[i];
      const std::string mode = l[4].empty() ? "Cp" : results::CanonicalMode(l[4]);
      // Index 0 of the output is the header, so reading i is at i + 1. Its line number is i + 2,
      // because the input has a header too. The comparison is of whole lines as text, so a
      // difference in the last digit fails.
      ASSERT_EQ(out[i + 1], window.csvLine(static_cast<long>(i + 2), mode, l[0], l[1], l[2], l[3]))
          << "line " << i + 2 << ": " << l[0] << "," << l[1] << "," << l[2] << "," << l[3] << "," << l[4];
    }
  }
}

TEST(BatchCommand, JsonCellsAreTheTextsOfRowForVariedReadings) {
  const auto lines = VariedReadings(150);
  std::string input;
  for (const auto& l : lines) input += l[0] + "," + l[1] + "," + l[2] + "," + l[3] + "," + l[4] + "\n";
  for (const Args& params : {Args{}, Args{"--rm", "50", "--req", "0", "--k1", "1.01", "--k2", "7", "--k3", "-1.04"}}) {
    Args args = params;
    args.insert(args.end(), {"--format", "json", "--mode", "Cs"});
    const Outcome b = Batch(args, input);
    ASSERT_EQ(b.code, kExitOk) << b.err;
    const auto cells = CellsOf(b.out);
    ASSERT_EQ(cells.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto& l = lines[i];
      Args rowArgs = params;
      // A line may spell its mode in any case, but the option gets the canonical form; as the
      // usage test shows, batch refuses "ls" as an option.
      const std::string mode = l[4].empty() ? "Cs" : results::CanonicalMode(l[4]);
      rowArgs.insert(rowArgs.end(), {"--mode", mode, "--", l[0], l[1], l[2], l[3]});
      ASSERT_EQ(cells[i], Row(rowArgs)) << "line " << i + 1;
    }
  }
}

TEST(BatchCommand, JsonValuesAreTheCsvValues) {
  const auto lines = VariedReadings(300);
  std::string input;
  for (const auto& l : lines) input += l[0] + "," + l[1] + "," + l[2] + "," + l[3] + "," + l[4] + "\n";
  const Outcome csv = Batch({"--k2", "1.08"}, input);
  const Outcome json = Batch({"--k2", "1.08", "--format", "json"}, input);
  ASSERT_EQ(csv.code, kExitOk) << csv.err;
  ASSERT_EQ(json.code, kExitOk) << json.err;
  const results::CsvParse rows = results::ParseCsv(csv.out);
  ASSERT_TRUE(rows.ok);
  const auto values = ValuesOf(json.out);
  ASSERT_EQ(values.size(), lines.size());
  ASSERT_EQ(rows.records.size(), lines.size() + 1);
  const auto& columns = results::CsvColumns();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& fields = rows.records[i + 1].fields;
    EXPECT_EQ(fields[0], std::to_string(i + 1));
    for (const auto& [name, text] : values[i]) {
      // Columns are matched by name, so the order of the JSON values does not matter. For an
      // unknown name find returns the end, which makes the index equal to the number of columns,
      // and the next check stops the test before it is used.
      const auto column = std::find(columns.begin(), columns.end(), name) - columns.begin();
      ASSERT_LT(static_cast<std::size_t>(column), columns.size()) << name;
      const std::string& field = fields[static_cast<std::size_t>(column)];
      // JSON has no text for the values without a number.
      EXPECT_EQ(text, field == "NaN" || field == "Inf" || field == "-Inf" ? "null" : field)
          << "line " << i + 1 << ", " << name;
    }
  }
  EXPECT_NE(json.out.find("\n{\"line\":300,"), std::string::npos);
}

TEST(BatchCommand, CsvAndTouchstoneGiveTheSameImpedanceAndCapacitiveRowsNegativeReactance) {
  const std::string input = Csv(kDistinctFrequencies);
  const Outcome csv = Batch({}, input);
  const Outcome s1p = Batch({"--format", "s1p"}, input);
  ASSERT_EQ(csv.code, kExitOk) << csv.err;
  ASSERT_EQ(s1p.code, kExitOk) << s1p.err;
  const results::CsvParse rows = results::ParseCsv(csv.out);
  ASSERT_TRUE(rows.ok);
  ASSERT_EQ(rows.records.size(), kDistinctFrequencies.size() + 1);
  const auto file = results::testing::ReadTouchstone(s1p.out);
  EXPECT_EQ(file.reference, 51.4);

  // The CSV in the order of the input; the Touchstone file by frequency, leaving out
  // those without a finite S11 or with a negative frequency.
  std::vector<std::vector<std::string>> byFrequency;
  for (std::size_t i = 1; i < rows.records.size(); ++i) {
    // The fields used here by index are 0 for the line number, 1 for the frequency in MHz, 7 for
    // R, 8 for X and 19 for the mode. A change in the order of the CSV columns must be carried
    // over to these indexes.
    const auto& f = rows.records[i].fields;
    EXPECT_EQ(f[0], std::to_string(i + 1));
    const Reading& r = kDistinctFrequencies[i - 1];
    EXPECT_EQ(f[19], r.mode);
    if (std::string(r.mode) != "Ls") {
      EXPECT_TRUE(std::signbit(Number(f[8]))) << "line " << f[0];  // a resistive row's zero too: "-0"
    }
    byFrequency.push_back(f);
  }
  // Sorts by value and not by text, so "1e1" falls between 7.1 and 14.2. The order here is -1, 0,
  // 1.8, 2, 3.6, 3.65, 3.7, 3.9, 7.1, 10, 14.2.
  std::stable_sort(byFrequency.begin(), byFrequency.end(),
                   [](const auto& a, const auto& b) { return Number(a[1]) < Number(b[1]); });
  // Counts the points of the file matched so far. It moves on only for rows that have a point, so
  // a row left out does not shift the pairing of those after it.
  std::size_t point = 0;
  for (const auto& f : byFrequency) {
    SCOPED_TRACE("line " + f[0]);
    const double R = Number(f[7]), X = Number(f[8]);
    if (!std::isfinite(R) || !std::isfinite(X) || Number(f[1]) < 0) {
      EXPECT_NE(s1p.out.find("! Row " + f[0] + " left out"), std::string::npos);
      continue;
    }
    ASSERT_LT(point, file.points.size());
    EXPECT_EQ(file.points[point].freqHz, Number(f[1]) * 1e6);
    const auto z = results::testing::ImpedanceOf(file.points[point].s11, file.reference);
    // The file holds S11 and not the impedance, so Z has been converted there and back. The
    // tolerance is relative to its magnitude to allow for the rounding of that trip.
    EXPECT_NEAR(z.real(), R, 1e-9 * std::abs(z));
    EXPECT_NEAR(z.imag(), X, 1e-9 * std::abs(z));
    if (f[19] != "Ls" && X != 0) {
      EXPECT_LT(z.imag(), 0);
    }
    ++point;
  }
  // The loop checks that each kept row has its point; this shows that the file holds no further
  // ones.
  EXPECT_EQ(point, file.points.size());
}

// The lines of a Touchstone file without its date, which says when it was written, and
// without the marks of folded points.
std::vector<std::string> Unmarked(const std::string& s1p) {
  std::vector<std::string> lines;
  for (std::string l : Lines(s1p)) {
    if (l.starts_with("! Date: ")) continue;
    // The mark " ! folded" is 9 characters long, with its leading space.
    if (l.ends_with(" ! folded")) l.resize(l.size() - 9);
    lines.push_back(l);
  }
  return lines;
}

TEST(BatchCommand, TouchstoneIsTheDesktopExportOfTheWindowsRows) {
  std::vector<std::array<std::string, 5>> lines;
  for (auto l : VariedReadings(400)) {
    // Even indexes get 1000, 998 and so on down to 602, odd ones -1, -3 and so on. The positive
    // values are distinct, because a repeated frequency would be refused, and they fall, so the
    // export has to sort them. The negative ones give rows that are left out.
    l[0] = std::to_string(lines.size() % 2 == 0 ? 1000.0 - static_cast<double>(lines.size()) : -1.0 * lines.size());
    lines.push_back(l);
  }
  std::string input;
  for (const auto& l : lines) input += l[0] + "," + l[1] + "," + l[2] + "," + l[3] + "," + l[4] + "\n";
  const Outcome b = Batch({"--format", "s1p", "--rm", "50", "--k2", "1.08"}, input);
  ASSERT_EQ(b.code, kExitOk) << b.err;

  // The bar must hold the same constants as the batch run: Rm and K2 from its options, and for the
  // others the values that batch uses when no option is given.
  WindowModel window({{"Rline", "50"}, {"ReqTxt", "95000"}, {"Kv1txt", "1"}, {"Kv2txt", "1.08"}, {"Kv3txt", "1"}});
  std::vector<analyzer::RowResult> rows;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    rows.push_back(window.result(static_cast<long>(i + 1), l[4].empty() ? "Ls" : results::CanonicalMode(l[4]), l[0],
                                 l[1], l[2], l[3]));
  }
  // These constants appear in the comment lines of the file, so they have to agree with the run as
  // well, or the headers would differ even where the points match.
  results::ExportContext ctx;
  ctx.program = std::string("Tavrelle ") + std::string(kVersion);
  ctx.rm = 50;
  ctx.req = 95000;
  ctx.k1 = ctx.k3 = 1;
  ctx.k2 = 1.08;
  const results::ExportText desktop = results::TouchstoneText(rows, ctx);
  ASSERT_TRUE(desktop.ok);
  const auto batchLines = Unmarked(b.out);
  const auto desktopLines = Unmarked(desktop.text);
  ASSERT_EQ(batchLines.size(), desktopLines.size());
  for (std::size_t i = 0; i < batchLines.size(); ++i) ASSERT_EQ(batchLines[i], desktopLines[i]) << "line " << i + 1;

  // Each point of a folded row, and only those, carries the mark.
  std::size_t marked = 0, folded = 0;
  for (const auto& l : Lines(b.out)) marked += l.ends_with(" ! folded") ? 1 : 0;
  for (const auto& r : rows) {
    const auto s = results::ReflectionCoefficient(r.r, r.x, 50);
    // A row with a negative frequency or without a finite S11 has no point in the file and so
    // nowhere to carry a mark. The count applies the same conditions.
    folded += r.folded && r.freq >= 0 && std::isfinite(s.real()) && std::isfinite(s.imag()) ? 1 : 0;
  }
  // Without a lower bound the equality below would also hold if no reading folded at all.
  EXPECT_GT(folded, 10u);
  EXPECT_EQ(marked, folded);
  EXPECT_NE(b.out.find(" left out"), std::string::npos);
}

// With the cosine formula of the reference calibration, and before the detector correction, the
// readings 0.2, 0.2, 0.9 give (-0.16 + 0.04 + 0.81) / 0.36, about 1.92, which is above 1 and
// folds. The readings 0.3, 0.5, 0.5 give 0.28 and do not.
TEST(BatchCommand, TouchstoneMarksFoldedLinesAndRefusesARepeatedFrequency) {
  // Line 3 folds its cosine (as row 2 of the worked rows does).
  const Outcome folded = Batch({"--format", "s1p"}, "freq,vrv,vrm,vz\n4.2,0.3,0.5,0.5\n3.6,0.2,0.2,0.9\n");
  ASSERT_EQ(folded.code, kExitOk) << folded.err;
  const auto lines = Lines(folded.out);
  ASSERT_GE(lines.size(), 2u);
  // The points are the last two lines of the file, in order of frequency, so 3.6 comes first
  // although it is second in the input.
  EXPECT_TRUE(lines[lines.size() - 2].starts_with("3.6 ")) << folded.out;
  EXPECT_TRUE(lines[lines.size() - 2].ends_with(" ! folded")) << folded.out;
  EXPECT_TRUE(lines[lines.size() - 1].starts_with("4.2 ")) << folded.out;
  EXPECT_EQ(lines[lines.size() - 1].find('!'), std::string::npos) << folded.out;
  EXPECT_EQ(results::testing::ReadTouchstone(folded.out).points.size(), 2u);

  // The same frequency in other texts is the same frequency; a line left out repeats none.
  const Outcome repeated =
      Batch({"--format", "s1p"}, "4.2,0.3,0.5,0.5\n-1,0.3,0.5,0.5\n3.6,0.3,0.5,0.5\n-1,0.3,0.5,0.5\n4.20,1,1,1\n");
  EXPECT_EQ(repeated.code, kExitFailure);
  EXPECT_EQ(repeated.out, "");
  EXPECT_EQ(repeated.err,
            "tavrelle-cli batch: lines 1 and 5 have the same frequency, 4.2 MHz; a Touchstone file needs increasing "
            "frequencies\n");
}

TEST(BatchCommand, MalformedLineStopsTheRunAfterTheLinesBeforeIt) {
  const std::string input = "freq,vrv,vrm,vz\n3.6,0.3,0.5,0.5\n4.2,0.3,x,0.5\n5.6,0.3,0.5,0.5\n";
  const std::string message = "tavrelle-cli batch: line 3: Vrm \"x\" is not a number\n";
  const Outcome first = Batch({}, "3.6,0.3,0.5,0.5\n");
  for (const char* format : {"csv", "json", "s1p"}) {
    SCOPED_TRACE(format);
    const Outcome b = Batch({"--format", format}, input);
    EXPECT_EQ(b.code, kExitFailure);
    EXPECT_EQ(b.err, message);
    if (std::string(format) == "s1p") {
      EXPECT_EQ(b.out, "");
    } else if (std::string(format) == "csv") {
      // Line 2's result, as line 1 of an input gives it, and nothing for line 3 on.
      EXPECT_EQ(b.out, first.out.substr(0, first.out.find("\r\n1,")) + "\r\n2," +
                           first.out.substr(first.out.find("\r\n1,") + 4));
    } else {
      EXPECT_TRUE(b.out.starts_with("[\n{\"line\":2,")) << b.out;
      EXPECT_EQ(b.out.find("\"line\":3"), std::string::npos) << b.out;
      EXPECT_FALSE(b.out.ends_with("]\n")) << b.out;  // no complete array: a reader sees the failure
    }
  }
}

// The parameter options are typed into the bar's boxes: a text read only in part warns,
// before any line is read, and the lines come out as for the texts as read.
TEST(BatchCommand, ParameterTextsReadOnlyInPartWarnBeforeTheLines) {
  const Outcome b = Batch({"--rm", "50,5", "--k3", "1.04x"}, "3.6,0.3,0.5,0.5\n");
  EXPECT_EQ(b.code, kExitOk);
  EXPECT_EQ(b.err,
            "tavrelle-cli batch: Rm \"50,5\" is read as 50\n"
            "tavrelle-cli batch: K3 \"1.04x\" is read as 1.04\n");
  EXPECT_EQ(b.out, Batch({"--rm", "50", "--k3", "1.04"}, "3.6,0.3,0.5,0.5\n").out);
  // A failure after them is still its own last line.
  const Outcome failed = Batch({"--rm", "50,5"}, "3.6,x,0.5,0.5\n");
  EXPECT_EQ(failed.code, kExitFailure);
  EXPECT_EQ(failed.err,
            "tavrelle-cli batch: Rm \"50,5\" is read as 50\n"
            "tavrelle-cli batch: line 1: Vrv \"x\" is not a number\n");
}

// A spreadsheet's file, separated by ';' with decimal commas, or with its columns in an
// order of its own, gives what the plain file gives, in every format.
TEST(BatchCommand, SpreadsheetFilesGiveWhatThePlainFileGives) {
  const std::string plain = "freq,vrv,vrm,vz,mode\n3.6,0.3,0.5,0.5,Ls\n7.1,0.35,0.5,0.3,Cp\n";
  const struct {
    Args args;
    std::string input;
  } cases[] = {
      {{}, "Freq;Vrv;Vrm;Vz;Mode\r\n3,6;0,3;0,5;0,5;ls\r\n7,1;0,35;0,5;0,3;CP\r\n"},
      {{"--delimiter", ";"}, "MHz\n3,6;0,3;0,5;0,5;Ls\n7,1;0,35;0,5;0,3;Cp\n"},
      {{"--delimiter", ","}, plain},
      {{}, "mode,vz,MHz,comment,VRM,vrv\nLs,0.5,3.6,first,0.5,0.3\nCp,0.3,7.1,,0.5,0.35\n"},
  };
  for (const char* format : {"csv", "json", "s1p"}) {
    const Outcome want = Batch({"--format", format}, plain);
    ASSERT_EQ(want.code, kExitOk) << want.err;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(format) + " " + c.input);
      Args args = c.args;
      args.insert(args.end(), {"--format", format});
      const Outcome got = Batch(args, c.input);
      EXPECT_EQ(got.code, kExitOk) << got.err;
      // Touchstone files carry the time they were written: their points are compared.
      auto points = [](const std::string& text) {
        std::string kept;
        for (const auto& l : Lines(text)) {
          if (!l.starts_with("!")) kept += l + "\n";
        }
        return kept;
      };
      EXPECT_EQ(points(got.out), points(want.out));
    }
  }
}

TEST(BatchCommand, TouchstoneNeedsAPositiveRmBeforeAnyInputIsRead) {
  // The input has a malformed line as well. That the message is about Rm and not about this line
  // shows that the option is checked first.
  const Outcome b = Batch({"--format", "s1p", "--rm", "0"}, "3.6,0.3,0.5,0.5\nnot a line\n");
  EXPECT_EQ(b.code, kExitFailure);
  EXPECT_EQ(b.out, "");
  EXPECT_NE(b.err.find("positive"), std::string::npos) << b.err;
}

TEST(BatchCommand, InputWithoutReadingsFailsAndWritesNothing) {
  // The cases are no bytes at all, blank lines with mixed line ends, a header alone, a byte order
  // mark alone and a line of empty fields.
  for (const char* input : {"", "\n\r\n \t\n", "freq,vrv,vrm,vz\n", "\xEF\xBB\xBF", ",,,\n"}) {
    for (const char* format : {"csv", "json", "s1p"}) {
      const Outcome b = Batch({"--format", format}, input);
      EXPECT_EQ(b.code, kExitFailure) << format << " " << input;
      // Not even the CSV header or the opening bracket of the JSON array may appear, so the output
      // cannot be started before the first reading is found.
      EXPECT_EQ(b.out, "") << format << " " << input;
      EXPECT_EQ(b.err, "tavrelle-cli batch: no readings in standard input\n") << format << " " << input;
    }
  }
}

TEST(BatchCommand, UsageErrors) {
  const Args bad[] = {{"--mode", "lx"}, {"--format", "xml"}, {"a.csv", "b.csv"},
                      {"--bogus", "1"}, {"--state"},         {"--delimiter", "\t"}};
  for (const Args& args : bad) EXPECT_THROW(Batch(args, ""), UsageError) << args[0];
}

// Hands out its input a line at a time and notes, at each read, what the batch has
// written so far.
class LineByLine : public results::ByteSource {
 public:
  // Keeps a reference to the output stream, which must outlive this object, and owns its copy of
  // the lines.
  LineByLine(std::vector<std::string> lines, const std::ostringstream& out) : lines_(std::move(lines)), out_(out) {}
  std::ptrdiff_t read(char* buffer, std::size_t size, int& /*error*/) override {
    // The snapshot is taken before the line is handed over, so seen[n] holds what was written
    // after n lines had been delivered. Returning 0 below tells the reader that the input has
    // ended.
    seen.push_back(out_.str());
    if (next_ == lines_.size()) return 0;
    const std::string& l = lines_[next_++];
    EXPECT_LE(l.size(), size);
    std::copy(l.begin(), l.end(), buffer);
    return static_cast<std::ptrdiff_t>(l.size());
  }
  std::vector<std::string> seen;

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  const std::ostringstream& out_;
};

TEST(BatchCommand, EachResultIsWrittenBeforeTheNextLineIsRead) {
  for (const char* format : {"csv", "json"}) {
    std::ostringstream out, err;
    LineByLine in({"3.6,0.3,0.5,0.5\n", "4.2,0.3,0.5,0.5\n", "5.6,0.3,0.5,0.5\n"}, out);
    Io io{in, out, err};
    ASSERT_EQ(RunBatch({"--format", format}, io), kExitOk) << err.str();
    // Three reads deliver the lines and a fourth finds the end. That last one shows that the third
    // result was also written without waiting for the end of the input.
    ASSERT_EQ(in.seen.size(), 4u);
    for (int line = 1; line <= 3; ++line) {
      const std::string mark = std::string(format) == "csv" ? "\r\n" + std::to_string(line) + ","
                                                            : "{\"line\":" + std::to_string(line) + ",";
      EXPECT_NE(in.seen[static_cast<std::size_t>(line)].find(mark), std::string::npos) << format << line;
      EXPECT_EQ(in.seen[static_cast<std::size_t>(line - 1)].find(mark), std::string::npos) << format << line;
    }
  }
}

class BatchFilesTest : public ::testing::Test {
 protected:
  // dir is initialised from temp, so temp has to stay declared before it.
  tav::testing::TempDir temp;
  const std::filesystem::path dir = temp.path();

  std::string write(const std::string& name, const std::string& text) {
    temp.write(name, text);
    return (dir / name).string();
  }
};

TEST_F(BatchFilesTest, InputFromAFileOrStandardInput) {
  const std::string input = Csv(kReadings);
  const std::string path = write("in.csv", input);
  EXPECT_EQ(Batch({path}, "").out, Batch({}, input).out);
  EXPECT_EQ(Batch({"-"}, input).out, Batch({}, input).out);
  const Outcome missing = Batch({(dir / "none.csv").string()}, "");
  EXPECT_EQ(missing.code, kExitFailure);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "tavrelle-cli batch: cannot read " + (dir / "none.csv").string() + ": No such file or directory\n");
  // On Linux a directory can be opened for reading and fails only when it is read, so this covers
  // a failure at a later step than the missing file. Both give the same form of message, ending in
  // the system's text.
  const Outcome directory = Batch({dir.string()}, "");
  EXPECT_EQ(directory.code, kExitFailure);
  EXPECT_EQ(directory.out, "");
  EXPECT_EQ(directory.err, "tavrelle-cli batch: cannot read " + dir.string() + ": Is a directory\n");
}

TEST_F(BatchFilesTest, StateFileGivesRmAndTheSelectedCalibrationAndOptionsOverrideIt) {
  store::StateFileValues values;
  values.Rm = 50;
  values.Req = 12345;  // the file's own Req and K lines give way to the selected slot's
  values.K1 = values.K2 = values.K3 = 3;
  values.CalibNumber = 2;
  store::Module1 slots;
  slots.CalReq[2] = 33000;
  slots.CalK1[2] = 1.01;
  slots.CalK2[2] = 1.08;
  slots.CalK3[2] = 1.04;
  ASSERT_TRUE(store::SaveStateFile(dir / "RFinit", values, slots));
  const std::string state = (dir / "RFinit").string();
  const std::string input = Csv(kReadings);

  for (const char* format : {"json", "csv"}) {
    const Outcome fromState = Batch({"--state", state, "--format", format}, input);
    ASSERT_EQ(fromState.code, kExitOk) << fromState.err;
    // The expected output comes from a run with slot 2's constants given as options. Had the
    // file's own K of 3 or Req of 12345 been used, the results would differ.
    EXPECT_EQ(fromState.out, Batch({"--rm", "50", "--req", "33000", "--k1", "1.01", "--k2", "1.08", "--k3", "1.04",
                                    "--format", format},
                                   input)
                                 .out);
  }
  // Rm and K2 come from the options, while Req, K1 and K3 still come from slot 2, so an option
  // replaces just its own value. The distinct frequencies are needed because a Touchstone file
  // refuses repeated ones.
  const Outcome overridden =
      Batch({"--state", state, "--rm", "52", "--k2", "1.1", "--format", "s1p"}, Csv(kDistinctFrequencies));
  EXPECT_NE(overridden.out.find("# MHZ S RI R 52\n"), std::string::npos) << overridden.out;
  EXPECT_NE(overridden.out.find("! Req = 33000 ohm\n! K1 = 1.01, K2 = 1.1, K3 = 1.04\n"), std::string::npos)
      << overridden.out;

  for (const auto& unreadable : {dir / "none", dir}) {
    const Outcome missing = Batch({"--state", unreadable.string()}, input);
    EXPECT_EQ(missing.code, kExitFailure);
    EXPECT_EQ(missing.out, "");
    // Just the start of the message is compared, because the reason after the path differs between
    // a missing file and a directory.
    EXPECT_TRUE(missing.err.starts_with("tavrelle-cli batch: cannot read the state file " + unreadable.string() + ": "))
        << missing.err;
  }
}

}  // namespace
}  // namespace tav::cli
