/*
 * NaN and the infinities get the engine's fixed texts, and other values go through std::to_chars,
 * the string version wrapping the buffer one.
 */
#include "results/exact_number.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/number_text.hpp"

namespace tav::results {

char* ExactNumberTo(char* out, double value) {
  auto copy = [out](std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
  };
  if (std::isnan(value)) return copy(engine::kNotANumberText);
  if (std::isinf(value)) return copy(value > 0 ? engine::kInfinityText : engine::kNegativeInfinityText);
  // No terminating zero is written, so only the returned end tells the length.
  return std::to_chars(out, out + kExactNumberMax, value).ptr;
}

std::string ExactNumber(double value) {
  std::array<char, kExactNumberMax> buf{};
  return std::string(buf.data(), ExactNumberTo(buf.data(), value));
}

}  // namespace tav::results
