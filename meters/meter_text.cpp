#include "meters/meter_text.hpp"

#include "engine/printable.hpp"

namespace tav::meters {

namespace {

bool NameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'; }

bool ValidName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!NameChar(c)) return false;
  }
  return true;
}

// Length of the valid UTF-8 sequence at s[i], or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = b < 0x80                   ? 1
                    : (b >= 0xC2 && b <= 0xDF) ? 2
                    : (b >= 0xE0 && b <= 0xEF) ? 3
                    : (b >= 0xF0 && b <= 0xF4) ? 4
                                               : 0;
  if (len == 0 || i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  return len;
}

}  // namespace

const std::string* MeterText::option(std::string_view key) const {
  for (const auto& [k, v] : options) {
    if (k == key) return &v;
  }
  return nullptr;
}

ParsedMeterText ParseMeterText(std::string_view text) {
  ParsedMeterText parsed;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t len = Utf8Length(text, i);
    if (c < 0x20 || c == 0x7F || len == 0) {
      parsed.error = "a control character or invalid UTF-8 in the meter text";
      return parsed;
    }
    i += len;
  }
  MeterText meter;
  std::size_t colon = text.find(':');
  const std::string_view driver = text.substr(0, colon);
  if (driver.empty()) {
    parsed.error = "no driver before the options (DRIVER[:key=value]...)";
    return parsed;
  }
  if (!ValidName(driver)) {
    parsed.error = "a driver name is lowercase letters, digits, '-' and '_'";
    return parsed;
  }
  meter.driver = driver;
  while (colon != std::string_view::npos) {
    const std::size_t start = colon + 1;
    colon = text.find(':', start);
    const std::string_view option = text.substr(start, colon == std::string_view::npos ? colon : colon - start);
    const std::size_t eq = option.find('=');
    if (eq == std::string_view::npos) {
      parsed.error = "an option without '=' (DRIVER[:key=value]...)";
      return parsed;
    }
    const std::string_view key = option.substr(0, eq), value = option.substr(eq + 1);
    if (!ValidName(key)) {
      parsed.error = "an option name is lowercase letters, digits, '-' and '_'";
      return parsed;
    }
    if (value.empty()) {
      parsed.error = "the option " + std::string(key) + " has no value";
      return parsed;
    }
    if (meter.option(key) != nullptr) {
      parsed.error = "the option " + std::string(key) + " is given twice";
      return parsed;
    }
    meter.options.emplace_back(key, value);
  }
  parsed.meter = std::move(meter);
  return parsed;
}

std::string ShownMeterText(std::string_view text) { return engine::Printable(text, 60); }

}  // namespace tav::meters
