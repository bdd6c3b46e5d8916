#include "metrology/refine.hpp"

#include <nlopt.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>

#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"

namespace tav::metrology {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kMaxEvaluations = 4000;

struct Corrected {
  double vrv, vrm, vz;
};

Corrected Correct(const ReferenceRow& row, const CalibrationConstants& c, double isat) {
  return {engine::CorrectForDiodeDrop(row.vrv, c.k2, c.req, isat),
          engine::CorrectForDiodeDrop(row.vrm, c.k3, c.req, isat),
          engine::CorrectForDiodeDrop(row.vz, c.k1, c.req, isat)};
}

// A row's magnitude and its cosine as the calibration window takes them; false for none.
bool RowResult(const Corrected& v, double rline, double& zmag, double& cosine, double* rawCosine = nullptr) {
  const double divisor = 2 * v.vrm * v.vz;
  if (!std::isfinite(v.vrv) || !std::isfinite(v.vrm) || !std::isfinite(v.vz) || divisor == 0) return false;
  zmag = rline * v.vz / v.vrm;
  cosine = ((-4 * (v.vrv * v.vrv) + v.vrm * v.vrm) + v.vz * v.vz) / divisor;
  if (rawCosine != nullptr) *rawCosine = cosine;
  if (!(cosine >= -1)) cosine = -0.9999999;
  if (cosine < 0) cosine = -cosine;
  return true;
}

// The slope of a corrected reading with its constant.
double CorrectionSlope(double reading, double constant, double req, double isat) {
  return engine::kThermalVoltage * reading / (req * isat + reading * constant);
}

struct Fit {
  const ReferenceBridge* bridge;
  double req;
};

// The sum of the eight squared residuals, and its gradient in K1, K2, K3.
double Objective(unsigned n, const double* k, double* gradient, void* data) {
  const Fit& fit = *static_cast<const Fit*>(data);
  const ReferenceBridge& b = *fit.bridge;
  const CalibrationConstants c{fit.req, k[0], k[1], k[2]};
  const double sqrtWeight = std::sqrt(b.cosWeight);
  double sum = 0;
  double g[3] = {0, 0, 0};
  for (const ReferenceRow& row : b.rows) {
    const Corrected v = Correct(row, c, b.isat);
    double zmag = 0, cosine = 0, raw = 0;
    if (!RowResult(v, b.rline, zmag, cosine, &raw)) return HUGE_VAL;
    const double rz = zmag - row.r;
    const double rc = sqrtWeight * (cosine - 1);
    sum += rz * rz + rc * rc;
    if (gradient == nullptr) continue;

    const double dVz = CorrectionSlope(row.vz, c.k1, c.req, b.isat);
    const double dVrv = CorrectionSlope(row.vrv, c.k2, c.req, b.isat);
    const double dVrm = CorrectionSlope(row.vrm, c.k3, c.req, b.isat);
    const double divisor = 2 * v.vrm * v.vz;
    // The cosine's slopes in the three corrected readings, through its clamp and sign.
    const double shown = !(raw >= -1) ? 0.0 : (raw < 0 ? -1.0 : 1.0);
    const double cVrv = shown * (-8 * v.vrv / divisor);
    const double cVrm = shown * (2 * v.vrm - raw * 2 * v.vz) / divisor;
    const double cVz = shown * (2 * v.vz - raw * 2 * v.vrm) / divisor;
    const double zVz = b.rline / v.vrm;
    const double zVrm = -zmag / v.vrm;

    g[0] += 2 * (rz * zVz * dVz + rc * sqrtWeight * cVz * dVz);
    g[1] += 2 * (rc * sqrtWeight * cVrv * dVrv);
    g[2] += 2 * (rz * zVrm * dVrm + rc * sqrtWeight * cVrm * dVrm);
  }
  if (gradient != nullptr) {
    for (unsigned i = 0; i < n; ++i) gradient[i] = g[i];
  }
  return std::isfinite(sum) ? sum : HUGE_VAL;
}

struct OptimizerDeleter {
  void operator()(nlopt_opt opt) const { nlopt_destroy(opt); }
};
using Optimizer = std::unique_ptr<std::remove_pointer_t<nlopt_opt>, OptimizerDeleter>;

// One local run of `algorithm` from `k`, which it leaves at the best point it found.
void Minimise(nlopt_algorithm algorithm, Fit& fit, double (&k)[3]) {
  Optimizer opt(nlopt_create(algorithm, 3));
  if (!opt) return;
  const double lower[3] = {kRefineLowest, kRefineLowest, kRefineLowest};
  const double upper[3] = {kRefineHighest, kRefineHighest, kRefineHighest};
  nlopt_set_lower_bounds(opt.get(), lower);
  nlopt_set_upper_bounds(opt.get(), upper);
  nlopt_set_min_objective(opt.get(), Objective, &fit);
  nlopt_set_ftol_rel(opt.get(), 1e-15);
  nlopt_set_xtol_rel(opt.get(), 1e-13);
  nlopt_set_maxeval(opt.get(), kMaxEvaluations);
  double x[3] = {k[0], k[1], k[2]};
  double best = 0;
  const nlopt_result status = nlopt_optimize(opt.get(), x, &best);
  if (status > 0 || status == NLOPT_ROUNDOFF_LIMITED) {
    for (int i = 0; i < 3; ++i) k[i] = x[i];
  }
}

double Clamped(double k) { return k < kRefineLowest ? kRefineLowest : (k > kRefineHighest ? kRefineHighest : k); }

// The constant to 7 significant digits, far finer than any reading fixes it and short
// enough to be read whole in its box, which then holds exactly this value.
double AsShown(double k) {
  std::array<char, 32> text{};
  const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), k, std::chars_format::general, 7);
  if (ec != std::errc()) return k;
  return engine::ParseNumber(engine::NumberToText(engine::ParseNumber(std::string_view(text.data(), end))));
}

}  // namespace

