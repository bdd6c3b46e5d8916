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
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc{}) return "";
  return std::string(buffer, result.ptr);
}

}  // namespace tav::meters
