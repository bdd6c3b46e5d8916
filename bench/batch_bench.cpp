// tavrelle-cli batch in-process, 10^4 to 10^6 lines in each format, against its floor:
// a loop that reads the same lines, solves them with the same solver and writes the same
// columns (numbers as their shortest round-trip texts; JSON's cells formatted as the row
// formats them), with nothing else. Both run alternately in every iteration, so that
// their ratio sees the same machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch_command.hpp"
#include "cli/io.hpp"
#include "engine/impedance_solver.hpp"
#include "engine/row_display.hpp"
#include "results/csv_reader.hpp"

namespace {

using namespace tav;

// Lines as a bridge gives them: increasing frequencies, readings with four decimals,
// every mode and lines without one.
std::string Readings(int lines) {
  std::string text = "freq,vrv,vrm,vz,mode\n";
  const char* modes[] = {"", ",Ls", ",Cs", ",Cp"};
  // The fixed seed gives the same text on every call with the same line count, so runs can be
  // compared.
  unsigned seed = 12345;
  auto next = [&seed] {
    // Unsigned arithmetic wraps by definition, so the overflow here is well defined and acts as
    // the generator's modulus.
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so eight are dropped. The
    // remainder is 0 to 9999, which fits the four digits of %04u.
    return (seed >> 8) % 10000;
  };
  char buf[96];
  for (int i = 0; i < lines; ++i) {
    // "| 1u" makes a reading odd and so never zero, and 9999 stays 9999, still four digits. The
    // frequency step of 0.00003 survives the five decimals: line index 999,999 gives 30.99997.
    std::snprintf(buf, sizeof buf, "%.5f,0.%04u,0.%04u,0.%04u%s\n", 1 + i * 0.00003, next(), next() | 1u, next() | 1u,
                  modes[i % 4]);
    text += buf;
  }
  return text;
}

// Takes what is written and counts it.
class Sink : public std::streambuf {
 public:
  std::size_t bytes = 0;

