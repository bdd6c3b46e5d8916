// A row's equivalent circuit: series R with series L and Q, series R with series C and D,
// or parallel R with parallel C and D. Its captions, and the order in which a row's mode
// button steps through the modes, are this one table.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tav::engine {

enum class RowMode { Ls, Cs, Cp };

struct RowModeCaptions {
  RowMode mode;
  std::string_view caption;     // the mode button's caption, also shown over the L/C cell
  std::string_view resistance;  // over the Rs/Rp cell
  std::string_view factor;      // over the D/Q cell
};

// In the order of the mode button's cycle; after the last comes the first.
inline constexpr std::array<RowModeCaptions, 3> kRowModes{{
    {RowMode::Ls, "Ls", "Rs", "Q"},
    {RowMode::Cs, "Cs", "Rs", "D"},
    {RowMode::Cp, "Cp", "Rp", "D"},
}};

static_assert(kRowModes[0].mode == RowMode::Ls && kRowModes[1].mode == RowMode::Cs && kRowModes[2].mode == RowMode::Cp,
              "the table is indexed by the mode");

constexpr const RowModeCaptions& CaptionsOf(RowMode mode) { return kRowModes[static_cast<std::size_t>(mode)]; }
constexpr std::string_view Caption(RowMode mode) { return CaptionsOf(mode).caption; }

// The mode whose caption is `caption` exactly; none for any other text.
constexpr std::optional<RowMode> RowModeOf(std::string_view caption) {
  for (const RowModeCaptions& m : kRowModes) {
    if (m.caption == caption) return m.mode;
  }
  return std::nullopt;
}

constexpr RowMode NextRowMode(RowMode mode) {
  return kRowModes[(static_cast<std::size_t>(mode) + 1) % kRowModes.size()].mode;
}

}  // namespace tav::engine
