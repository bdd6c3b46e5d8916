// The result cells of a measurement row, in the order of the window's columns, by the
// names that tavrelle-cli and the table text give them.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "windows/analyzer/analyzer_design.hpp"

namespace tav::results {

struct RowCell {
  std::string_view key;
  std::string analyzer::RowNames::*label;  // the cell's label among the row's controls
};

inline constexpr std::array<RowCell, 12> kRowCells{{
    {"Z", &analyzer::RowNames::z},
    {"AngZ", &analyzer::RowNames::angZ},
    {"R", &analyzer::RowNames::r},
    {"X", &analyzer::RowNames::x},
    {"Rsp", &analyzer::RowNames::rsp},
    {"Rs", &analyzer::RowNames::rs},
    {"Lsp", &analyzer::RowNames::lsp},
    {"LC", &analyzer::RowNames::lc},
    {"QD", &analyzer::RowNames::qd},
    {"DQ", &analyzer::RowNames::dq},
    {"SWL", &analyzer::RowNames::swl},
    {"RO", &analyzer::RowNames::ro},
}};

}  // namespace tav::results
