#include "cli/batch_command.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "cli/json.hpp"
#include "cli/meter_option.hpp"
#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"
#include "engine/row_display.hpp"
#include "engine/row_mode.hpp"
#include "metrology/uncertainty_pool.hpp"
#include "results/csv_export.hpp"
#include "results/exact_number.hpp"
#include "results/printable.hpp"
#include "results/readings_csv.hpp"
#include "results/results_book.hpp"
#include "results/row_cells.hpp"
#include "results/touchstone.hpp"
#include "store/module1.hpp"
#include "store/state_file.hpp"
#include "tavrelle/version.hpp"
#include "windows/analyzer/analyzer_window.hpp"
#include "windows/analyzer/row_evaluation.hpp"
#include "windows/analyzer/row_result.hpp"
#include "windows/analyzer/uncertainty_notes.hpp"

namespace tav::cli {
namespace {

using engine::RowMode;

enum class Format { Csv, Json, S1p };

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

// What an evaluation of a row reads from the parameter bar: Rm, K1 and K3 from their
// boxes, Req and K2 as their boxes' change events left them.
engine::SolverParameters ParametersOf(analyzer::AnalyzerWindow& window) {
  const toolkit::Form& form = window.form();
  const analyzer::AnalyzerState& s = window.state();
  engine::SolverParameters p;
  p.rline = engine::ParseNumber(form.get<toolkit::TextBox>("Rline").text());
  p.req = window.module1().Req;
  p.kv1 = engine::ParseNumber(form.get<toolkit::TextBox>("Kv1txt").text());
  p.kv2 = s.Kv2;
  p.kv3 = engine::ParseNumber(form.get<toolkit::TextBox>("Kv3txt").text());
  p.isat = s.Isat;
  p.pi = s.Pi;
  return p;
}

// A line solved as the window's row evaluation solves it, without the window: the
// readings as the row's boxes give them, the parameters as the bar gives them.
analyzer::RowEvaluation Evaluate(const results::ReadingLine& line, const engine::SolverParameters& p) {
  analyzer::RowEvaluation e;
  e.freq = line.values[0];
  e.vrv = line.values[1];
  e.vrm = line.values[2];
  e.vz = line.values[3];
  e.rline = p.rline;
  e.parameters = p;
  e.result = engine::SolveImpedance(
      {e.freq, engine::ZeroSubstituted(e.vrv), engine::ZeroSubstituted(e.vrm), engine::ZeroSubstituted(e.vz)}, p);
  return e;
}

// The texts of a line's JSON "cells", as tavrelle-cli row prints them for a fresh window.
// The result cells are the window's formatting of the result; the captions of a row and
// the colour of its angle cell depend only on the mode and on the fold, and the window
// shows them for the first line of each kind, which goes through the window itself: a
// row's captions keep its history (a fresh row shows "Ls " with the designer's space, a
// row cycled back to "Ls" shows "Ls"), so each mode has its row, one that shows what a
// fresh window shows. Row 1 stays in mode Ls as the window starts; rows 2 and 3 are
// clicked into Cs and Cp, as row does, and from then on only evaluated.
class JsonCells {
 public:
  explicit JsonCells(analyzer::AnalyzerWindow& window) : window_(window) {}

  void append(std::string& out, const results::ReadingLine& line, RowMode mode, const analyzer::RowEvaluation& e) {
    const auto m = static_cast<std::size_t>(mode);
    std::optional<std::string>& color = colors_[e.result.folded ? 1 : 0];
    if (!captions_[m] || !color) {
      fromWindow(line, mode);
      if (!color) color = JsonString(toolkit::toString(rows_[m].angZ->backColor()));
    }
    const Captions& c = *captions_[m];
    const engine::RowCellTexts t = engine::FormatRowCells(e.result, engine::ShownValuesOf(e.result, mode));
    // In the order of kRowCells.
    const std::array<const std::string*, results::kRowCells.size()> texts = {
        &t.z, &t.angZ, &t.r, &t.x, &c.rsp, &t.rsOrRp, &c.lsp, &t.lc, &c.qd, &t.dq, &t.swr, &t.rho};
    out += '{';
    for (std::size_t k = 0; k < texts.size(); ++k) {
      out += kKeys[k];
      AppendJsonString(out, *texts[k]);
    }
    out += ",\"mode\":";
    AppendJsonString(out, c.mode);
    out += ",\"angleColor\":";
    out += *color;
    out += ",\"triangle\":\"";
    out += engine::TriangleName(e.result.triangle());
    out += "\"}";
  }

 private:
  // The caption cells and the mode button.
  struct Captions {
    std::string rsp, lsp, qd, mode;
  };

  struct Row {
    toolkit::TextBox* freq = nullptr;
    toolkit::TextBox* vrv = nullptr;
    toolkit::TextBox* vrm = nullptr;
    toolkit::TextBox* vz = nullptr;
    toolkit::CommandButton* mode = nullptr;
    toolkit::Label* angZ = nullptr;
    std::array<toolkit::Label*, results::kRowCells.size()> cells{};
  };

