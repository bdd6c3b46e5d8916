#include "engine/printable.hpp"

#include <cstdint>
#include <limits>

namespace tav::engine {
namespace {

// The length of the valid UTF-8 sequence at the start of `s` and its code point, or 0.
std::size_t Utf8Sequence(std::string_view s, std::uint32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t len = 0;
  std::uint32_t min = 0;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1Fu;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0Fu;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07u;
    min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

void AppendEscaped(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    out += "\\x";
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
}

}  // namespace

std::string Printable(std::string_view text, std::size_t maxChars) {
  std::string out;
  std::size_t chars = 0;
  while (!text.empty()) {
    if (chars == maxChars) {
      out += "\u2026";
      break;
    }
    std::uint32_t cp = 0;
    const std::size_t len = Utf8Sequence(text, cp);
    if (len == 0) {
      AppendEscaped(out, text.substr(0, 1));
      text.remove_prefix(1);
    } else {
      const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
      if (control) {
        AppendEscaped(out, text.substr(0, len));
      } else if (cp == '\\') {
        out += "\\\\";
      } else {
        out.append(text.substr(0, len));
      }
      text.remove_prefix(len);
    }
    ++chars;
  }
  return out;
}

std::string PrintablePath(std::string_view text) { return Printable(text, std::numeric_limits<std::size_t>::max()); }

}  // namespace tav::engine
