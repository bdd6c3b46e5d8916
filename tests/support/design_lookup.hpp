// A control of a window's design, found by its name as the program finds it.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "toolkit/toolkit.hpp"

namespace tav::testing {

// The control named `name`; a missing one fails the test and reads as a blank control.
inline const toolkit::ControlDesign& FindControl(const toolkit::FormDesign& design, std::string_view name) {
  for (const auto& c : design.controls) {
    if (c.name == name) return c;
  }
  ADD_FAILURE() << "no control " << name;
  static const toolkit::ControlDesign missing;
  return missing;
}

}  // namespace tav::testing
