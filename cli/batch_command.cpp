#include "cli/batch_command.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "cli/json.hpp"
#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"
#include "results/csv_export.hpp"
#include "results/exact_number.hpp"
#include "results/printable.hpp"
#include "results/readings_csv.hpp"
#include "results/results_book.hpp"
#include "results/touchstone.hpp"
#include "store/module1.hpp"
#include "store/state_file.hpp"
#include "tavrelle/version.hpp"
#include "windows/analyzer/analyzer_window.hpp"
#include "windows/analyzer/row_result.hpp"

namespace tav::cli {
namespace {

enum class Format { Csv, Json, S1p };

// The row's cells as tavrelle-cli row prints them.
constexpr std::array<std::pair<const char*, const char*>, 12> kCells = {{
    {"Z", "Z1"},
    {"AngZ", "AngZ1"},
    {"R", "R1lab"},
    {"X", "X1"},
    {"Rsp", "Rsp1"},
    {"Rs", "Rs1"},
    {"Lsp", "Lsp1"},
    {"LC", "LC1"},
    {"QD", "QD1"},
    {"DQ", "DQ1"},
    {"SWL", "SWL1"},
    {"RO", "RO1"},
}};

// What the load step takes from a state file into the parameter bar: Rm, and through
// the selection of the stored calibration, its Req and K1 to K3.
void ApplyStateFile(const std::string& path, analyzer::AnalyzerWindow& window) {
  store::StateFileValues values;
  values.Rm = window.module1().Rline;
  values.CalibNumber = 0;
  store::LoadStateFile(path, values, window.module1());
  window.form().get<toolkit::TextBox>("Rline").userEdit(engine::FormatNumber(values.Rm));
  window.state().CalibNumber =
      values.CalibNumber > std::numeric_limits<std::int32_t>::min() ? values.CalibNumber - 1 : values.CalibNumber;
  window.SelectNextCalibration();
}

// The window's rows that the lines go through, one per mode: a row's captions keep
// its history (a fresh row shows "Ls " with the designer's space, a row cycled back to
// "Ls" shows "Ls"), so each line goes to a row that shows what tavrelle-cli row shows
// on a fresh window. Row 1 stays in mode Ls as the window starts; rows 2 and 3 are
// clicked into Cs and Cp, as row does, and from then on only evaluated.
class ModeRows {
 public:
  explicit ModeRows(analyzer::AnalyzerWindow& window) : window_(window) { results::RecordEvaluations(window_, book_); }

  // The row's result and its cells as JSON.
  std::pair<const analyzer::RowResult&, std::string> evaluate(const results::ReadingLine& line,
                                                              const std::string& mode) {
    const int r = mode == "Ls" ? 1 : mode == "Cs" ? 2 : 3;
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

    JsonWriter cells;
    cells.beginObject();
    for (std::size_t k = 0; k < kCells.size(); ++k) cells.key(kCells[k].first).value(row.cells[k]->caption());
    cells.key("mode").value(row.mode->caption());
    cells.key("angleColor").value(toolkit::toString(row.cells[1]->backColor()));
    cells.endObject();
    return {book_.row(r), cells.str()};
  }

 private:
  struct Row {
    bool bound = false;
    toolkit::TextBox* freq = nullptr;
    toolkit::TextBox* vrv = nullptr;
    toolkit::TextBox* vrm = nullptr;
    toolkit::TextBox* vz = nullptr;
    toolkit::CommandButton* mode = nullptr;
    std::array<toolkit::Label*, kCells.size()> cells{};
  };

  Row& bind(int r) {
    Row& row = rows_[static_cast<std::size_t>(r)];
    if (row.bound) return row;
    const toolkit::Form& f = window_.form();
    const std::string n = std::to_string(r);
    row.freq = &f.get<toolkit::TextBox>("Freq" + n);
    row.vrv = &f.get<toolkit::TextBox>("Vrv" + n + "txt");
    row.vrm = &f.get<toolkit::TextBox>("Vrm" + n + "txt");
    row.vz = &f.get<toolkit::TextBox>("Vz" + n + "txt");
    row.mode = &f.get<toolkit::CommandButton>("Command" + n);
    for (std::size_t k = 0; k < kCells.size(); ++k) {
      std::string name = kCells[k].second;
      name.replace(name.find('1'), 1, n);
      row.cells[k] = &f.get<toolkit::Label>(name);
    }
    row.bound = true;
    return row;
  }

