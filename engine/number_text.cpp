#include "engine/number_text.hpp"

#include <algorithm>
#include <array>
#include <bit>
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

// An exponent's digits saturate here, far beyond the length of any text, so that the
// count of digits before the point can still be added to it without overflow.
constexpr std::int64_t kExponentSaturation = 100'000'000'000'000'000;
// Past this, a decimal exponent can only mean overflow or underflow.
constexpr std::int64_t kExponentLimit = 100000;

std::string nonFinite(double value) {
  if (std::isnan(value)) return std::string(kNotANumberText);
  return std::string(value < 0 ? kNegativeInfinityText : kInfinityText);
}

__extension__ using Uint128 = unsigned __int128;

constexpr std::uint32_t kLimbBase = 1000000000;  // nine decimal digits a limb

// 2^(8k) in base 10^9, least significant limb first, for k up to 127: a finite double is
// m x 2^e with e <= 1023, and m x 2^(e mod 8) stays below 2^61.
constexpr int kPowerStep = 8;
constexpr int kPowerCount = 128;
constexpr int kPowerLimbs = 34;  // 2^1016 has 306 digits
struct PowersOfTwo {
  std::array<std::uint32_t, kPowerCount * kPowerLimbs> limbs{};
  std::array<int, kPowerCount> size{};
};
constexpr PowersOfTwo makePowersOfTwo() {
  PowersOfTwo t;
  std::array<std::uint32_t, kPowerLimbs + 1> p{1};  // ends one step past the table
  std::size_t n = 1;
  for (std::size_t k = 0; k < kPowerCount; ++k) {
    for (std::size_t i = 0; i < n; ++i) t.limbs[k * kPowerLimbs + i] = p[i];
    t.size[k] = static_cast<int>(n);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t x = (std::uint64_t{p[i]} << kPowerStep) + carry;
      p[i] = static_cast<std::uint32_t>(x % kLimbBase);
      carry = x / kLimbBase;
    }
    if (carry != 0) p[n++] = static_cast<std::uint32_t>(carry);
  }
  return t;
}
constexpr PowersOfTwo kPowersOfTwo = makePowersOfTwo();

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void putPair(char* out, std::uint64_t v) {
  out[0] = kDigitPairs[2 * v];
  out[1] = kDigitPairs[2 * v + 1];
}

// Exactly `count` digits of v < 10^count, leading zeros included.
void putFixedWidth(char* out, std::uint64_t v, int count) {
  int k = count;
  for (; k >= 2; k -= 2) {
    putPair(out + k - 2, v % 100);
    v /= 100;
  }
  if (k == 1) out[0] = static_cast<char>('0' + v);
}

// Exactly nine digits of v < 10^9, leading zeros included: t is v / 10^8 in fixed point
// with 57 fraction bits, rounded up by less than 10^-8 over the whole range, so that its
// integer part is the first digit and each multiplication by 100 brings out the next pair.
void putNine(char* out, std::uint32_t v) {
  constexpr int kFractionBits = 57;
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << kFractionBits) - 1;
  std::uint64_t t = std::uint64_t{v} * 1441151881;  // 2^57 / 10^8 rounded up
  out[0] = static_cast<char>('0' + (t >> kFractionBits));
  for (int k = 1; k < 9; k += 2) {
    t = (t & kFraction) * 100;
    putPair(out + k, t >> kFractionBits);
  }
}

// |value| = m x 2^e with m odd, or m = 0.
struct Binary {
  std::uint64_t m;
  int e;
};
Binary decompose(double magnitude) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int e = -1074;
  if (biased != 0) {
    m |= std::uint64_t{1} << 52;
    e = biased - 1075;
  }
  if (m == 0) return {0, 0};
  const int zeros = std::countr_zero(m);
  return {m >> zeros, e + zeros};
}

