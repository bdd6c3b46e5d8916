// A value and a pattern into FormatNumber, against the pattern's rules applied to the
// double's exact decimal expansion (worked out here in a plain big-decimal), rounded
// half away from zero: the "-" of a negative value, the integer part in full (left out
// when it is 0, the pattern has decimals and no "0" before its "."), the "." when the
// pattern has one, exactly as many decimals as placeholders follow the "." and the rest
// of the pattern after them. A pattern without "." is all integer part.
//
// Input: a byte choosing how the next eight make the value, the eight, then the pattern.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/number_text.hpp"

namespace {

// Little-endian base 10^9.
using Big = std::vector<std::uint32_t>;
constexpr std::uint64_t kBase = 1000000000;

void Multiply(Big& n, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (auto& limb : n) {
    const std::uint64_t x = std::uint64_t{limb} * factor + carry;
    limb = static_cast<std::uint32_t>(x % kBase);
    carry = x / kBase;
  }
  for (; carry != 0; carry /= kBase) n.push_back(static_cast<std::uint32_t>(carry % kBase));
}

std::string Digits(const Big& n) {
  std::size_t top = n.size() - 1;
  while (top > 0 && n[top] == 0) --top;
  std::string s = std::to_string(n[top]);
  for (std::size_t k = top; k-- > 0;) {
    const std::string limb = std::to_string(n[k]);
    s.append(9 - limb.size(), '0');
    s += limb;
  }
  return s;
}

// |v| in full: integer digits (at least one) and every fraction digit.
void Expand(double v, std::string& integer, std::string& fraction) {
  int exp2 = 0;
  const double mantissa = std::frexp(std::fabs(v), &exp2);
  auto m = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
  int e = exp2 - 53;  // |v| = m x 2^e
  Big n{static_cast<std::uint32_t>(m % kBase), static_cast<std::uint32_t>(m / kBase)};
  if (e >= 0) {
    for (; e >= 29; e -= 29) Multiply(n, 1u << 29);
    Multiply(n, 1u << e);
    integer = Digits(n);
    fraction.clear();
    return;
  }
  // m x 2^e = m x 5^s / 10^s
  const int s = -e;
  int k = s;
  for (; k >= 13; k -= 13) Multiply(n, 1220703125);  // 5^13
  for (; k > 0; --k) Multiply(n, 5);
  std::string all = Digits(n);
  if (all.size() <= static_cast<std::size_t>(s)) all.insert(0, static_cast<std::size_t>(s) + 1 - all.size(), '0');
  integer = all.substr(0, all.size() - static_cast<std::size_t>(s));
  fraction = all.substr(all.size() - static_cast<std::size_t>(s));
  integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size() - 1));
}

std::string Reference(double v, std::string_view pattern) {
  const std::size_t point = pattern.find('.');
  const std::string_view integerPart = pattern.substr(0, point);
  std::size_t decimals = 0;
  std::size_t end = point == std::string_view::npos ? pattern.size() : point + 1;
  for (; end < pattern.size() && (pattern[end] == '#' || pattern[end] == '0'); ++end) ++decimals;
  const std::string_view suffix = pattern.substr(end);
  if (std::isnan(v)) return std::string(tav::engine::kNotANumberText) + std::string(suffix);
  if (std::isinf(v)) {
    return std::string(v < 0 ? tav::engine::kNegativeInfinityText : tav::engine::kInfinityText) + std::string(suffix);
  }

  std::string integer, fraction;
  Expand(v, integer, fraction);
  fraction.resize(std::max(fraction.size(), decimals + 1), '0');
  std::string digits = integer + fraction.substr(0, decimals);
  if (fraction[decimals] >= '5') {  // the first digit dropped: at least half a unit
    std::size_t k = digits.size();
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k == 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[k - 1];
    }
  }
  integer = digits.substr(0, digits.size() - decimals);
  std::string out = v < 0 ? "-" : "";
  const bool zeroShown = integerPart.find('0') != std::string_view::npos;
  if (integer != "0" || zeroShown || decimals == 0) out += integer;
  if (point != std::string_view::npos) out += '.';
  out += digits.substr(integer.size());
  out += suffix;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  std::uint64_t bits = 0;
  std::memcpy(&bits, data + 1, sizeof bits);
  const std::string_view pattern(reinterpret_cast<const char*>(data) + 9, size - 9);
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  const std::size_t point = pattern.find('.');
  const std::size_t decimals = point == std::string_view::npos
                                   ? 0
                                   : std::min(pattern.find_first_not_of("#0", point + 1), pattern.size()) - point - 1;
  const double sign = (bits >> 63) != 0 ? -1 : 1;
  switch (data[0] % 4) {
    case 1:  // an exact half at the pattern's decimals, where a double can hold one
      v = sign * std::ldexp(static_cast<double>((bits & ((std::uint64_t{1} << 52) - 1)) | 1),
                            -static_cast<int>(std::min<std::size_t>(decimals, 1073) + 1));
      break;
    case 2:  // a decimal fraction like those typed: up to 17 digits at any scale
      v = sign * static_cast<double>(bits % 100000000000000000) * std::pow(10.0, static_cast<int>(data[0] / 4) - 40);
      break;
    case 3:  // an integer of any size
      v = sign * std::ldexp(static_cast<double>(bits >> 11), static_cast<int>(data[0] / 4) * 17);
      break;
    default:
      break;
  }
  if (tav::engine::FormatNumber(v, pattern) != Reference(v, pattern)) std::abort();
  return 0;
}
