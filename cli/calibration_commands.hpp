// tavrelle-cli commands that drive the calibration window: type four references,
// click Calculate or Calibrate, print what the window shows.
#pragma once

#include <iosfwd>

#include "cli/command.hpp"

namespace tav::cli {

// calculate [--rm T] [--req T] [--k1 T] [--k2 T] [--k3 T] REF1 REF2 REF3 REF4
int RunCalculate(const Args& args, std::ostream& out, std::ostream& err);
// calibrate [--rm T] REF1 REF2 REF3 REF4
int RunCalibrate(const Args& args, std::ostream& out, std::ostream& err);
// What RunCalibrate checks of its arguments, and throws, without the search.
void CheckCalibrateArgs(const Args& args);

}  // namespace tav::cli
