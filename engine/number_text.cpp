#include "engine/number_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace tav::engine {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Past this, an exponent can only mean overflow or underflow; saturating keeps the
// arithmetic bounded for any input.
constexpr long kExponentLimit = 100000;

std::string nonFinite(double value) {
  if (std::isnan(value)) return std::string(kNotANumberText);
  return std::string(value < 0 ? kNegativeInfinityText : kInfinityText);
}

}  // namespace

double ParseNumber(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < n && isBlank(text[i])) ++i;
  };

  skipBlanks();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  // Mantissa digits without the point, and where the point stood.
  std::string digits;
  long pointPos = -1;
  for (;;) {
    skipBlanks();
    if (i >= n) break;
    const char c = text[i];
    if (isDigit(c)) {
      digits.push_back(c);
    } else if (c == '.' && pointPos < 0) {
      pointPos = static_cast<long>(digits.size());
    } else {
      break;
    }
    ++i;
  }
  if (digits.empty()) return 0.0;
  if (pointPos < 0) pointPos = static_cast<long>(digits.size());

  long exponent = 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    auto skip = [&] {
      while (j < n && isBlank(text[j])) ++j;
    };
    skip();
    bool expNegative = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) {
      expNegative = text[j] == '-';
      ++j;
    }
    bool any = false;
    long value = 0;
    for (;;) {
      skip();
      if (j >= n || !isDigit(text[j])) break;
      any = true;
      if (value < kExponentLimit) value = value * 10 + (text[j] - '0');
      ++j;
    }
    if (any) exponent = expNegative ? -value : value;
  }

  // Leading zeros carry no value; dropping them keeps the decimal exponent honest.
  std::size_t first = 0;
  while (first < digits.size() && digits[first] == '0') ++first;
  if (first == digits.size()) return negative ? -0.0 : 0.0;
  const long leadingZeros = static_cast<long>(first);
  // value = 0.d1d2d3... x 10^decimalExponent
  long decimalExponent = pointPos - leadingZeros + exponent;
  if (decimalExponent > kExponentLimit) decimalExponent = kExponentLimit;
  if (decimalExponent < -kExponentLimit) decimalExponent = -kExponentLimit;

  std::string normal;
  normal.reserve(digits.size() - first + 16);
  normal.append("0.");
  normal.append(digits, first, std::string::npos);
  normal.push_back('e');
  normal.append(std::to_string(decimalExponent));

  double value = 0.0;
  const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    value = decimalExponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

std::string NumberToText(double value) {
  if (!std::isfinite(value)) return nonFinite(value);
  if (value == 0) return "0";

  // 15 significant digits, correctly rounded: "d.dddddddddddddde+XX".
  std::array<char, 64> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value),
                                 std::chars_format::scientific, 14);
  const std::string_view sci(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  const std::size_t ePos = sci.find('e');
  std::string mant;
  mant.reserve(15);
  for (std::size_t k = 0; k < ePos; ++k) {
    if (sci[k] != '.') mant.push_back(sci[k]);
  }
  int exp10 = 0;
  std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp10);
  while (mant.size() > 1 && mant.back() == '0') mant.pop_back();

  std::string out;
  out.reserve(24);
  if (value < 0) out.push_back('-');
  if (exp10 >= -4 && exp10 < 15) {
    if (exp10 >= 0) {
      const auto intDigits = static_cast<std::size_t>(exp10) + 1;
      if (mant.size() <= intDigits) {
        out.append(mant);
        out.append(intDigits - mant.size(), '0');
      } else {
        out.append(mant, 0, intDigits);
        out.push_back('.');
        out.append(mant, intDigits, std::string::npos);
      }
    } else {
      out.append("0.");
      out.append(static_cast<std::size_t>(-exp10 - 1), '0');
      out.append(mant);
    }
    return out;
  }
  out.push_back(mant[0]);
  if (mant.size() > 1) {
    out.push_back('.');
    out.append(mant, 1, std::string::npos);
  }
  out.push_back('E');
  out.push_back(exp10 < 0 ? '-' : '+');
  const int absExp = exp10 < 0 ? -exp10 : exp10;
  if (absExp < 10) out.push_back('0');
  out.append(std::to_string(absExp));
  return out;
}

std::string NumberToText(std::int32_t value) { return std::to_string(value); }

std::string FormatNumber(double value, std::string_view pattern) {
  // Pattern: placeholders '#'/'0' for the integer part, '.', placeholders for the
  // decimals, then any literal unit text.
  const std::size_t point = pattern.find('.');
  const std::string_view intPart = pattern.substr(0, point);
  int decimals = 0;
  std::size_t k = point == std::string_view::npos ? pattern.size() : point + 1;
  while (k < pattern.size() && (pattern[k] == '#' || pattern[k] == '0')) {
    ++decimals;
    ++k;
  }
  const std::string_view suffix = pattern.substr(k);
  const bool zeroBeforePoint = intPart.find('0') != std::string_view::npos;

  if (!std::isfinite(value)) {
    std::string out = nonFinite(value);
    out.append(suffix);
    return out;
  }

  // The shortest correct rounding breaks ties to even; a tie at `decimals` places is
  // exactly a value whose 2^(decimals+1) multiple is an odd integer, and it must round
  // away from zero, so it is nudged up to the next double first.
  double magnitude = std::fabs(value);
  const double scaled = std::ldexp(magnitude, decimals + 1);
  if (scaled < 9007199254740992.0 && std::floor(scaled) == scaled && std::fmod(scaled, 2.0) == 1.0) {
    magnitude = std::nextafter(magnitude, std::numeric_limits<double>::infinity());
  }

  std::array<char, 400> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::fixed, decimals);
  std::string_view digits(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));

  std::string out;
  out.reserve(digits.size() + suffix.size() + 2);
  if (value < 0) out.push_back('-');
  if (!zeroBeforePoint && digits.size() > 1 && digits[0] == '0' && digits[1] == '.') digits.remove_prefix(1);
  if (decimals == 0 && point != std::string_view::npos) {
    out.append(digits);
    out.push_back('.');
  } else {
    out.append(digits);
  }
  out.append(suffix);
  return out;
}

std::string FormatNumber(double value) { return NumberToText(value); }

std::string FormatNumber(std::int16_t value) { return std::to_string(value); }

std::string FormatNumber(std::string_view text) { return std::string(text); }

}  // namespace tav::engine
