#include "engine/number_text.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "engine/printable.hpp"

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

constexpr std::size_t kShortDecimalsMax = 19;  // 10^19 < 2^64
constexpr std::array<std::uint64_t, kShortDecimalsMax + 1> kPowersOfTen = [] {
  std::array<std::uint64_t, kShortDecimalsMax + 1> p{1};
  for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
  return p;
}();

// Decimal digits of v > 0.
int digitCount(std::uint64_t v) {
  const int guess = (std::bit_width(v) * 1233) >> 12;  // 1233 / 4096 is just below log10(2)
  return guess + (v >= kPowersOfTen[static_cast<std::size_t>(guess)] ? 1 : 0);
}

// Beyond 2^64 an integer m x 2^e is built in base 10^18 from a table of 2^(4k), k < 256:
// a finite double has e <= 1023 and m < 2^53, so m x 2^(e mod 4) stays below 2^56.
constexpr std::uint64_t kLimbBase = 1'000'000'000'000'000'000;
constexpr int kLimbDigits = 18;
constexpr int kPowerStep = 4;
constexpr std::size_t kPowerCount = 256;
constexpr std::size_t kPowerLimbsMax = 18;  // 2^1020 has 308 digits

// Calls visit(k, limbs, count) for each 2^(4k), least significant limb first.
template <class Visit>
constexpr void forEachPowerOfTwo(Visit&& visit) {
  std::array<std::uint64_t, kPowerLimbsMax + 1> p{1};
  std::size_t n = 1;
  for (std::size_t k = 0; k < kPowerCount; ++k) {
    visit(k, p.data(), n);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t x = (p[i] << kPowerStep) + carry;
      p[i] = x % kLimbBase;
      carry = x / kLimbBase;
    }
    if (carry != 0) p[n++] = carry;
  }
}
constexpr std::size_t kPowerLimbsTotal = [] {
  std::size_t total = 0;
  forEachPowerOfTwo([&](std::size_t, const std::uint64_t*, std::size_t n) { total += n; });
  return total;
}();
// Each power only as long as it is: power k is limbs[start[k]] up to limbs[start[k + 1]].
struct PowersOfTwo {
  std::array<std::uint64_t, kPowerLimbsTotal> limbs{};
  std::array<std::uint16_t, kPowerCount + 1> start{};
};
constexpr PowersOfTwo kPowersOfTwo = [] {
  PowersOfTwo t;
  std::size_t at = 0;
  forEachPowerOfTwo([&](std::size_t k, const std::uint64_t* p, std::size_t n) {
    t.start[k] = static_cast<std::uint16_t>(at);
    for (std::size_t i = 0; i < n; ++i) t.limbs[at++] = p[i];
  });
  t.start[kPowerCount] = static_cast<std::uint16_t>(at);
  return t;
}();

using Limbs = std::array<std::uint64_t, kPowerLimbsMax + 1>;

// m x 2^e (m < 2^53, 0 <= e <= 1023) in base 10^18, least significant limb first; returns
// the number of limbs, the last one not 0. Every column m' x power[i] is split by 10^18 on
// its own, so that the limbs only pass on carries of 0 or 1 instead of waiting for a chain
// of divisions.
std::size_t toLimbs(std::uint64_t m, int e, Limbs& limbs) {
  const std::size_t k = static_cast<std::size_t>(e) / kPowerStep;
  const std::uint64_t scaled = m << (e % kPowerStep);  // below 2^56
  const std::uint64_t* power = &kPowersOfTwo.limbs[kPowersOfTwo.start[k]];
  const std::size_t n = kPowersOfTwo.start[k + 1] - kPowersOfTwo.start[k];
  // q from the top 60 bits of the column x < 2^116 is below x / 10^18 by less than 0.135,
  // so it is one low only when the remainder of x is below 0.135 x 10^18. With the
  // quotient of the column below (under 2^56 < 0.073 x 10^18) and the carry, a limb stays
  // under 2 x 10^18 either way.
  constexpr std::uint64_t kReciprocal = 1329227995784915872;  // 2^120 / 10^18, rounded down
  // Taking the carry away is a load: the comparison depends on the digits, so a branch
  // would often be mispredicted, and the multiplier is busy enough.
  static constexpr std::array<std::uint64_t, 2> kCarried = {0, kLimbBase};
  std::uint64_t quotient = 0;  // of the column below
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Uint128 x = static_cast<Uint128>(scaled) * power[i];
    const auto low = static_cast<std::uint64_t>(x);
    const std::uint64_t top = static_cast<std::uint64_t>(x >> 64) << 8 | low >> 56;
    const auto q = static_cast<std::uint64_t>((static_cast<Uint128>(top) * kReciprocal) >> 64);
    const std::uint64_t t = low - q * kLimbBase + quotient + carry;
    carry = t >= kLimbBase ? 1 : 0;
    limbs[i] = t - kCarried[carry];
    quotient = q;
  }
  limbs[n] = quotient + carry;  // below 2^56
  return limbs[n] != 0 ? n + 1 : n;
}