  analyzer::AnalyzerWindow& window_;
  results::ResultsBook book_;
  std::array<Row, 4> rows_{};
};

// The solver's inputs and outputs for one row, as the window keeps them.
struct SolverState {
  std::int32_t RowIndex = 1;
  std::array<double, 2> Freq{}, Zmag{}, Rpart{}, Xpart{}, AngZ{};
  double Vrv = 0, Vrm = 0, Vz = 0;
  double Kv1 = 0, Kv2 = 0, Kv3 = 0, Isat = 0, Pi = 0;
  float AngleFolded = 0;
  double Rho = 0, SWR = 0, Ls = 0, Q = 0, Cs = 0, D = 0, Cp = 0, Rp = 0;
};
struct SolverGlobals {
  double Rline = 0, Req = 0;
  std::array<double, 2> RowCos{};
};

// A line solved as the window's row evaluation solves it, with the parameter bar as the
// window shows it, and the result as the Results book records it: without the window.
class LineSolver {
 public:
  explicit LineSolver(analyzer::AnalyzerWindow& window)
      : rline_(window.form().get<toolkit::TextBox>("Rline").text()),
        kv1_(window.form().get<toolkit::TextBox>("Kv1txt").text()),
        kv3_(window.form().get<toolkit::TextBox>("Kv3txt").text()) {
    const analyzer::AnalyzerState& s = window.state();
    state_.Kv2 = s.Kv2;
    state_.Isat = s.Isat;
    state_.Pi = s.Pi;
    globals_.Req = window.module1().Req;
  }

  const analyzer::RowResult& solve(const results::ReadingLine& line, const std::string& mode) {
    SolverState& s = state_;
    analyzer::RowResult& out = result_;
    out.evaluated = true;
    // The numbers the row's boxes give for these texts.
    out.freq = s.Freq[1] = line.values[0];
    out.vrv = line.values[1];
    out.vrm = line.values[2];
    out.vz = line.values[3];
    s.Vrv = out.vrv == 0 ? engine::kZeroReading : out.vrv;
    s.Vrm = out.vrm == 0 ? engine::kZeroReading : out.vrm;
    s.Vz = out.vz == 0 ? engine::kZeroReading : out.vz;
    engine::SolveImpedance(s, globals_, rline_, kv1_, kv3_);
    const bool capacitive = mode != "Ls";
    out.mode = mode;
    out.zmag = s.Zmag[1];
    out.angZ = capacitive ? -s.AngZ[1] : s.AngZ[1];
    out.r = s.Rpart[1];
    out.x = capacitive ? -s.Xpart[1] : s.Xpart[1];
    out.rsOrRp = mode == "Cp" ? s.Rp : s.Rpart[1];
    out.ls = s.Ls;
    out.q = s.Q;
    out.cs = s.Cs;
    out.d = s.D;
    out.cp = s.Cp;
    out.rp = s.Rp;
    out.rho = s.Rho;
    out.swr = s.SWR;
    out.folded = s.AngleFolded == 1;
    out.rm = globals_.Rline;
    return out;
  }

 private:
  std::string rline_, kv1_, kv3_;
  SolverState state_;
  SolverGlobals globals_;
  analyzer::RowResult result_;
};

class CsvLines {
 public:
  void header(std::string& out) const {
    const auto& columns = results::CsvColumns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) out.push_back(',');
      out += results::CsvField(columns[i]);
    }
    out += "\r\n";
  }

  void line(std::string& out, std::int64_t number, const analyzer::RowResult& r) const {
    std::array<char, 21 * results::kExactNumberMax> buf;  // NOLINT: written before it is read
    char* p = std::to_chars(buf.data(), buf.data() + results::kExactNumberMax, number).ptr;
    for (const double v : {r.freq, r.vrv, r.vrm, r.vz, r.zmag, r.angZ, r.r, r.x, r.rsOrRp, r.ls, r.q, r.cs, r.d, r.cp,
                           r.rp, r.rho, r.swr}) {
      *p++ = ',';
      p = results::ExactNumberTo(p, v);
    }
    *p++ = ',';
    *p++ = r.folded ? '1' : '0';
    *p++ = ',';
    // A mode is "Ls", "Cs" or "Cp", which no CSV field quotes.
    p = std::copy(r.mode.begin(), r.mode.end(), p);
    *p++ = ',';
    p = results::ExactNumberTo(p, r.rm);
    *p++ = '\r';
    *p++ = '\n';
    out.append(buf.data(), p);
  }
};

