#include "engine/number_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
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


__extension__ using Uint128 = unsigned __int128;

constexpr std::array<std::uint64_t, 10> kPowersOfTen = {1,      10,      100,      1000,      10000,
                                                          100000, 1000000, 10000000, 100000000, 1000000000};

// |value| rounded to `decimals` places, an exact half away from zero, as "123.45",
// done exactly in integers: value = m x 2^e with a 53-bit m, so value x 10^decimals is
// m x 10^decimals / 2^-e. Returns false where the result would not fit 64 bits.
bool FixedDigits(double magnitude, int decimals, std::array<char, 400>& buf, std::size_t& len) {
  if (decimals < 0 || decimals >= static_cast<int>(kPowersOfTen.size())) return false;
  int exp2 = 0;
  const double fraction = std::frexp(magnitude, &exp2);
  const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int shift = 53 - exp2;  // magnitude = m / 2^shift
  if (shift < 0) return false;
  const Uint128 scaled = static_cast<Uint128>(m) * kPowersOfTen[static_cast<std::size_t>(decimals)];
  Uint128 units = 0;
  if (shift == 0) {
    units = scaled;
  } else if (shift < 127) {
    units = scaled >> shift;
    const Uint128 rest = scaled - (units << shift);
    if (rest >= (static_cast<Uint128>(1) << (shift - 1))) ++units;
  }  // else below half a unit: 0
  if (units > std::numeric_limits<std::uint64_t>::max()) return false;

  std::array<char, 24> raw;
  const auto res = std::to_chars(raw.data(), raw.data() + raw.size(), static_cast<std::uint64_t>(units));
  auto n = static_cast<std::size_t>(res.ptr - raw.data());
  const auto d = static_cast<std::size_t>(decimals);
  // At least one digit before the point.
  const std::size_t pad = n <= d ? d + 1 - n : 0;
  std::size_t out = 0;
  for (std::size_t k = 0; k < pad; ++k) buf[out++] = '0';
  for (std::size_t k = 0; k < n; ++k) {
    if (pad + k == pad + n - d && d > 0) buf[out++] = '.';
    buf[out++] = raw[k];
  }
  if (d > 0 && pad > 0) {
    // All of the digits are decimals: "0" + zeros, then the point before the digits.
    out = 0;
    buf[out++] = '0';
    buf[out++] = '.';
    for (std::size_t k = 0; k < d - n; ++k) buf[out++] = '0';
    for (std::size_t k = 0; k < n; ++k) buf[out++] = raw[k];
  }
  len = out;
  return true;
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

  // "0.<digits>e<exponent>", on the stack for any ordinary number.
  const std::size_t significant = digits.size() - first;
  std::array<char, 96> small;
  std::string large;
  char* normal = small.data();
  if (significant + 24 > small.size()) {
    large.resize(significant + 24);
    normal = large.data();
  }
  std::size_t len = 0;
  normal[len++] = '0';
  normal[len++] = '.';
  digits.copy(normal + len, significant, first);
  len += significant;
  normal[len++] = 'e';
  len = static_cast<std::size_t>(std::to_chars(normal + len, normal + len + 16, decimalExponent).ptr - normal);

  double value = 0.0;
  const auto result = std::from_chars(normal, normal + len, value);
  if (result.ec == std::errc::result_out_of_range) {
    value = decimalExponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

std::string NumberToText(double value) {
  if (!std::isfinite(value)) return nonFinite(value);
  if (value == 0) return "0";

  // Significant digits and decimal exponent of |value| rounded to 15 digits, taken from
  // the shortest round-trip form where that is safe, which is much cheaper than an
  // exact rounding: for a normal double the exact value lies within 11.1 units of the
  // 17th significant digit of that form, so the form rounds to the same 15 digits
  // unless its 16th and 17th digits lie within 12 units of a half.
  const double magnitude = std::fabs(value);
  std::array<char, 20> mant{};
  std::size_t mantLen = 0;
  int exp10 = 0;
  // Splits a scientific form "d.ddde+XX" into its digits and decimal exponent.
  auto convert = [&](auto... precision) {
    std::array<char, 40> sci{};
    const auto res =
        std::to_chars(sci.data(), sci.data() + sci.size(), magnitude, std::chars_format::scientific, precision...);
    mantLen = 0;
    const char* p = sci.data();
    for (; p < res.ptr && *p != 'e'; ++p) {
      if (*p != '.') mant[mantLen++] = *p;
    }
    const char* expBegin = p + 1;
    if (*expBegin == '+') ++expBegin;
    std::from_chars(expBegin, res.ptr, exp10);
  };
  convert();

  const bool normal = magnitude >= std::numeric_limits<double>::min();
  if (mantLen > 15 || !normal) {
    const int tail = mantLen > 15 ? (mant[15] - '0') * 10 + (mantLen > 16 ? mant[16] - '0' : 0) : 0;
    if (normal && (tail <= 38 || tail >= 62)) {
      mantLen = 15;
      if (tail >= 62) {
        std::size_t k = mantLen;
        while (k > 0 && mant[k - 1] == '9') mant[--k] = '0';
        if (k > 0) {
          ++mant[k - 1];
        } else {
          mant[0] = '1';  // 9.99...9 rounds up to 10
          ++exp10;
        }
      }
    } else {
      convert(14);
    }
  }
  while (mantLen > 1 && mant[mantLen - 1] == '0') --mantLen;

  std::array<char, 40> out{};
  std::size_t n = 0;
  auto put = [&](char c) { out[n++] = c; };
  auto putDigits = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) put(mant[k]);
  };
  if (value < 0) put('-');
  if (exp10 >= -4 && exp10 < 15) {
    if (exp10 >= 0) {
      const auto intDigits = static_cast<std::size_t>(exp10) + 1;
      if (mantLen <= intDigits) {
        putDigits(0, mantLen);
        for (std::size_t k = mantLen; k < intDigits; ++k) put('0');
      } else {
        putDigits(0, intDigits);
        put('.');
        putDigits(intDigits, mantLen);
      }
    } else {
      put('0');
      put('.');
      for (int k = 0; k < -exp10 - 1; ++k) put('0');
      putDigits(0, mantLen);
    }
    return std::string(out.data(), n);
  }
  put(mant[0]);
  if (mantLen > 1) {
    put('.');
    putDigits(1, mantLen);
  }
  put('E');
  put(exp10 < 0 ? '-' : '+');
  const int absExp = exp10 < 0 ? -exp10 : exp10;
  if (absExp < 10) put('0');
  const auto res = std::to_chars(out.data() + n, out.data() + out.size(), absExp);
  return std::string(out.data(), static_cast<std::size_t>(res.ptr - out.data()));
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

  const double magnitude = std::fabs(value);
  std::array<char, 400> buf;  // filled up to len
  std::size_t len = 0;
  if (!FixedDigits(magnitude, decimals, buf, len)) {
    // Too large for the integer path: the exact conversion breaks ties to even, and a
    // tie at `decimals` places is exactly a value whose 2^(decimals+1) multiple is an
    // odd integer, so such a value is nudged up to the next double first.
    double m = magnitude;
    const double twice = std::ldexp(m, decimals + 1);
    if (twice < 9007199254740992.0 && std::floor(twice) == twice && std::fmod(twice, 2.0) == 1.0) {
      m = std::nextafter(m, std::numeric_limits<double>::infinity());
    }
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), m, std::chars_format::fixed, decimals);
    len = static_cast<std::size_t>(res.ptr - buf.data());
  }
  std::string_view digits(buf.data(), len);

  std::string out;
  out.reserve(digits.size() + suffix.size() + 2);
  if (value < 0) out.push_back('-');
  if (!zeroBeforePoint && digits.size() > 1 && digits[0] == '0' && digits[1] == '.') digits.remove_prefix(1);
  out.append(digits);
  if (decimals == 0 && point != std::string_view::npos) out.push_back('.');
  out.append(suffix);
  return out;
}

std::string FormatNumber(double value) { return NumberToText(value); }

std::string FormatNumber(std::int16_t value) { return std::to_string(value); }

std::string FormatNumber(std::string_view text) { return std::string(text); }

}  // namespace tav::engine
