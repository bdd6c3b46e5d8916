// What an export records about the run besides the rows.
#pragma once

#include <string>

namespace tav::results {

struct ExportContext {
  std::string program;  // "Tavrelle 1.0.0"
  std::string date;     // "2024-05-01T12:00:00Z"
  double rm = 0;        // reference (line) resistance, ohms
  double req = 0;
  double k1 = 0;
  double k2 = 0;
  double k3 = 0;
};

// The time now as ISO 8601 UTC, "2024-05-01T12:00:00Z".
std::string UtcTimestamp();

}  // namespace tav::results