  static inline const std::array<std::string, results::kRowCells.size()> kKeys = [] {
    std::array<std::string, results::kRowCells.size()> keys;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      keys[k] = (k == 0 ? "" : ",") + JsonString(results::kRowCells[k].key) + ":";
    }
    return keys;
  }();

  void fromWindow(const results::ReadingLine& line, RowMode mode) {
    const auto m = static_cast<std::size_t>(mode);
    const int r = 1 + static_cast<int>(m);
    Row& row = rows_[m];
    if (row.mode == nullptr) {
      const toolkit::Form& f = window_.form();
      const analyzer::RowNames n = analyzer::RowControlNames(r);
      row.freq = &f.get<toolkit::TextBox>(n.freq);
      row.vrv = &f.get<toolkit::TextBox>(n.vrv);
      row.vrm = &f.get<toolkit::TextBox>(n.vrm);
      row.vz = &f.get<toolkit::TextBox>(n.vz);
      row.mode = &f.get<toolkit::CommandButton>(n.mode);
      row.angZ = &f.get<toolkit::Label>(n.angZ);
      for (std::size_t k = 0; k < results::kRowCells.size(); ++k) {
        row.cells[k] = &f.get<toolkit::Label>(n.*results::kRowCells[k].label);
      }
    }
    row.freq->userEdit(std::string(line.freq));
    row.vrv->userEdit(std::string(line.vrv));
    row.vrm->userEdit(std::string(line.vrm));
    row.vz->userEdit(std::string(line.vz));
    // Each click cycles the mode and evaluates; a row in its mode is evaluated as it is.
    const std::string_view caption = engine::Caption(mode);
    bool clicked = false;
    while (row.mode->caption() != caption) {
      row.mode->click();
      clicked = true;
    }
    if (!clicked) window_.EvaluateRow(r);
    if (!captions_[m]) {
      auto shown = [&row](std::string analyzer::RowNames::*label) -> const std::string& {
        for (std::size_t k = 0; k < results::kRowCells.size(); ++k) {
          if (results::kRowCells[k].label == label) return row.cells[k]->caption();
        }
        return row.mode->caption();
      };
      captions_[m] = Captions{shown(&analyzer::RowNames::rsp), shown(&analyzer::RowNames::lsp),
                              shown(&analyzer::RowNames::qd), row.mode->caption()};
    }
  }