void JsonLine(std::string& out, std::int64_t number, const std::string& cells, const analyzer::RowResult& r) {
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
  out += "{\"line\":";
  out += std::to_string(number);
  out += ",\"cells\":";
  out += cells;
  out += ",\"values\":";
  out += values.str();
  out += "}";
}

// What a Touchstone file needs of a line, sorted by frequency once all are read.
struct TouchstonePoint {
  double freq;
  std::complex<double> s11;
  std::int64_t line;  // negative where the cosine was folded
};

bool LeftOut(const TouchstonePoint& p) {
  return !std::isfinite(p.freq) || p.freq < 0 || !std::isfinite(p.s11.real()) || !std::isfinite(p.s11.imag());
}

// By frequency, those without one last, and in the order of the input where the same.
bool ByFrequency(const TouchstonePoint& a, const TouchstonePoint& b) {
  const bool aNan = std::isnan(a.freq);
  const bool bNan = std::isnan(b.freq);
  if (aNan != bNan) return bNan;
  if (!aNan && a.freq != b.freq) return a.freq < b.freq;
  return std::abs(a.line) < std::abs(b.line);
}

// The text of one line at a time, handed to the output stream (which buffers it) at
// once, so that a reader on a pipe has it as soon as the stream is flushed.
class Writer {
 public:
  explicit Writer(std::ostream& out) : out_(out) {}
  std::string& text() { return text_; }
  // False once the output has failed.
  bool flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
    return static_cast<bool>(out_);
  }

 private:
  std::ostream& out_;
  std::string text_;
};

}  // namespace

