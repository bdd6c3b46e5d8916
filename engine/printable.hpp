// Text from the input or the command line, made safe to print in a one-line message:
// control characters and bytes that are not UTF-8 come out escaped ("\x1b"), so that a
// message can neither break its line nor send a terminal an escape sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tav::engine {

inline constexpr std::size_t kPrintableChars = 40;

// `text` with C0 and C1 controls, DEL and every byte outside a valid UTF-8 sequence as
// "\xNN" and the backslash as "\\"; longer than `maxChars` characters, its first
// `maxChars` and "…".
std::string Printable(std::string_view text, std::size_t maxChars = kPrintableChars);

// As Printable, but never cut: for file names, which the user needs whole.
std::string PrintablePath(std::string_view text);

}  // namespace tav::engine