 protected:
  // No put area is ever set, so single characters arrive here and runs of them in xsputn. not_eof
  // keeps the return value from looking like a failure.
  int_type overflow(int_type c) override {
    ++bytes;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* /*s*/, std::streamsize n) override {
    bytes += static_cast<std::size_t>(n);
    return n;
  }
};

// The order is shared with kFormatNames and with the 0, 1, 2 passed to the benchmark, both of
// which are converted by position; change them together.
enum class Format { Csv, Json, S1p };
constexpr std::array<const char*, 3> kFormatNames = {"csv", "json", "s1p"};

std::size_t RunBatch(const std::string& text, Format format) {
  results::TextSource in(text);
  Sink sink;
  std::ostream out(&sink);
  std::ostringstream err;
  cli::Io io{in, out, err};
  if (cli::RunBatch({"--format", kFormatNames[static_cast<std::size_t>(format)]}, io) != cli::kExitOk) {
    std::fprintf(stderr, "batch failed: %s", err.str().c_str());
  }
  return sink.bytes;
}

// Writes at p and returns the position after the text, with no terminating zero. The caller must
// leave 32 bytes free, more than the shortest form of a double needs.
char* Shortest(char* p, double v) {
  if (!std::isfinite(v)) {
    const char* t = std::isnan(v) ? "NaN" : v > 0 ? "Inf" : "-Inf";
    return std::copy(t, t + std::strlen(t), p);
  }
  return std::to_chars(p, p + 32, v).ptr;
}

// The floor: no window, no reader object, no stream; the parameters of the defaults.
std::size_t RunFloor(const std::string& text, Format format) {
  engine::SolverParameters p{51.4, 95000, 1, 1, 1, 2.2e-8, 4 * std::atan(1.0)};
  std::string out;
  // Twice the size at which the buffer is emptied below, so a record appended just under that
  // limit still fits without reallocation.
  out.reserve(1 << 16);
  std::size_t bytes = 0;
  struct Point {
    double freq;
    std::complex<double> s;
    long line;
  };
  std::vector<Point> points;
  long line = 1;
  // Starts after the header's newline. The line number advances in the loop header, so the S1p
  // branch's continue still counts its line.
  for (std::size_t pos = text.find('\n') + 1; pos < text.size(); ++line) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const char* c = text.data() + pos;
    const char* stop = text.data() + end;
    pos = end + 1;
    double v[4];
    // from_chars stops at the comma and the + 1 steps over it. After the fourth number, c is at
    // the mode's first letter, or past stop when the line has no mode, which selects Ls below.
    // Nothing checks for errors: the loop relies on the regular lines that Readings makes.
    for (double& x : v) c = std::from_chars(c, stop, x).ptr + 1;
    const engine::RowMode mode = c >= stop     ? engine::RowMode::Ls
                                 : c[1] == 's' ? (c[0] == 'L' ? engine::RowMode::Ls : engine::RowMode::Cs)
                                               : engine::RowMode::Cp;
    auto zero = [](double r) { return r == 0 ? engine::kZeroReading : r; };
    const engine::ImpedanceResult r = engine::SolveImpedance({v[0], zero(v[1]), zero(v[2]), zero(v[3])}, p);
    // The solver's reactance is used as it is for Ls and negated for Cs and Cp; the angle in the
    // values below follows the same rule.
    const bool capacitive = mode != engine::RowMode::Ls;
    const double x = capacitive ? -r.x : r.x;
    if (format == Format::S1p) {
      // Reflection coefficient (Z - Rm) / (Z + Rm) for Z = r + jx, multiplied out with the
      // conjugate of the denominator so that den is real. With Rm 51.4, r 102.8 and x 0 it is 51.4
      // * 154.2 / 154.2², or 1/3.
      const double den = (r.r + p.rline) * (r.r + p.rline) + x * x;
      // Kept instead of written, since the output is in order of frequency and can start only when
      // every line has been read.
      points.push_back({v[0], {((r.r - p.rline) * (r.r + p.rline) + x * x) / den, 2 * x * p.rline / den}, line});
      continue;
    }
    // The order is that of the CSV columns and of kValueKeys, which is indexed in step with it; a
    // value added here needs its key at the same place. The ninth is the parallel resistance for
    // Cp and the series one otherwise.
    const double values[] = {v[0],  v[1],   v[2],
                             v[3],  r.zmag, capacitive ? -r.angZ : r.angZ,
                             r.r,   x,      mode == engine::RowMode::Cp ? r.rp : r.r,
                             r.ls,  r.q,    r.cs,
                             r.d,   r.cp,   r.rp,
                             r.rho, r.swr};
    const std::string_view caption = engine::Caption(mode);
    char buf[2048];
    if (format == Format::Csv) {
      char* w = std::to_chars(buf, buf + 24, line).ptr;
      for (const double value : values) {
        *w++ = ',';
        w = Shortest(w, value);
      }
      *w++ = ',';
      *w++ = r.folded ? '1' : '0';
      *w++ = ',';
      w = std::copy(caption.begin(), caption.end(), w);
      *w++ = ',';
      w = Shortest(w, p.rline);
      *w++ = '\r';
      *w++ = '\n';
      out.append(buf, w);
    } else {
      // The same keys and texts as batch's JSON; no text here needs an escape.
      static constexpr const char* kCellKeys[] = {"{\"Z\":\"",    "\",\"AngZ\":\"", "\",\"R\":\"",
                                                  "\",\"X\":\"",  "\",\"Rs\":\"",   "\",\"LC\":\"",
                                                  "\",\"DQ\":\"", "\",\"SWL\":\"",  "\",\"RO\":\""};
      static constexpr const char* kValueKeys[] = {",\"values\":{\"freq_mhz\":",
                                                   ",\"vrv\":",
                                                   ",\"vrm\":",
                                                   ",\"vz\":",
                                                   ",\"z_ohm\":",
                                                   ",\"ang_z_deg\":",
                                                   ",\"r_ohm\":",
                                                   ",\"x_ohm\":",
                                                   ",\"rs_or_rp_ohm\":",
                                                   ",\"ls_uh\":",
                                                   ",\"q\":",
                                                   ",\"cs_pf\":",
                                                   ",\"d\":",
                                                   ",\"cp_pf\":",
                                                   ",\"rp_ohm\":",
                                                   ",\"rho\":",
                                                   ",\"swr\":"};
      out += ",\n{\"line\":";
      out.append(buf, std::to_chars(buf, buf + 24, line).ptr);
      out += ",\"cells\":";
      const engine::RowCellTexts t = engine::FormatRowCells(r, engine::ShownValuesOf(r, mode));
      std::size_t k = 0;
      // Each key text after the first begins with the quote that closes the cell before it, so
      // keys and cells simply alternate. The cell order must match kCellKeys, and the text after
      // the loop closes the last cell.
      for (const std::string* cell : {&t.z, &t.angZ, &t.r, &t.x, &t.rsOrRp, &t.lc, &t.dq, &t.swr, &t.rho}) {
        out += kCellKeys[k++];
        out += *cell;
      }
      out += "\",\"Rsp\":\"Rs\",\"Lsp\":\"";
      out += caption;
      out += "\",\"QD\":\"Q\",\"mode\":\"";
      out += caption;
      out += r.folded ? "\",\"angleColor\":\"#FFC0C0\"}" : "\",\"angleColor\":\"#FFFFFF\"}";
      for (std::size_t i = 0; i < std::size(values); ++i) {
        out += kValueKeys[i];
        char* w = buf;
        // JSON has no NaN or infinity, so such values become null here, where the CSV branch
        // writes words.
        w = std::isfinite(values[i]) ? Shortest(w, values[i]) : std::copy_n("null", 4, w);
        out.append(buf, w);
      }
      out += ",\"rm_ohm\":";
      out.append(buf, Shortest(buf, p.rline));
      out += r.folded ? ",\"folded\":1}}" : ",\"folded\":0}}";
    }
    // Only the byte count is needed, so the text is counted and dropped past 32 KiB and memory
    // stays small even for a million lines. What remains at the end is added in the return.
    if (out.size() > (1 << 15)) {
      bytes += out.size();
      out.clear();
    }
  }
  if (format == Format::S1p) {
    std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.freq < b.freq; });
    for (const Point& pt : points) {
      // Three numbers at Shortest's 32 bytes each, with two spaces and a newline, need at most 99
      // bytes.
      char buf[128];
      char* w = Shortest(buf, pt.freq);
      *w++ = ' ';
      w = Shortest(w, pt.s.real());
      *w++ = ' ';
      w = Shortest(w, pt.s.imag());
      *w++ = '\n';
      out.append(buf, w);
      if (out.size() > (1 << 15)) {
        bytes += out.size();
        out.clear();
      }
    }
  }
  return bytes + out.size();
}