double ReferenceTotalError(const ReferenceBridge& bridge, const CalibrationConstants& c) {
  if (bridge.isat * c.req == 0) return kNaN;
  double z[4], cosine[4];
  for (std::size_t i = 0; i < 4; ++i) {
    if (!RowResult(Correct(bridge.rows[i], c, bridge.isat), bridge.rline, z[i], cosine[i])) return kNaN;
  }
  const double d1 = z[0] - bridge.rows[0].r;
  const double d2 = z[1] - bridge.rows[1].r;
  const double d3 = z[2] - bridge.rows[2].r;
  const double d4 = z[3] - bridge.rows[3].r;
  double total = d1 * d1 + d2 * d2 + d3 * d3 + d4 * d4;
  for (const double cos : cosine) {
    const double e = cos - 1;
    total = total + bridge.cosWeight * (e * e);
  }
  return total;
}

RefinedCalibration RefineCalibration(const ReferenceBridge& bridge, const CalibrationConstants& start) {
  RefinedCalibration out{start, ReferenceTotalError(bridge, start), false};
  if (!std::isfinite(out.totalError) || bridge.isat * start.req == 0) return out;

  Fit fit{&bridge, start.req};
  double k[3] = {Clamped(start.k1), Clamped(start.k2), Clamped(start.k3)};
  // A quasi-Newton run on the exact gradient, then a derivative-free one from where it
  // ended, which also settles on a kink of the cosine's sign should the minimum lie there.
  Minimise(NLOPT_LD_SLSQP, fit, k);
  Minimise(NLOPT_LN_BOBYQA, fit, k);

  const CalibrationConstants refined{start.req, AsShown(k[0]), AsShown(k[1]), AsShown(k[2])};
  const double error = ReferenceTotalError(bridge, refined);
  if (error < out.totalError) out = {refined, error, true};
  return out;
}

}  // namespace tav::metrology
