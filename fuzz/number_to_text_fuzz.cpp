// Any double into NumberToText (and FormatNumber without a pattern, which must agree):
// the text is the value rounded to 15 significant digits as the C library's "%.14e"
// rounds it, written in the shortest plain form: "-" for a negative value, trailing
// zeros and a bare "." dropped, plain decimals from 1E-04 up to below 1E+15, otherwise
// the mantissa, "E", the exponent's sign and at least two exponent digits; 0 as "0".
// ParseNumber reads the text back as exactly that rounded value. The three markers of
// values without a number read back as 0.
//
// Input: eight bytes of the double, or, after a ninth byte, a value whose 16th and 17th
// significant digits lie near a half, where the rounding is closest to going wrong.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/number_text.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::string Expected(double v) {
  if (std::isnan(v)) return std::string(tav::engine::kNotANumberText);
  if (std::isinf(v)) return std::string(v < 0 ? tav::engine::kNegativeInfinityText : tav::engine::kInfinityText);
  if (v == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));  // d.dddddddddddddde[+-]XX
  std::string mantissa = std::string(1, buf[0]) + std::string(buf + 2, 14);
  const int exp10 = std::atoi(buf + 17);
  mantissa.erase(mantissa.find_last_not_of('0') + 1);
  std::string out = v < 0 ? "-" : "";
  if (exp10 >= -4 && exp10 < 15) {
    if (exp10 >= 0) {
      const auto integerDigits = static_cast<std::size_t>(exp10) + 1;
      if (mantissa.size() <= integerDigits) {
        out += mantissa + std::string(integerDigits - mantissa.size(), '0');
      } else {
        out += mantissa.substr(0, integerDigits) + "." + mantissa.substr(integerDigits);
      }
    } else {
      out += "0." + std::string(static_cast<std::size_t>(-exp10 - 1), '0') + mantissa;
    }
    return out;
  }
  out += mantissa.substr(0, 1);
  if (mantissa.size() > 1) out += "." + mantissa.substr(1);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%02d", exp10 < 0 ? '-' : '+', exp10 < 0 ? -exp10 : exp10);
  return out + exponent;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, data, std::min<std::size_t>(size, sizeof bits));
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  if (size > sizeof bits) {
    // 15 digits, then 45 to 55 hundredths of a unit of the 15th, at a scale of 10^-330..10^308
    const double digits = 1 + static_cast<double>(bits % 900000000000000) * 1e-14;
    const double tail = static_cast<double>(45 + (bits >> 50) % 11) * 1e-16;
    v = (digits + tail) * std::pow(10.0, static_cast<int>(data[sizeof bits]) * 639 / 255 - 330);
    if ((bits >> 63) != 0) v = -v;
  }
  const std::string text = tav::engine::NumberToText(v);
  check(text == Expected(v));
  check(tav::engine::FormatNumber(v) == text);
  const double back = tav::engine::ParseNumber(text);
  if (!std::isfinite(v)) {
    check(back == 0);
    return 0;
  }
  char rounded[64];
  std::snprintf(rounded, sizeof rounded, "%.14e", v);
  check(back == std::strtod(rounded, nullptr));
  return 0;
}