void BM_Batch(benchmark::State& state) {
  const auto format = static_cast<Format>(state.range(0));
  const auto lines = static_cast<int>(state.range(1));
  // Built before any clock is read, so making the text counts for neither side.
  const std::string text = Readings(lines);
  using Clock = std::chrono::steady_clock;
  Clock::duration batchTime{}, floorTime{};
  for ([[maybe_unused]] auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(RunBatch(text, format));
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(RunFloor(text, format));
    const auto t2 = Clock::now();
    batchTime += t1 - t0;
    floorTime += t2 - t1;
  }
  // All lines over all iterations: 5 iterations of 10,000 lines are 50,000, and at 0.1 s of batch
  // time that is 500,000 lines per second.
  const double n = static_cast<double>(state.iterations()) * lines;
  const double batchSeconds = std::chrono::duration<double>(batchTime).count();
  const double floorSeconds = std::chrono::duration<double>(floorTime).count();
  state.counters["lines_per_s"] = n / batchSeconds;
  state.counters["floor_lines_per_s"] = n / floorSeconds;
  // Above 1 the batch command is slower than the floor: 0.1 s against 0.04 s gives 2.5.
  state.counters["ratio"] = batchSeconds / floorSeconds;
  state.SetLabel(kFormatNames[static_cast<std::size_t>(format)]);
}
// Runs each of the three formats with each of the three line counts, nine cases in all. The time
// the library reports covers batch and floor together; the counters separate them.
BENCHMARK(BM_Batch)
    ->ArgsProduct({{0, 1, 2}, {10'000, 100'000, 1'000'000}})
    ->ArgNames({"format", "lines"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
