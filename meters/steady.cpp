#include "meters/steady.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tav::meters {

std::optional<float> SteadyMedian(float a, float b, float c) {
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) return std::nullopt;
  const float median = std::max(std::min(a, b), std::min(std::max(a, b), c));
  // In double, so that the bound itself is not rounded to the float's step.
  const double m = median;
  const double bound = std::max(std::fabs(m) * 0.0005, 1e-6);
  for (const double x : {static_cast<double>(a), static_cast<double>(b), static_cast<double>(c)}) {
    if (std::fabs(x - m) > bound) return std::nullopt;
  }
  return median;
}

std::optional<float> SteadyRule::add(float sample) {
  if (count_ == 3) {
    last_[0] = last_[1];
    last_[1] = last_[2];
    last_[2] = sample;
  } else {
    last_[count_++] = sample;
  }
  if (count_ < 3) return std::nullopt;
  return SteadyMedian(last_[0], last_[1], last_[2]);
}

std::string ReadingText(float value) {
  if (value == 0) return "0";  // also -0: a box shows no sign on zero
  if (!std::isfinite(value)) return "";
  // The serial drivers scale a display in mV or kOhm to volts or ohms with a float
  // multiplication, which can land one step beside the float of the number shown:
  // 12.34 mV arrives as 0.012340001. The fewest digits whose float is the value or
  // one of its two neighbours are what the meter showed.
  const float below = std::nextafter(value, -INFINITY), above = std::nextafter(value, INFINITY);
  for (int digits = 1; digits <= 9; ++digits) {
    char rounded[32];
    const auto r = std::to_chars(rounded, rounded + sizeof rounded, static_cast<double>(value),
                                 std::chars_format::scientific, digits - 1);
    float candidate = 0;
    if (r.ec != std::errc{} || std::from_chars(rounded, r.ptr, candidate).ec != std::errc{}) continue;
    if (candidate == value || candidate == below || candidate == above) {
      char buffer[64];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, candidate, std::chars_format::fixed);
      if (result.ec == std::errc{}) return std::string(buffer, result.ptr);
    }
  }
  return "";
}

}  // namespace tav::meters
