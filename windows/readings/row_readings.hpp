// The three readings of a row as they go into a window's boxes, whichever window it is.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tav::readings {

enum class Reading { Vrv, Vrm, Vz };
inline constexpr std::array<Reading, 3> kReadings{Reading::Vrv, Reading::Vrm, Reading::Vz};
inline constexpr std::string_view NameOf(Reading r) {
  switch (r) {
    case Reading::Vrv:
      return "Vrv";
    case Reading::Vrm:
      return "Vrm";
    case Reading::Vz:
      return "Vz";
  }
  return {};
}

// A text for each of Vrv, Vrm and Vz; a reading without one (typed by hand) keeps its box.
struct RowReadings {
  std::array<std::optional<std::string>, 3> texts;
  std::optional<std::string>& operator[](Reading r) { return texts[static_cast<std::size_t>(r)]; }
  const std::optional<std::string>& operator[](Reading r) const { return texts[static_cast<std::size_t>(r)]; }
};

}  // namespace tav::readings
