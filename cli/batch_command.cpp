#include "cli/batch_command.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "windows/analyzer/analyzer_window.hpp"
#include "windows/analyzer/row_result.hpp"
#include "windows/analyzer/uncertainty_notes.hpp"
#include "cli/json.hpp"
#include "cli/meter_option.hpp"
#include "engine/number_text.hpp"
#include "engine/row_mode.hpp"
#include "results/csv_export.hpp"
#include "results/readings_csv.hpp"
#include "results/results_book.hpp"
#include "results/row_cells.hpp"
#include "results/touchstone.hpp"
#include "store/module1.hpp"
#include "store/state_file.hpp"
#include "tavrelle/version.hpp"

namespace tav::cli {
namespace {

struct Evaluated {
  analyzer::RowResult result;
  std::string cellsJson;
};

std::optional<std::string> ReadAll(std::istream& in) {
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return text;
}

// What the load step takes from a state file into the parameter bar: Rm, and through
// the selection of the stored calibration, its Req and K1 to K3.
bool ApplyStateFile(const std::filesystem::path& path, analyzer::AnalyzerWindow& window, std::ostream& err) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    err << "tavrelle-cli batch: cannot read the state file " << path.string() << "\n";
    return false;
  }
  store::StateFileValues values;
  values.Rm = window.module1().Rline;
  values.CalibNumber = 0;
  store::LoadStateFile(path, values, window.module1());
  window.form().get<toolkit::TextBox>("Rline").userEdit(engine::FormatNumber(values.Rm));
  window.state().CalibNumber =
      values.CalibNumber > std::numeric_limits<std::int32_t>::min() ? values.CalibNumber - 1 : values.CalibNumber;
  window.SelectNextCalibration();
  return true;
}

// The window's rows that the lines go through, one per mode: a row's captions keep
// its history (a fresh row shows "Ls " with the designer's space, a row cycled back to
// "Ls" shows "Ls"), so each line goes to a row that shows what tavrelle-cli row shows
// on a fresh window. Row 1 stays in mode Ls as the window starts; rows 2 and 3 are
// clicked into Cs and Cp, as row does, and from then on only evaluated.
class ModeRows {
 public:
  explicit ModeRows(analyzer::AnalyzerWindow& window) : window_(window) { results::RecordEvaluations(window_, book_); }

  Evaluated evaluate(const results::ReadingLine& line, const std::string& mode) {
    const int r = 1 + static_cast<int>(engine::RowModeOf(mode).value_or(engine::RowMode::Ls));
    Row& row = bind(r);
    row.freq->userEdit(line.freq);
    row.vrv->userEdit(line.vrv);
    row.vrm->userEdit(line.vrm);
    row.vz->userEdit(line.vz);
    // Only the first line of a mode clicks: each click cycles the mode and evaluates.
    bool clicked = false;
    while (row.mode->caption() != mode) {
      row.mode->click();
      clicked = true;
    }
    if (!clicked) window_.EvaluateRow(r);

    Evaluated e;
    e.result = book_.row(r);
    e.result.row = line.line;
    JsonWriter cells;
    cells.beginObject();
    for (std::size_t k = 0; k < results::kRowCells.size(); ++k) {
      cells.key(results::kRowCells[k].key).value(row.cells[k]->caption());
    }
    cells.key("mode").value(row.mode->caption());
    cells.key("angleColor").value(toolkit::toString(row.cells[1]->backColor()));
    cells.endObject();
    e.cellsJson = cells.str();
    return e;
  }

 private:
  struct Row {
    bool bound = false;
    toolkit::TextBox* freq = nullptr;
    toolkit::TextBox* vrv = nullptr;
    toolkit::TextBox* vrm = nullptr;
    toolkit::TextBox* vz = nullptr;
    toolkit::CommandButton* mode = nullptr;
    std::array<toolkit::Label*, results::kRowCells.size()> cells{};
  };

  Row& bind(int r) {
    Row& row = rows_[static_cast<std::size_t>(r)];
    if (row.bound) return row;
    const toolkit::Form& f = window_.form();
    const analyzer::RowNames n = analyzer::RowControlNames(r);
    row.freq = &f.get<toolkit::TextBox>(n.freq);
    row.vrv = &f.get<toolkit::TextBox>(n.vrv);
    row.vrm = &f.get<toolkit::TextBox>(n.vrm);
    row.vz = &f.get<toolkit::TextBox>(n.vz);
    row.mode = &f.get<toolkit::CommandButton>(n.mode);
    for (std::size_t k = 0; k < results::kRowCells.size(); ++k) {
      row.cells[k] = &f.get<toolkit::Label>(n.*results::kRowCells[k].label);
    }
    row.bound = true;
    return row;
  }

  analyzer::AnalyzerWindow& window_;
  results::ResultsBook book_;
  std::array<Row, 4> rows_{};
};

