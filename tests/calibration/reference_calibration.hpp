// A plain re-implementation of the calibration window's evaluation and constant search
// on strings and doubles, written from the steps, to check the window against.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/number_text.hpp"

namespace tav::calibration::testing {

struct ReferenceRow {
  std::string r, vrv, vrm, vz;
};

struct RowResult {
  double z = 0, cos = 0, ang = 0;
  std::string zText, cosText, angText;
};

class ReferenceCalibration {
 public:
  ReferenceCalibration(double rline, std::array<ReferenceRow, 4> rows) : rline_(rline), rows_(std::move(rows)) {
    for (std::size_t i = 0; i < 4; ++i) resistor_[i] = engine::ParseNumber(rows_[i].r);
  }

  // The window as it opens: Req 32500 and K 1 whatever the boxes show.
  double req = 32500, k1 = 1, k2 = 1, k3 = 1;
  double total = 0, last = 0, best = 0;
  std::int16_t stepIndex = 0, passIndex = 0;
  std::array<RowResult, 4> results;
  std::string reqText = "22000", k1Text = "1.00", k2Text = "1.00", k3Text = "1.00", errorText = "Value";
  // The working fields as the last row evaluated leaves them: its corrected readings,
  // magnitude, cosine and angle, and the last cosine that was folded back from above 1.
  double vrv = 0, vrm = 0, vz = 0, zmag = 0, cosine = 0, angZ = 0, cosFolded = 0;
  // The progress bar (minimum, maximum, value) after each write, from {0, 100, 0}.
  std::vector<std::array<float, 3>> progress;

  void evaluate(std::size_t i) {
    const double isat = 2.2e-8;
    const double pi = 4 * std::atan(1.0);
    vrv = reading(rows_[i].vrv);
    vrm = reading(rows_[i].vrm);
    vz = reading(rows_[i].vz);
    vrv = vrv + 0.026 * std::log(1 + (vrv * k2) / (isat * req));
    vrm = vrm + 0.026 * std::log(1 + (vrm * k3) / (isat * req));
    vz = vz + 0.026 * std::log(1 + (vz * k1) / (isat * req));
    RowResult& out = results[i];
    out.z = rline_ * vz / vrm;
    double c = ((-4 * std::pow(vrv, 2) + std::pow(vrm, 2)) + std::pow(vz, 2)) / (2 * vrm * vz);
    if (!(c >= -1)) c = -0.9999999;
    if (c < 0) c = -c;
    double angle = 0;
    if (-c * c + 1 != 0) {
      const double x = c > 1 ? 2 - c : c;
      if (c > 1) cosFolded = x;
      angle = std::atan(-x / std::sqrt(-x * x + 1)) + 2 * std::atan(1.0);
    }
    out.cos = c;
    out.ang = angle * 180 / pi;
    zmag = out.z;
    cosine = out.cos;
    angZ = out.ang;
    out.zText = engine::FormatNumber(out.z, "##.#0");
    out.cosText = engine::FormatNumber(out.cos, "##.###0");
    out.angText = engine::FormatNumber(out.ang, "##0.0");
  }

  void totalError() {
    for (std::size_t i = 0; i < 4; ++i) evaluate(i);
    total = 0;
    for (std::size_t i = 0; i < 4; ++i) total += std::pow(results[i].z - resistor_[i], 2);
    for (std::size_t i = 0; i < 4; ++i) total += 100000 * std::pow(results[i].cos - 1, 2);
  }

  void calculate() {
    totalError();
    last = total;
    errorText = engine::NumberToText(total);
  }

  void search() {
    req = 1000;
    write("Reqtxt", reqText, req);
    k1 = 0.9;
    write("K1txt", k1Text, k1);
    k2 = 0.9;
    write("K2txt", k2Text, k2);
    k3 = 0.9;
    write("K3txt", k3Text, k3);
    totalError();
    best = total;
    walk(req, 500, 700, nullptr, nullptr);
    std::array<float, 3> bar = progress.empty() ? std::array<float, 3>{0, 100, 0} : progress.back();
    bar[0] = 1;
    progress.push_back(bar);
    bar[1] = 800;
    progress.push_back(bar);
    for (passIndex = 1; passIndex <= 800; ++passIndex) {
      walk(k2, 0.0005, 10, nullptr, nullptr);
      walk(k3, 0.0005, 10, "K3txt", &k3Text);
      walk(k1, 0.0005, 10, "K1txt", &k1Text);
      bar[2] = static_cast<float>(passIndex);
      progress.push_back(bar);
    }
    errorText = engine::FormatNumber(last, "#.####0");
    write("Reqtxt", reqText, req);
    for (std::size_t i = 0; i < 4; ++i) evaluate(i);
    write("K1txt", k1Text, k1);
    write("K3txt", k3Text, k3);
    write("K2txt", k2Text, k2);
  }

 private:
  static double reading(const std::string& text) {
    const double v = engine::ParseNumber(text);
    return v == 0 ? 1e-7 : v;
  }

  // A box write whose change event sets the field to the parse of the written text.
  static void write(const char* /*box*/, std::string& text, double& field) {
    text = engine::NumberToText(field);
    field = engine::ParseNumber(text);
  }

  void walk(double& x, double step, std::int16_t count, const char* box, std::string* text) {
    for (stepIndex = 1; stepIndex <= count; ++stepIndex) {
      x += step;
      if (box != nullptr) write(box, *text, x);
      totalError();
      last = total;
      if (last > best) break;
      best = last;
    }
    x -= step;
  }

  double rline_;
  std::array<ReferenceRow, 4> rows_;
  std::array<double, 4> resistor_{};
};

}  // namespace tav::calibration::testing
