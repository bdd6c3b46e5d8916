// Numbers for files that other programs read back: the shortest text that reads back
// as the same double, "." decimals, whatever the process locale.
#pragma once

#include <string>

namespace tav::results {

// "51.4", "2.2e-08", "1e+15"; "NaN", "Inf" and "-Inf" for the values that have no number.
std::string ExactNumber(double value);

}  // namespace tav::results
