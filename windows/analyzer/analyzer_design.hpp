// The layout of the analyzer window `Base`: a table of controls to be read against the
// window's design line by line. Its behaviour is in AnalyzerWindow.
//
// Elements of the indexed label group Label22 are named "Label22_<index>": "Label22_2"
// is the header cell "Z", "Label22_0" the name of row 2.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/toolkit.hpp"

namespace tav::analyzer {

inline constexpr int kFirstRow = 1;
inline constexpr int kLastRow = 8;

inline constexpr int kRowTop = 720;  // row 1; each further row 360 lower
inline constexpr int kRowPitch = 360;
inline constexpr int kRowHeight = 345;

inline constexpr std::uint32_t kGreyRgb = 0xE0E0E0;
inline constexpr std::uint32_t kYellowRgb = 0xFFFFC0;
inline constexpr std::uint32_t kWhiteRgb = 0xFFFFFF;
inline constexpr std::uint32_t kFoldedRgb = 0xFFC0C0;  // the angle cell of a row whose cosine folded

// The names of one measurement row's controls (row 1: "Freq1", "Vrv1txt", "R1lab", ...).
struct RowNames {
  std::string label, freq, vrv, vrm, vz, mode;
  std::string z, angZ, r, x, rsp, rs, lsp, lc, qd, dq, swl, ro;
};
RowNames RowControlNames(int row);

toolkit::FormDesign AnalyzerDesign();

}  // namespace tav::analyzer