std::string JsonText(const std::vector<Evaluated>& rows) {
  std::string out = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const analyzer::RowResult& r = rows[i].result;
    JsonWriter values;
    values.beginObject();
    const std::array<std::pair<const char*, double>, 18> numbers = {{
        {"freq_mhz", r.freq},
        {"vrv", r.vrv},
        {"vrm", r.vrm},
        {"vz", r.vz},
        {"z_ohm", r.zmag},
        {"ang_z_deg", r.angZ},
        {"r_ohm", r.r},
        {"x_ohm", r.x},
        {"rs_or_rp_ohm", r.rsOrRp},
        {"ls_uh", r.ls},
        {"q", r.q},
        {"cs_pf", r.cs},
        {"d", r.d},
        {"cp_pf", r.cp},
        {"rp_ohm", r.rp},
        {"rho", r.rho},
        {"swr", r.swr},
        {"rm_ohm", r.rm},
    }};
    for (const auto& [key, v] : numbers) values.key(key).value(v);
    values.key("folded").value(r.folded ? 1 : 0);
    values.endObject();
    JsonWriter uncertainty;
    if (r.uncertainty) WriteUncertaintyMembers(uncertainty.beginObject(), *r.uncertainty);
    out += i == 0 ? "\n" : ",\n";
    out += "{\"line\":" + std::to_string(r.row) + ",\"cells\":" + rows[i].cellsJson + ",\"values\":" + values.str();
    // The members after {"" of their own object.
    if (r.uncertainty) out += "," + uncertainty.str().substr(1);
    out += "}";
  }
  out += rows.empty() ? "]\n" : "\n]\n";
  return out;
}

}  // namespace

int RunBatch(const Args& args, std::istream& in, std::ostream& out, std::ostream& err) {
  const ParsedArgs parsed = ParseArgs(args, {"rm", "req", "k1", "k2", "k3", "state", "mode", "format", "meter"});
  const std::optional<metrology::MeterModel> meter = MeterOption(parsed);
  std::string mode(engine::Caption(engine::RowMode::Ls));
  if (const std::string* m = parsed.option("mode")) {
    mode = *m;
    if (!engine::RowModeOf(mode)) throw UsageError{"mode must be Ls, Cs or Cp, not " + mode};
  }
  std::string format = "csv";
  if (const std::string* f = parsed.option("format")) format = *f;
  if (format != "csv" && format != "json" && format != "s1p") {
    throw UsageError{"format must be csv, json or s1p, not " + format};
  }
  if (parsed.positional.size() > 1) throw UsageError{"takes one INPUT at most"};

  std::optional<std::string> text;
  if (parsed.positional.empty() || parsed.positional[0] == "-") {
    text = ReadAll(in);
    if (!text) {
      err << "tavrelle-cli batch: cannot read standard input\n";
      return kExitFailure;
    }
  } else {
    std::ifstream file(parsed.positional[0], std::ios::binary);
    if (file) text = ReadAll(file);
    if (!file.is_open() || !text) {
      err << "tavrelle-cli batch: cannot read " << parsed.positional[0] << ": " << std::strerror(errno) << "\n";
      return kExitFailure;
    }
  }

  const results::ReadingsParse readings = results::ReadReadingsCsv(*text);
  if (!readings.ok) {
    err << "tavrelle-cli batch: line " << readings.errorLine << ": " << readings.error << "\n";
    return kExitFailure;
  }

  store::Module1 module1;
  analyzer::AnalyzerWindow window(module1);
  toolkit::Form& form = window.form();
  form.show();
  // Without a state file the parameter bar starts as tavrelle-cli row's does.
  std::array<std::pair<const char*, std::string>, 5> bar = {{
      {"rm", engine::NumberToText(analyzer::kDefaultRline)},
      {"req", engine::NumberToText(analyzer::kDefaultReq)},
      {"k1", "1"},
      {"k2", "1"},
      {"k3", "1"},
  }};
  const std::array<const char*, 5> boxes = {"Rline", "ReqTxt", "Kv1txt", "Kv2txt", "Kv3txt"};
  const std::string* state = parsed.option("state");
  if (state != nullptr) {
    if (!ApplyStateFile(*state, window, err)) return kExitFailure;
  }
  for (std::size_t i = 0; i < bar.size(); ++i) {
    const std::string* given = parsed.option(bar[i].first);
    if (given != nullptr) {
      form.get<toolkit::TextBox>(boxes[i]).userEdit(*given);
    } else if (state == nullptr) {
      form.get<toolkit::TextBox>(boxes[i]).userEdit(bar[i].second);
    }
  }

  ModeRows modeRows(window);
  std::vector<Evaluated> rows;
  rows.reserve(readings.lines.size());
  for (const auto& line : readings.lines) {
    rows.push_back(modeRows.evaluate(line, line.mode.empty() ? mode : line.mode));
    if (meter && format != "s1p") {
      rows.back().result.uncertainty =
          metrology::ComputeRowUncertainty(analyzer::UncertainRowOf(window.lastEvaluation()), *meter);
    }
  }

  std::vector<analyzer::RowResult> resultsOnly;
  resultsOnly.reserve(rows.size());
  for (const auto& r : rows) resultsOnly.push_back(r.result);

  if (format == "csv") {
    out << results::CsvText(resultsOnly, meter.has_value());
  } else if (format == "json") {
    out << JsonText(rows);
  } else {
    results::ExportContext ctx;
    ctx.program = std::string("Tavrelle ").append(kVersion);
    ctx.date = results::UtcTimestamp();
    ctx.rm = engine::ParseNumber(form.get<toolkit::TextBox>("Rline").text());
    ctx.req = module1.Req;
    ctx.k1 = engine::ParseNumber(form.get<toolkit::TextBox>("Kv1txt").text());
    ctx.k2 = engine::ParseNumber(form.get<toolkit::TextBox>("Kv2txt").text());
    ctx.k3 = engine::ParseNumber(form.get<toolkit::TextBox>("Kv3txt").text());
    const results::ExportText s1p = results::TouchstoneText(resultsOnly, ctx);
    if (!s1p.ok) {
      err << "tavrelle-cli batch: " << s1p.error << "\n";
      return kExitFailure;
    }
    out << s1p.text;
  }
  return kExitOk;
}

int RunBatchOnStdin(const Args& args, std::ostream& out, std::ostream& err) {
  return RunBatch(args, std::cin, out, err);
}

}  // namespace tav::cli