// Three digits and a spare byte for each value below 1000, and one entry more so that an
// entry can be read from any of its bytes.
struct DigitTriples {
  std::array<char, 4 * 1001> chars{};
};
constexpr DigitTriples kDigitTriples = [] {
  DigitTriples t;
  for (std::size_t i = 0; i < 1000; ++i) {
    t.chars[4 * i] = static_cast<char>('0' + i / 100);
    t.chars[4 * i + 1] = static_cast<char>('0' + i / 10 % 10);
    t.chars[4 * i + 2] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// The three digit triples of v < 10^9: v x 2^54 / 10^6 in fixed point is exact enough that
// its integer part is the first triple and each multiplication of the fraction by 1000 (as
// 125 with three fewer fraction bits) brings out the next.
std::array<std::uint64_t, 3> triplesOf(std::uint64_t v) {
  constexpr int kBits = 54;
  const std::uint64_t t = v * 18014398510;  // 2^54 / 10^6 rounded up; v x it < 2^64
  const std::uint64_t u = (t & ((std::uint64_t{1} << kBits) - 1)) * 125;
  const std::uint64_t w = (u & ((std::uint64_t{1} << (kBits - 3)) - 1)) * 125;
  return {t >> kBits, u >> (kBits - 3), w >> (kBits - 6)};
}

// Writing digits may store up to this many bytes past the last one.
constexpr std::size_t kDigitSlack = 3;

void putTriple(char* out, std::uint64_t triple) { std::memcpy(out, &kDigitTriples.chars[4 * triple], 4); }

// Exactly nine digits of v < 10^9, leading zeros included.
void putNine(char* out, std::uint64_t v) {
  const auto t = triplesOf(v);
  putTriple(out, t[0]);
  putTriple(out + 3, t[1]);
  putTriple(out + 6, t[2]);
}

// The `count` (1 to 9) digits of v < 10^count, leading zeros included.
char* putLastOfNine(char* out, std::uint64_t v, int count) {
  const auto t = triplesOf(v);
  const int skip = 9 - count;
  auto j = static_cast<std::size_t>(skip / 3);
  std::memcpy(out, &kDigitTriples.chars[4 * t[j] + static_cast<std::size_t>(skip % 3)], 4);
  out += 3 - skip % 3;
  for (++j; j < 3; ++j, out += 3) putTriple(out, t[j]);
  return out;
}

constexpr std::uint64_t kNineDigits = 1'000'000'000;

// The `count` (1 to 18) digits of v < 10^count, leading zeros included.
char* putLast(char* out, std::uint64_t v, int count) {
  if (count <= 9) return putLastOfNine(out, v, count);
  const std::uint64_t high = v / kNineDigits;
  out = putLastOfNine(out, high, count - 9);
  putNine(out, v - high * kNineDigits);
  return out + 9;
}

// |value| rounded to `decimals` places, an exact half away from zero, judged on the
// double's exact binary value: the integer part, the fraction digits, and then `zeros`
// more zeros. A double has at most 309 integer and 1074 fraction digits.
class FixedDigits {
 public:
  FixedDigits(double magnitude, std::size_t decimals);
  FixedDigits(const FixedDigits&) = delete;
  FixedDigits& operator=(const FixedDigits&) = delete;

  bool integerIsZero() const { return limbCount_ == 0 && whole_ == 0; }
  std::size_t integerLength() const;
  std::size_t fractionLength() const { return shortDecimals_ + longFraction_.size() + zeros_; }
  // Each writes its digits at `out` and returns their end, storing at most kDigitSlack bytes past it.
  char* putInteger(char* out) const;
  char* putFraction(char* out) const;

 private:
  std::uint64_t whole_ = 0;  // the integer part, unless it has limbs
  Limbs limbs_;
  std::size_t limbCount_ = 0;
  std::uint64_t units_ = 0;  // `shortDecimals_` fraction digits...
  std::size_t shortDecimals_ = 0;
  std::string longFraction_;  // ...or these
  std::size_t zeros_ = 0;
};

FixedDigits::FixedDigits(double magnitude, std::size_t decimals) {
  const auto [m, e] = decompose(magnitude);
  zeros_ = decimals;
  if (e >= 0) {
    if (std::bit_width(m) + e <= 64) {
      whole_ = m << e;
    } else {
      limbCount_ = toLimbs(m, e, limbs_);
    }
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
    whole_ = carried;
    units_ = units;
    shortDecimals_ = decimals;
    zeros_ = 0;
    return;
  }
  // Many decimals: the exact conversion, which rounds to nearest. The value has `shift`
  // fraction digits, so only one with exactly one more than `decimals` is a tie; at
  // that length its conversion is exact and ends in 5, which is rounded up here.
  const auto fractionDigits = static_cast<std::size_t>(shift);
  const bool tie = fractionDigits == decimals + 1;
  const std::size_t precision = std::min(fractionDigits, decimals + (tie ? 1 : 0));
  std::string& text = longFraction_;
  text.resize(precision + 24);
  const auto res = std::to_chars(text.data(), text.data() + text.size(), magnitude, std::chars_format::fixed,
                                 static_cast<int>(precision));
  text.resize(static_cast<std::size_t>(res.ptr - text.data()));
  if (tie) {
    text.pop_back();
    std::size_t k = text.size();
    for (; k > 0 && (text[k - 1] == '9' || text[k - 1] == '.'); --k) {
      if (text[k - 1] == '9') text[k - 1] = '0';
    }
    if (k == 0) {
      text.insert(text.begin(), '1');
    } else {
      ++text[k - 1];
    }
  }
  const std::size_t point = text.find('.');
  std::from_chars(text.data(), text.data() + point, whole_);  // at most 2^53
  text.erase(0, point + 1);
  zeros_ = decimals - text.size();
}

std::size_t FixedDigits::integerLength() const {
  if (limbCount_ == 0) return whole_ == 0 ? 1 : static_cast<std::size_t>(digitCount(whole_));
  return static_cast<std::size_t>(digitCount(limbs_[limbCount_ - 1])) + kLimbDigits * (limbCount_ - 1);
}

char* FixedDigits::putInteger(char* out) const {
  if (limbCount_ == 0) {
    if (whole_ < kLimbBase) return putLast(out, whole_, whole_ == 0 ? 1 : digitCount(whole_));
    const std::uint64_t high = whole_ / kLimbBase;  // 1 to 18
    out = putLast(out, high, digitCount(high));
    return putLast(out, whole_ - high * kLimbBase, kLimbDigits);
  }
  out = putLast(out, limbs_[limbCount_ - 1], digitCount(limbs_[limbCount_ - 1]));
  for (std::size_t i = limbCount_ - 1; i-- > 0; out += kLimbDigits) {
    const std::uint64_t high = limbs_[i] / kNineDigits;
    putNine(out, high);
    putNine(out + 9, limbs_[i] - high * kNineDigits);
  }
  return out;
}

char* FixedDigits::putFraction(char* out) const {
  putFixedWidth(out, units_, static_cast<int>(shortDecimals_));
  out += shortDecimals_;
  out = std::copy(longFraction_.begin(), longFraction_.end(), out);
  std::memset(out, '0', zeros_);
  return out + zeros_;
}
}  // namespace

namespace {

// ParseNumber, which also gives where its reading ended (`end`) and whether it met
// any digit of a number (`any`); without `valueWanted` only those, and 0.
double ParseNumberAt(std::string_view text, std::size_t& end, bool& any, bool valueWanted = true) {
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
  end = i;
  any = !digits.empty();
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
    bool anyDigit = false;
    std::int64_t value = 0;
    for (;;) {
      skip();
      if (j >= n || !isDigit(text[j])) break;
      anyDigit = true;
      if (value < kExponentSaturation) {
        value = std::min<std::int64_t>(value * 10 + (text[j] - '0'), kExponentSaturation);
      }
      ++j;
    }
    if (anyDigit) {
      exponent = expNegative ? -value : value;
      end = j;
    }
  }
  if (!valueWanted) return 0.0;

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

}  // namespace

double ParseNumber(std::string_view text) {
  std::size_t end = 0;
  bool any = false;
  return ParseNumberAt(text, end, any);
}

std::optional<PartReading> ReadInPart(std::string_view text) {
  std::size_t end = 0;
  bool any = false;
  // Most texts are whole numbers: they are only scanned.
  ParseNumberAt(text, end, any, false);
  if (any && end == text.size()) return std::nullopt;
  if (!any && text.find_first_not_of(" \t\n") == std::string_view::npos) return std::nullopt;
  return PartReading{ParseNumber(text), any ? text.substr(end) : text, any};
}

std::string HowTextIsRead(std::string_view text) {
  const std::optional<PartReading> part = ReadInPart(text);
  if (!part) return {};
  std::string out = "read as ";
  out.append(NumberToText(part->value));
  if (part->anyNumber) {
    out.append(" (\"").append(Printable(part->ignored)).append("\" ignored)");
  } else {
    out.append(" (no number in \"").append(Printable(part->ignored)).append("\")");
  }
  return out;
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
  const bool hasPoint = point != std::string_view::npos;
  const std::size_t tail = (hasPoint ? 1 : 0) + digits.fractionLength() + suffix.size();
  const std::size_t length = (value < 0 ? 1 : 0) + (integerShown ? digits.integerLength() : 0) + tail;
  // One allocation, the digits written where they stay; the bytes written past the
  // integer digits land on the tail or on room kept for them.
  std::string out(length + (tail < kDigitSlack ? kDigitSlack - tail : 0), '\0');
  char* p = out.data();
  if (value < 0) *p++ = '-';
  if (integerShown) p = digits.putInteger(p);
  if (hasPoint) *p++ = '.';
  p = digits.putFraction(p);
  std::copy(suffix.begin(), suffix.end(), p);
  out.resize(length);
  return out;
}

std::string FormatNumber(double value) { return NumberToText(value); }

std::string FormatNumber(std::int16_t value) { return std::to_string(value); }

std::string FormatNumber(std::string_view text) { return std::string(text); }

}  // namespace tav::engine
