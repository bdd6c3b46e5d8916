// The calibration window opened beside an analyzer whose Rm is 51.4, driven as a user.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "store/module1.hpp"
#include "windows/calibration/calibration_window.hpp"

namespace tav::calibration::testing {

class CalibrationWindowTest : public ::testing::Test {
 protected:
  store::Module1 module;
  CalibrationWindow window{module};

  void SetUp() override {
    module.Rline = 51.4;
    module.Req = 95000;
    window.show();
  }

  toolkit::TextBox& box(std::string_view name) { return window.form().get<toolkit::TextBox>(name); }
  const std::string& text(std::string_view name) { return box(name).text(); }
  void type(std::string_view name, std::string text) { box(name).userEdit(std::move(text)); }
  void click(std::string_view name) { window.form().get<toolkit::CommandButton>(name).click(); }
  const CalibrationState& state() const { return window.state(); }

  static std::string row(const char* prefix, int i) { return prefix + std::to_string(i) + "txt"; }

  void typeRow(int i, std::string r, std::string vrv, std::string vrm, std::string vz) {
    type(row("R", i), std::move(r));
    type(row("Vrv", i), std::move(vrv));
    type(row("Vrm", i), std::move(vrm));
    type(row("Vz", i), std::move(vz));
  }

  // K1 = K2 = K3 = 0 makes the detector correction vanish: the readings enter as typed.
  void typeNoCorrection() {
    type("K1txt", "0");
    type("K2txt", "0");
    type("K3txt", "0");
  }
};

}  // namespace tav::calibration::testing
