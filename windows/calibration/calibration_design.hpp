// The layout of the calibration window: one entry per control, in twips.
#pragma once

#include "toolkit/toolkit.hpp"

namespace tav::calibration {

inline constexpr int kReferenceRows = 4;
inline constexpr int kSlots = 6;

toolkit::FormDesign CalibrationDesign();

}  // namespace tav::calibration