  analyzer::AnalyzerWindow& window_;
  std::array<Row, 3> rows_{};
  std::array<std::optional<Captions>, 3> captions_{};
  std::array<std::optional<std::string>, 2> colors_{};  // unfolded, folded
};

void JsonValues(std::string& out, const analyzer::RowResult& r) {
  static constexpr std::array<const char*, 18> kNames = {
      "{\"freq_mhz\":", ",\"vrv\":",   ",\"vrm\":",          ",\"vz\":",    ",\"z_ohm\":", ",\"ang_z_deg\":",
      ",\"r_ohm\":",    ",\"x_ohm\":", ",\"rs_or_rp_ohm\":", ",\"ls_uh\":", ",\"q\":",     ",\"cs_pf\":",
      ",\"d\":",        ",\"cp_pf\":", ",\"rp_ohm\":",       ",\"rho\":",   ",\"swr\":",   ",\"rm_ohm\":"};
  const std::array<double, 18> values = {r.freq, r.vrv, r.vrm, r.vz, r.zmag, r.angZ, r.r,   r.x,   r.rsOrRp,
                                         r.ls,   r.q,   r.cs,  r.d,  r.cp,   r.rp,   r.rho, r.swr, r.rm};
  for (std::size_t k = 0; k < values.size(); ++k) {
    out += kNames[k];
    AppendJsonNumber(out, values[k]);
  }
  out += r.folded ? ",\"folded\":1}" : ",\"folded\":0}";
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
  const ParsedArgs parsed =
      ParseArgs(args, {"rm", "req", "k1", "k2", "k3", "state", "mode", "format", "meter", "delimiter"});
  const std::optional<metrology::MeterModel> meter = MeterOption(parsed);
  RowMode mode = RowMode::Ls;
  if (const std::string* m = parsed.option("mode")) {
    const std::optional<RowMode> given = engine::RowModeOf(results::CanonicalMode(*m));
    if (!given) throw UsageError{"mode must be Ls, Cs or Cp, not " + Quoted(*m)};
    mode = *given;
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
  // Taken from the input's first line unless given.
  char delimiter = results::kDetectDelimiter;
  if (const std::string* d = parsed.option("delimiter")) {
    if (*d != "," && *d != ";") throw UsageError{"delimiter must be ',' or ';', not " + Quoted(*d)};
    delimiter = (*d)[0];
  }
  if (parsed.positional.size() > 1) throw UsageError{"takes one INPUT at most"};
  std::ostream& err = io.err;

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
    if (const std::string why = WhyNotReadable(*state); !why.empty()) {
      err << "tavrelle-cli batch: cannot read the state file " << results::PrintablePath(*state) << ": " << why << "\n";
      return kExitFailure;
    }
    ApplyStateFile(*state, window);
  }
  const std::array<const char*, 5> fields = {"Rm", "Req", "K1", "K2", "K3"};
  for (std::size_t i = 0; i < bar.size(); ++i) {
    const std::string* given = parsed.option(bar[i].first);
    if (given != nullptr) {
      WarnIfReadInPart(err, "batch", fields[i], *given);
      form.get<toolkit::TextBox>(boxes[i]).userEdit(*given);
    } else if (state == nullptr) {
      form.get<toolkit::TextBox>(boxes[i]).userEdit(bar[i].second);
    }
  }
  const engine::SolverParameters parameters = ParametersOf(window);

  // A Touchstone file is refused before any input is read.
  std::string touchstoneHeader;
  if (format == Format::S1p) {
    results::ExportContext ctx;
    ctx.program = std::string("Tavrelle ").append(kVersion);
    ctx.date = results::UtcTimestamp();
    ctx.rm = parameters.rline;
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
  results::ReadingsReader reader(fromStream ? io.in : static_cast<results::ByteSource&>(*file), delimiter);

  Writer writer(io.out);
  std::string& text = writer.text();
  JsonCells cells(window);
  std::deque<TouchstonePoint> points;
  std::int64_t count = 0;

  // A line as read and solved, waiting for its intervals where --meter asks for them.
  struct Line {
    results::ReadingLine line;
    RowMode mode = RowMode::Ls;
    analyzer::RowEvaluation e;
    analyzer::RowResult r;
    bool ready = true;  // written by a pool thread under `lineMutex`
  };
  // Writes one line's output; false once the output has failed.
  auto write = [&](const results::ReadingLine& line, RowMode lineMode, const analyzer::RowEvaluation& e,
                   const analyzer::RowResult& r) {
    if (format == Format::Json) {
      text += count == 0 ? "[\n{\"line\":" : ",\n{\"line\":";
      std::array<char, 24> number;  // NOLINT: written before it is read
      text.append(number.data(), std::to_chars(number.data(), number.data() + number.size(), line.line).ptr);
      text += ",\"cells\":";
      cells.append(text, line, lineMode, e);
      text += ",\"values\":";
      JsonValues(text, r);
      if (meter) {
        JsonWriter members;
        WriteUncertaintyMembers(members.beginObject(), r.uncertainty);
        text += ',';
        text += members.str().substr(1);  // without the brace of an object of its own
      }
      text += '}';
    } else if (format == Format::Csv) {
      if (count == 0) results::AppendCsvHeader(text, meter.has_value());
      results::AppendCsvLine(text, line.line, r, meter.has_value());
    } else {
      points.push_back({r.freq, results::ReflectionCoefficient(r.r, r.x, r.rm), r.folded ? -line.line : line.line});
    }
    ++count;
    return writer.flush();
  };

  // With --meter the lines' intervals are computed on every processor, a bounded number
  // of lines ahead of the one being written, and written in the order of the input.
  std::deque<Line> waiting;
  std::mutex lineMutex;
  std::condition_variable lineReady;
  std::optional<metrology::UncertaintyPool> pool;  // last: gone before what its threads write
  const bool intervals = meter && format != Format::S1p;
  if (intervals) pool.emplace();
  const std::size_t ahead = intervals ? 4 * pool->threads() : 0;
  // Writes the lines at the front that are ready, or waits for them while more than
  // `keep` lines wait; false once the output has failed.
  auto writeWaiting = [&](std::size_t keep) {
    while (!waiting.empty()) {
      if (waiting.size() <= keep) {
        std::lock_guard lock(lineMutex);
        if (!waiting.front().ready) return true;
      } else {
        std::unique_lock lock(lineMutex);
        lineReady.wait(lock, [&] { return waiting.front().ready; });
      }
      const Line& l = waiting.front();
      if (!write(l.line, l.mode, l.e, l.r)) return false;
      waiting.pop_front();
    }
    return true;
  };

  while (reader.next()) {
    const results::ReadingLine& line = reader.line();
    const RowMode lineMode = line.mode.empty() ? mode : engine::RowModeOf(line.mode).value_or(mode);
    const analyzer::RowEvaluation e = Evaluate(line, parameters);
    if (!intervals) {
      if (!write(line, lineMode, e, analyzer::RowResultOf(e, lineMode))) return kExitFailure;
      continue;
    }
    waiting.push_back({line, lineMode, e, analyzer::RowResultOf(e, lineMode), true});
    Line& l = waiting.back();
    {
      metrology::UncertainRow row = analyzer::UncertainRowOf(e);
      row.mode = lineMode;
      if (metrology::HasReadings(row)) {
        l.ready = false;
        pool->submit(row, *meter, [&l, &lineMutex, &lineReady](const metrology::RowUncertainty& u) {
          {
            std::lock_guard lock(lineMutex);
            l.r.uncertainty = u;
            l.ready = true;
          }
          lineReady.notify_all();
        });
      }
    }
    if (!writeWaiting(ahead)) return kExitFailure;
  }
  if (!writeWaiting(0)) return kExitFailure;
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
    // Readings usually come by frequency already.
    if (!std::is_sorted(points.begin(), points.end(), ByFrequency)) {
      std::sort(points.begin(), points.end(), ByFrequency);
    }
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
