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

#include "windows/analyzer/analyzer_state.hpp"
#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"
#include "store/module1.hpp"

namespace tav::analyzer::testing {

struct ReadingTexts {
  std::string freq, vrv, vrm, vz;
};
using FourRows = std::array<ReadingTexts, 4>;

// What the search leaves visible, in order: a text written into ReqTxt, Kv1txt, Kv2txt,
// Kv3txt or Text1 (name and text), or an evaluation of a row (its Z cell's name, no text).
using Event = std::pair<std::string, std::string>;

class ReferenceSearch {
 public:
  ReferenceSearch(const AnalyzerState& state, const store::Module1& module1, FourRows rows, std::string rlineText,
                  std::string kv1Text, std::string kv3Text)
      : s(state),
        g(module1),
        rows_(std::move(rows)),
        rline_(std::move(rlineText)),
        kv1Text_(std::move(kv1Text)),
        kv3Text_(std::move(kv3Text)) {}

  AnalyzerState s;
  store::Module1 g;
  double total = 0, best = 0;
  std::int32_t stepIndex = 0, passIndex = 0;
  std::string reqText, kv2Text, text1;
  std::vector<Event> events;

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
    best = measure();
    walk(g.Req, 500, 500, nullptr, nullptr);
    for (passIndex = 1; passIndex <= 450; ++passIndex) {
      best = measure();
      walk(s.Kv2, 0.0005, 10, nullptr, nullptr);
      kv2Text = engine::NumberToText(s.Kv2);
      events.emplace_back("Kv2txt", kv2Text);
      s.Kv2 = engine::ParseNumber(kv2Text);
      // The solver stores the parse of Kv3txt and Kv1txt into Kv3 and Kv1 at every row,
      // so each trial continues from the value that went through the box.
      best = measure();
      walk(s.Kv3, 0.0005, 10, "Kv3txt", &kv3Text_);
      writeText("Kv3txt", kv3Text_, s.Kv3);
      best = measure();
      walk(s.Kv1, 0.0005, 10, "Kv1txt", &kv1Text_);
      writeText("Kv1txt", kv1Text_, s.Kv1);
    }
    text1 = engine::FormatNumber(total, "#.####0");
    events.emplace_back("Text1", text1);
    reqText = engine::NumberToText(g.Req);
    events.emplace_back("ReqTxt", reqText);
    g.Req = engine::ParseNumber(reqText);
    if (g.Req == 0) g.Req = 0.01;
    for (int r = 1; r <= 4; ++r) evaluate(r);
  }

 private:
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
    engine::SolveImpedance(s, g, rline_, kv1Text_, kv3Text_);
    events.emplace_back(std::string("Z").append(std::to_string(r)), "");
  }

  void writeText(const char* box, std::string& text, double value) {
    text = engine::NumberToText(value);
    events.emplace_back(box, text);
  }

  void walk(double& v, double step, std::int32_t n, const char* box, std::string* text) {
    for (stepIndex = 1; stepIndex <= n; ++stepIndex) {
      v += step;
      if (box != nullptr) writeText(box, *text, v);
      total = measure();
      if (total > best) break;
      best = total;
    }
    v -= step;
  }

  FourRows rows_;
  std::string rline_, kv1Text_, kv3Text_;
};

}  // namespace tav::analyzer::testing
