// The accuracy of the voltmeter that takes the bridge's readings: a reading V is off by at
// most e = gain/100 * |V| + offset, every value in that band being as likely.
#pragma once

namespace tav::metrology {

struct MeterModel {
  double gainPercent = 0.5;
  double offsetVolts = 0.001;
  friend bool operator==(const MeterModel&, const MeterModel&) = default;
};

inline constexpr MeterModel kDefaultMeter{};

// The half-width of the band around reading `v`.
inline double AccuracyBound(const MeterModel& meter, double v) {
  return meter.gainPercent / 100 * (v < 0 ? -v : v) + meter.offsetVolts;
}

}  // namespace tav::metrology
