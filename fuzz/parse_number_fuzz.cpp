// Any text into ParseNumber, against a reader written straight from its grammar: blanks
// (space, tab, line feed) count for nothing wherever they stand; then one optional sign,
// digits with at most one ".", and an exponent (E, e, D or d, an optional sign, at least
// one digit) that is ignored without its digits; the rest is ignored. The nearest double
// of the part read, by the C library, must match bit for bit (the sign of a zero too);
// no digit at all reads as +0.
//
// Texts of a million digits are the unit tests' (the fuzzer's instrumentation makes
// each of them cost a good part of a second).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/number_text.hpp"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

double Reference(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') s.push_back(c);
  }
  std::size_t i = 0;
  std::string read;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) read.push_back(s[i++]);
  bool digit = false;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (isDigit(s[i])) {
      digit = true;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    read.push_back(s[i]);
  }
  if (!digit) return 0.0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent.push_back(s[j++]);
    const std::size_t digitsFrom = j;
    while (j < s.size() && isDigit(s[j])) exponent.push_back(s[j++]);
    if (j > digitsFrom) read += exponent;
  }
  return std::strtod(read.c_str(), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double got = tav::engine::ParseNumber(text);
  const double expected = Reference(text);
  if (std::memcmp(&got, &expected, sizeof got) != 0) std::abort();
  return 0;
}
