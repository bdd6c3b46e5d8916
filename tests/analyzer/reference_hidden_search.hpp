// A plain re-implementation of the analyzer window's hidden constant search, written from
// its steps on a copy of the window's state and strings for its boxes, to check the
// window against.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"
#include "store/module1.hpp"
#include "windows/analyzer/analyzer_state.hpp"

namespace tav::analyzer::testing {

struct ReadingTexts {
  std::string freq, vrv, vrm, vz;
};
using FourRows = std::array<ReadingTexts, 4>;

// What a row in mode Ls shows, cell by cell.
struct LsCells {
  std::string z, angZ, r, x, rs, lc, dq, swl, ro;
  friend bool operator==(const LsCells&, const LsCells&) = default;
};

// The progress bar as a write left it: minimum, maximum, value.
using ProgressState = std::array<float, 3>;

class ReferenceSearch {
 public:
  ReferenceSearch(const AnalyzerState& state, const store::Module1& module1, FourRows rows, std::string rlineText,
                  std::string kv1Text, std::string kv3Text, ProgressState progress)
      : s(state),
        g(module1),
        rows_(std::move(rows)),
        rline_(std::move(rlineText)),
        kv1Text_(std::move(kv1Text)),
        kv3Text_(std::move(kv3Text)),
        bar_(progress) {}

  AnalyzerState s;
  store::Module1 g;
  double total = 0, best = 0;
  std::int32_t stepIndex = 0, passIndex = 0;
  std::string reqText, kv2Text, text1;
  std::array<LsCells, 4> cells;         // rows 1 to 4 at the end, all in mode Ls
  std::vector<ProgressState> progress;  // after each write of the progress bar

  const std::string& kv1Text() const { return kv1Text_; }
  const std::string& kv3Text() const { return kv3Text_; }

  double measure() {
    for (int r = 1; r <= 4; ++r) evaluate(r);
    const double ref[] = {12.5, 25, 100.3, 199.1};
    double e = 0;
    for (std::size_t r = 1; r <= 4; ++r) e += std::fabs(s.Zmag[r] - ref[r - 1]);
    for (std::size_t r = 1; r <= 4; ++r) e += 140 * std::fabs(g.RowCos[r] - 1);
    return e;
  }

  void search() {
    progress.clear();
    s.CosWeight = 140;
    s.RefR1 = 12.5;
    s.RefR2 = 25;
    s.RefR3 = 100.3;
    s.RefR4 = 199.1;
    best = measure();
    walk(g.Req, 500, 500, nullptr);
    bar_[0] = 1;
    progress.push_back(bar_);
    bar_[1] = 450;
    progress.push_back(bar_);
    for (passIndex = 1; passIndex <= 450; ++passIndex) {
      best = measure();
      walk(s.Kv2, 0.0005, 10, nullptr);
      kv2Text = engine::NumberToText(s.Kv2);
      s.Kv2 = engine::ParseNumber(kv2Text);
      // The solver stores the parse of Kv3txt and Kv1txt into Kv3 and Kv1 at every row,
      // so each trial continues from the value that went through the box.
      best = measure();
      walk(s.Kv3, 0.0005, 10, &kv3Text_);
      kv3Text_ = engine::NumberToText(s.Kv3);
      best = measure();
      walk(s.Kv1, 0.0005, 10, &kv1Text_);
      kv1Text_ = engine::NumberToText(s.Kv1);
      bar_[2] = static_cast<float>(passIndex);
      progress.push_back(bar_);
    }
    text1 = engine::FormatNumber(total, "#.####0");
    reqText = engine::NumberToText(g.Req);
    g.Req = engine::ParseNumber(reqText);
    if (g.Req == 0) g.Req = 0.01;
    for (int r = 1; r <= 4; ++r) {
      evaluate(r);
      const auto i = static_cast<std::size_t>(r);
      using engine::FormatNumber;
      cells[i - 1] = {
          FormatNumber(s.Zmag[i], "##.#0"),    FormatNumber(s.AngZ[i], "##0.0"),
          FormatNumber(s.Rpart[i], "##0.#0"),  FormatNumber(s.Xpart[i], "#0.#0"),
          FormatNumber(s.Rpart[i], "###0.#0"), FormatNumber(s.Ls, "#0.##0uH"),
          FormatNumber(s.Q, "###0.#0"),        s.SWR >= 100 ? std::string(">100") : FormatNumber(s.SWR, "##0.#0"),
          FormatNumber(s.Rho, "#0.##0")};
    }
  }

 private:
  // EvaluateRow of a row in mode Ls, on the state's fields.
  void evaluate(int r) {
    const auto i = static_cast<std::size_t>(r);
    const ReadingTexts& row = rows_[i - 1];
    const auto reading = [](const std::string& t) {
      const double v = engine::ParseNumber(t);
      return v == 0 ? 0.0000001 : v;
    };
    s.RowIndex = r;
    s.Freq[i] = engine::ParseNumber(row.freq);
    s.Vrm = reading(row.vrm);
    s.Vz = reading(row.vz);
    s.Vrv = reading(row.vrv);
    g.Rline = engine::ParseNumber(rline_);
    s.Kv3 = engine::ParseNumber(kv3Text_);
    s.Kv1 = engine::ParseNumber(kv1Text_);
    const engine::ImpedanceResult x =
        engine::SolveImpedance({s.Freq[i], s.Vrv, s.Vrm, s.Vz}, {g.Rline, g.Req, s.Kv1, s.Kv2, s.Kv3, s.Isat, s.Pi});
    s.Vrv = x.vrv;
    s.Vrm = x.vrm;
    s.Vz = x.vz;
    s.Zmag[i] = x.zmag;
    g.RowCos[i] = x.cosine;
    s.AngleFolded = x.folded ? 1.0f : 0.0f;
    s.Rpart[i] = x.r;
    s.Xpart[i] = x.x;
    s.AngZ[i] = x.angZ;
    s.Rho = x.rho;
    s.SWR = x.swr;
    s.Ls = x.ls;
    s.Q = x.q;
    s.Cs = x.cs;
    s.D = x.d;
    s.Cp = x.cp;
    s.Rp = x.rp;
  }

  void walk(double& v, double step, std::int32_t n, std::string* text) {
    for (stepIndex = 1; stepIndex <= n; ++stepIndex) {
      v += step;
      if (text != nullptr) *text = engine::NumberToText(v);
      total = measure();
      if (total > best) break;
      best = total;
    }
    v -= step;
  }

  FourRows rows_;
  std::string rline_, kv1Text_, kv3Text_;
  ProgressState bar_;
};

}  // namespace tav::analyzer::testing
