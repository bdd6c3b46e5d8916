// A meter as the user writes it, the way sigrok-cli takes a driver and its options:
// DRIVER[:key=value]..., for example "uni-t-ut61e-ser:conn=/dev/ttyUSB0" or
// "scpi-dmm:conn=tcp-raw/192.168.1.20/5025".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tav::meters {

struct MeterText {
  std::string driver;
  std::vector<std::pair<std::string, std::string>> options;  // in the order written
  const std::string* option(std::string_view key) const;
};

struct ParsedMeterText {
  std::optional<MeterText> meter;  // set when the text is well formed
  std::string error;               // otherwise why not, e.g. "an option without '='"
};

// Checks the form only (names of lowercase letters, digits, '-' and '_'; each option
// "key=value" with a non-empty key and value; no control characters); whether the driver
// exists is for the backend to say.
ParsedMeterText ParseMeterText(std::string_view text);

// The meter text as messages show it: escaped as every message escapes what the user
// typed, and past 60 characters cut.
std::string ShownMeterText(std::string_view text);

}  // namespace tav::meters
