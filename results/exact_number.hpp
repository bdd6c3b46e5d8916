// Numbers for files that other programs read back: the shortest text that reads back
// as the same double, "." decimals, whatever the process locale.
#pragma once

#include <cstddef>
#include <string>

namespace tav::results {

// Room for any text of ExactNumberTo.
inline constexpr std::size_t kExactNumberMax = 32;

// "51.4", "2.2e-08", "1e+15"; "NaN", "Inf" and "-Inf" for the values that have no number.
std::string ExactNumber(double value);
// The same text into `out` (room for kExactNumberMax characters); returns its end.
char* ExactNumberTo(char* out, double value);

}  // namespace tav::results
