// Conversions between numbers and the texts shown in boxes and labels. Independent of
// the process locale: "." is the decimal point, no thousands separators, "E" exponents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tav::engine {

// Reads the longest leading decimal number of `text` (blanks anywhere are skipped;
// exponent letters E, e, D, d). Text without a number gives 0.
double ParseNumber(std::string_view text);

// A text that ParseNumber reads only in part: the value it gives, and what it ignores
// (everything after the number, or the whole text when it holds no number).
struct PartReading {
  double value = 0;
  std::string_view ignored;
  bool anyNumber = false;  // false: the text holds no number and is read as 0
};
// Nothing for a text that is wholly a number, empty, or nothing but blanks.
std::optional<PartReading> ReadInPart(std::string_view text);
// How a box's text is read, where it is read only in part: `read as 1 (",2913" ignored)`
// or `read as 0 (no number in "abc")`, the ignored text made printable; empty otherwise.
std::string HowTextIsRead(std::string_view text);

// Shortest plain form at 15 significant digits: "51.4", "95000", "2.2E-08", "1E+15".
std::string NumberToText(double value);
std::string NumberToText(std::int32_t value);

// The value under a digit pattern such as "##0.#0" or "#0.##0uH": rounded to the
// pattern's decimals, however many (an exact half of the double's exact value away from
// zero), integer part in full, the unit suffix copied after the digits. A pattern
// without "." is all integer part.
std::string FormatNumber(double value, std::string_view pattern);
// Without a pattern: a double as NumberToText, a 16-bit integer as its digits, a text as is.
std::string FormatNumber(double value);
std::string FormatNumber(std::int16_t value);
std::string FormatNumber(std::string_view text);

// Texts shown for values that have no number: never parsed back as anything but 0.
inline constexpr std::string_view kNotANumberText = "NaN";
inline constexpr std::string_view kInfinityText = "Inf";
inline constexpr std::string_view kNegativeInfinityText = "-Inf";

}  // namespace tav::engine