// The digits of the integer m x 2^e (m < 2^53, 0 <= e <= 1023), at most 309 of them.
// Beyond 64 bits it is one pass over a table power of two, nine digits a step.
constexpr std::size_t kIntegerDigitsMax = 320;
char* putInteger(char* out, std::uint64_t m, int e) {
  if (std::bit_width(m) + e <= 64) return std::to_chars(out, out + 20, m << e).ptr;
  const auto k = static_cast<std::size_t>(e / kPowerStep);
  // m x 2^(e mod 8) < 2^61 is a x 10^9 + b, so no column sum below reaches 2^62.
  const std::uint64_t scaled = m << (e % kPowerStep);
  const std::uint64_t a = scaled / kLimbBase;
  const std::uint64_t b = scaled % kLimbBase;
  const std::uint32_t* power = &kPowersOfTwo.limbs[k * kPowerLimbs];
  const int n = kPowersOfTwo.size[k];
  std::array<std::uint32_t, kPowerLimbs + 3> limbs;
  std::size_t len = 0;
  std::uint64_t carry = 0;
  std::uint64_t below = 0;
  for (int i = 0; i < n; ++i) {
    const std::uint64_t x = b * power[i] + a * below + carry;
    limbs[len++] = static_cast<std::uint32_t>(x % kLimbBase);
    carry = x / kLimbBase;
    below = power[i];
  }
  carry += a * below;
  while (carry != 0) {
    limbs[len++] = static_cast<std::uint32_t>(carry % kLimbBase);
    carry /= kLimbBase;
  }
  out = std::to_chars(out, out + 10, limbs[len - 1]).ptr;
  for (std::size_t i = len - 1; i-- > 0; out += 9) putNine(out, limbs[i]);
  return out;
}

constexpr std::size_t kShortDecimalsMax = 19;  // 10^19 < 2^64
constexpr std::array<std::uint64_t, kShortDecimalsMax + 1> kPowersOfTen = [] {
  std::array<std::uint64_t, kShortDecimalsMax + 1> p{1};
  for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
  return p;
}();

// |value| rounded to `decimals` places, an exact half away from zero, judged on the
// double's exact binary value: the integer digits (at least one), the fraction digits,
// and then `zeros` more zeros. A double has at most 309 integer and 1074 fraction digits.
struct FixedDigits {
  std::array<char, kIntegerDigitsMax> integerBuf;
  std::array<char, kShortDecimalsMax> fractionBuf;
  std::string longFraction;
  std::string_view integer;
  std::string_view fraction;
  std::size_t zeros = 0;

  FixedDigits(double magnitude, std::size_t decimals);
  FixedDigits(const FixedDigits&) = delete;
  FixedDigits& operator=(const FixedDigits&) = delete;
  bool integerIsZero() const { return integer.size() == 1 && integer[0] == '0'; }
};