int RunBatch(const Args& args, Io& io) {
  const ParsedArgs parsed = ParseArgs(args, {"rm", "req", "k1", "k2", "k3", "state", "mode", "format"});
  std::string mode = "Ls";
  if (const std::string* m = parsed.option("mode")) {
    mode = *m;
    if (mode != "Ls" && mode != "Cs" && mode != "Cp") throw UsageError{"mode must be Ls, Cs or Cp, not " + Quoted(mode)};
  }
  Format format = Format::Csv;
  if (const std::string* f = parsed.option("format")) {
    if (*f == "json") {
      format = Format::Json;
    } else if (*f == "s1p") {
      format = Format::S1p;
    } else if (*f != "csv") {
      throw UsageError{"format must be csv, json or s1p, not " + Quoted(*f)};
    }
  }
  if (parsed.positional.size() > 1) throw UsageError{"takes one INPUT at most"};
  std::ostream& err = io.err;

  store::Module1 module1;
  analyzer::AnalyzerWindow window(module1);
  toolkit::Form& form = window.form();
  form.show();
  // Without a state file the parameter bar starts as tavrelle-cli row's does.
  std::array<std::pair<const char*, std::string>, 5> bar = {{
      {"rm", "51.4"},
      {"req", "95000"},
      {"k1", "1"},
      {"k2", "1"},
      {"k3", "1"},
  }};
  const std::array<const char*, 5> boxes = {"Rline", "ReqTxt", "Kv1txt", "Kv2txt", "Kv3txt"};
  const std::string* state = parsed.option("state");
  if (state != nullptr) {
    if (const std::string why = WhyNotReadable(*state); !why.empty()) {
      err << "tavrelle-cli batch: cannot read the state file " << results::PrintablePath(*state) << ": " << why
          << "\n";
      return kExitFailure;
    }
    ApplyStateFile(*state, window);
  }
  for (std::size_t i = 0; i < bar.size(); ++i) {
    const std::string* given = parsed.option(bar[i].first);
    if (given != nullptr) {
      form.get<toolkit::TextBox>(boxes[i]).userEdit(*given);
    } else if (state == nullptr) {
      form.get<toolkit::TextBox>(boxes[i]).userEdit(bar[i].second);
    }
  }

  // A Touchstone file is refused before any input is read.
  std::string touchstoneHeader;
  double rm = 0;
  if (format == Format::S1p) {
    results::ExportContext ctx;
    ctx.program = std::string("Tavrelle ").append(kVersion);
    ctx.date = results::UtcTimestamp();
    ctx.rm = rm = engine::ParseNumber(form.get<toolkit::TextBox>("Rline").text());
    ctx.req = module1.Req;
    ctx.k1 = engine::ParseNumber(form.get<toolkit::TextBox>("Kv1txt").text());
    ctx.k2 = engine::ParseNumber(form.get<toolkit::TextBox>("Kv2txt").text());
    ctx.k3 = engine::ParseNumber(form.get<toolkit::TextBox>("Kv3txt").text());
    results::ExportText head = results::TouchstoneText({}, ctx);
    if (!head.ok) {
      err << "tavrelle-cli batch: " << head.error << "\n";
      return kExitFailure;
    }
    touchstoneHeader = std::move(head.text);
  }

  // The input: a named file, or the stream given.
  const bool fromStream = parsed.positional.empty() || parsed.positional[0] == "-";
  const std::string inputName = fromStream ? "standard input" : results::PrintablePath(parsed.positional[0]);
  std::optional<FdSource> file;
  int fd = -1;
  if (!fromStream) {
    fd = ::open(parsed.positional[0].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      err << "tavrelle-cli batch: cannot read " << inputName << ": " << std::strerror(errno) << "\n";
      return kExitFailure;
    }
    file.emplace(fd);
  }
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{fd};
  results::ReadingsReader reader(fromStream ? io.in : static_cast<results::ByteSource&>(*file));

  Writer writer(io.out);
  std::string& text = writer.text();
  LineSolver solver(window);
  std::optional<ModeRows> modeRows;
  if (format == Format::Json) modeRows.emplace(window);
  const CsvLines csv;
  std::deque<TouchstonePoint> points;
  std::int64_t count = 0;

  while (reader.next()) {
    const results::ReadingLine& line = reader.line();
    const std::string& lineMode = line.mode.empty() ? mode : line.mode;
    if (format == Format::Json) {
      const auto [result, cells] = modeRows->evaluate(line, lineMode);
      text += count == 0 ? "[\n" : ",\n";
      JsonLine(text, line.line, cells, result);
    } else {
      const analyzer::RowResult& r = solver.solve(line, lineMode);
      if (format == Format::Csv) {
        if (count == 0) csv.header(text);
        csv.line(text, line.line, r);
      } else {
        points.push_back({r.freq, results::ReflectionCoefficient(r.r, r.x, rm), r.folded ? -line.line : line.line});
      }
    }
    ++count;
    if (!writer.flush()) return kExitFailure;
  }
  if (reader.failed()) {
    if (!writer.flush()) return kExitFailure;
    if (reader.systemError() != 0) {
      err << "tavrelle-cli batch: cannot read " << inputName << ": " << reader.error() << "\n";
    } else {
      err << "tavrelle-cli batch: line " << reader.errorLine() << ": " << reader.error() << "\n";
    }
    return kExitFailure;
  }
  if (count == 0) {
    err << "tavrelle-cli batch: no readings in " << inputName << "\n";
    return kExitFailure;
  }

  if (format == Format::Json) text += "\n]\n";
  if (format == Format::S1p) {
    std::sort(points.begin(), points.end(), ByFrequency);
    const TouchstonePoint* previous = nullptr;
    for (const TouchstonePoint& p : points) {
      if (LeftOut(p)) continue;
      if (previous != nullptr && previous->freq == p.freq) {
        err << "tavrelle-cli batch: lines " << std::abs(previous->line) << " and " << std::abs(p.line)
            << " have the same frequency, " << results::ExactNumber(p.freq)
            << " MHz; a Touchstone file needs increasing frequencies\n";
        return kExitFailure;
      }
      previous = &p;
    }
    text = std::move(touchstoneHeader);
    for (const TouchstonePoint& p : points) {
      const std::int64_t number = std::abs(p.line);
      if (LeftOut(p)) {
        text += "! Row " + std::to_string(number) + " left out: it has no valid frequency or S11\n";
      } else {
        std::array<char, 3 * results::kExactNumberMax + 16> buf;  // NOLINT: written before it is read
        char* q = results::ExactNumberTo(buf.data(), p.freq);
        *q++ = ' ';
        q = results::ExactNumberTo(q, p.s11.real());
        *q++ = ' ';
        q = results::ExactNumberTo(q, p.s11.imag());
        text.append(buf.data(), q);
        if (p.line < 0) text += " ! folded";
        text += '\n';
      }
      if (!writer.flush()) return kExitFailure;
    }
  }
  return writer.flush() && io.out.flush() ? kExitOk : kExitFailure;
}

}  // namespace tav::cli
