// Which bench meters the readings come from, as kept in the program's settings beside
// the meter accuracy (never in RFinit): meters/vrv, meters/vrm, meters/vz (a meter text,
// empty for a reading typed by hand), meters/single (the one meter for all three, or
// empty) and meters/settleSeconds.
#pragma once

#include <QSettings>
#include <array>
#include <string>

#include "windows/readings/row_readings.hpp"

namespace tav::meters::qt {

inline constexpr double kDefaultSettle = 10;
inline constexpr double kMaxSettle = 3600;  // as tavrelle-cli read --settle takes it

struct MeterSetup {
  std::array<std::string, 3> meters;  // Vrv, Vrm, Vz
  std::string single;                 // when set, the one meter for all three readings
  double settleSeconds = kDefaultSettle;

  const std::string& meter(readings::Reading r) const { return meters[static_cast<std::size_t>(r)]; }
  // Whether Read Into Row has a meter to read.
  bool any() const { return !single.empty() || !meters[0].empty() || !meters[1].empty() || !meters[2].empty(); }
  friend bool operator==(const MeterSetup&, const MeterSetup&) = default;
};

// The set-up kept in `settings`. Texts are taken without the blanks around them; a settle
// time that is not a number above 0 and at most kMaxSettle is the default.
MeterSetup LoadMeterSetup(QSettings& settings);
void SaveMeterSetup(QSettings& settings, const MeterSetup& setup);

}  // namespace tav::meters::qt