FixedDigits::FixedDigits(double magnitude, std::size_t decimals) {
  const auto [m, e] = decompose(magnitude);
  if (e >= 0) {
    integer = {integerBuf.data(), static_cast<std::size_t>(putInteger(integerBuf.data(), m, e) - integerBuf.data())};
    zeros = decimals;
    return;
  }
  const int shift = -e;  // value = m / 2^shift
  const std::uint64_t whole = shift < 64 ? m >> shift : 0;
  const std::uint64_t part = shift < 64 ? m & ((std::uint64_t{1} << shift) - 1) : m;
  if (decimals <= kShortDecimalsMax) {
    // part x 10^decimals < 2^117: the rounded decimals and the rest, exactly.
    std::uint64_t units = 0;
    std::uint64_t carried = whole;
    if (shift < 128) {
      const Uint128 scaled = static_cast<Uint128>(part) * kPowersOfTen[decimals];
      units = static_cast<std::uint64_t>(scaled >> shift);
      const Uint128 rest = scaled - (static_cast<Uint128>(units) << shift);
      if (rest >= (static_cast<Uint128>(1) << (shift - 1))) ++units;
      if (units == kPowersOfTen[decimals]) {
        units = 0;
        ++carried;
      }
    }  // else less than half a unit
    const auto end = std::to_chars(integerBuf.data(), integerBuf.data() + 20, carried).ptr;
    integer = {integerBuf.data(), static_cast<std::size_t>(end - integerBuf.data())};
    putFixedWidth(fractionBuf.data(), units, static_cast<int>(decimals));
    fraction = {fractionBuf.data(), decimals};
    return;
  }
  // Many decimals: the exact conversion, which rounds to nearest. The value has `shift`
  // fraction digits, so only one with exactly one more than `decimals` is a tie; at
  // that length its conversion is exact and ends in 5, which is rounded up here.
  const auto fractionDigits = static_cast<std::size_t>(shift);
  const bool tie = fractionDigits == decimals + 1;
  const std::size_t precision = std::min(fractionDigits, decimals + (tie ? 1 : 0));
  longFraction.resize(precision + 24);
  const auto res = std::to_chars(longFraction.data(), longFraction.data() + longFraction.size(), magnitude,
                                 std::chars_format::fixed, static_cast<int>(precision));
  longFraction.resize(static_cast<std::size_t>(res.ptr - longFraction.data()));
  if (tie) {
    longFraction.pop_back();
    std::size_t k = longFraction.size();
    for (; k > 0 && (longFraction[k - 1] == '9' || longFraction[k - 1] == '.'); --k) {
      if (longFraction[k - 1] == '9') longFraction[k - 1] = '0';
    }
    if (k == 0) {
      longFraction.insert(longFraction.begin(), '1');
    } else {
      ++longFraction[k - 1];
    }
  }
  const std::size_t point = longFraction.find('.');
  std::copy_n(longFraction.data(), point, integerBuf.data());  // below 2^53: 16 digits
  integer = {integerBuf.data(), point};
  fraction = std::string_view(longFraction).substr(point + 1);
  zeros = decimals - fraction.size();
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

  std::int64_t exponent = 0;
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
    std::int64_t value = 0;
    for (;;) {
      skip();
      if (j >= n || !isDigit(text[j])) break;
      any = true;
      if (value < kExponentSaturation) {
        value = std::min<std::int64_t>(value * 10 + (text[j] - '0'), kExponentSaturation);
      }
      ++j;
    }
    if (any) exponent = expNegative ? -value : value;
  }

  // Leading zeros carry no value; dropping them keeps the decimal exponent honest.
  // Trailing zeros carry none either, and would only lengthen the conversion.
  std::size_t first = 0;
  while (first < digits.size() && digits[first] == '0') ++first;
  if (first == digits.size()) return negative ? -0.0 : 0.0;
  std::size_t last = digits.size();
  while (digits[last - 1] == '0') --last;
  // value = 0.d1d2d3... x 10^decimalExponent
  const std::int64_t decimalExponent =
      std::clamp(static_cast<std::int64_t>(pointPos) - static_cast<std::int64_t>(first) + exponent, -kExponentLimit,
                 kExponentLimit);

  // "0.<digits>e<exponent>", on the stack for any ordinary number.
  const std::size_t significant = last - first;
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
  std::size_t decimals = 0;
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

  const FixedDigits digits(std::fabs(value), decimals);
  const bool integerShown = zeroBeforePoint || decimals == 0 || !digits.integerIsZero();
  std::string out;
  out.reserve(1 + digits.integer.size() + 1 + decimals + suffix.size());
  if (value < 0) out.push_back('-');
  if (integerShown) out.append(digits.integer);
  if (point != std::string_view::npos) out.push_back('.');
  out.append(digits.fraction);
  out.append(digits.zeros, '0');
  out.append(suffix);
  return out;
}

std::string FormatNumber(double value) { return NumberToText(value); }

std::string FormatNumber(std::int16_t value) { return std::to_string(value); }

std::string FormatNumber(std::string_view text) { return std::string(text); }

}  // namespace tav::engine
