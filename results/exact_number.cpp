#include "results/exact_number.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "engine/number_text.hpp"

namespace tav::results {

std::string ExactNumber(double value) {
  if (std::isnan(value)) return std::string(engine::kNotANumberText);
  if (std::isinf(value)) return std::string(value > 0 ? engine::kInfinityText : engine::kNegativeInfinityText);
  std::array<char, 32> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  return std::string(buf.data(), res.ptr);
}

}  // namespace tav::results
