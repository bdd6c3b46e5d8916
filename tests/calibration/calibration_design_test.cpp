#include "windows/calibration/calibration_design.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "store/module1.hpp"
#include "tests/support/design_lookup.hpp"
#include "windows/calibration/calibration_window.hpp"

namespace tav::calibration {
namespace {

using tav::testing::FindControl;
using toolkit::Align;
using toolkit::Border;
using toolkit::Color;
using toolkit::ControlDesign;
using toolkit::ControlKind;

TEST(CalibrationDesign, WindowFrame) {
  const auto form = CalibrationDesign();
  EXPECT_EQ(form.name, "CalibrateForm");
  EXPECT_EQ(form.caption, "Calibrate");
  EXPECT_EQ(form.clientWidth, 8175);
  EXPECT_EQ(form.clientHeight, 7290);
  EXPECT_TRUE(form.centred);
  EXPECT_EQ(form.font.family, "MS Sans Serif");
  EXPECT_EQ(form.font.points, 12);
}

TEST(CalibrationDesign, EveryControlIsNamedOnceDescribedAndInsideTheWindow) {
  const auto form = CalibrationDesign();
  // 8 headings, 4 rows of 7 boxes and 37 further controls, then Refine.
  ASSERT_EQ(form.controls.size(), 8u + 28u + 37u + 1u);
  EXPECT_EQ(form.controls.back().name, "btnRefine");
  std::set<std::string> names;
  for (const auto& c : form.controls) {
    EXPECT_TRUE(names.insert(c.name).second) << c.name;
    EXPECT_FALSE(c.description.empty()) << c.name;
    EXPECT_GE(c.left, 0) << c.name;
    EXPECT_LE(c.left + c.width, form.clientWidth) << c.name;
    EXPECT_LE(c.top + c.height, form.clientHeight) << c.name;
  }

  store::Module1 module;
  CalibrationWindow window(module);
  window.show();
  const auto& z3 = window.form().get<toolkit::TextBox>("Z3txt");
  EXPECT_EQ(z3.accessibleDescription(), z3.design().description + " [Z3txt]");
}

// One control as the design must hold it. A Line has height 0 and no text.
struct Expected {
  const char* name;
  ControlKind kind;
  int left, top, width, height;
  const char* text;
};

TEST(CalibrationDesign, GeometryAndTexts) {
  // A sample from each part of the window, not the full list. The four measuring rows lie 480
  // apart, so row i has its top at 1440 + 480 x (i - 1), which gives 2880 for row 4. Heights do
  // not follow such a rule: Vrv2txt is 360 high, Vrm3txt 345.
  const Expected table[] = {
      {"Label6", ControlKind::Label, 240, 1080, 855, 375, "R"},
      {"Label9", ControlKind::Label, 5400, 1080, 1095, 375, "Cos(z)"},
      {"Z", ControlKind::Label, 4320, 1080, 975, 375, "Z"},
      {"R1txt", ControlKind::TextBox, 240, 1440, 855, 345, "R1"},
      {"Vrv2txt", ControlKind::TextBox, 1080, 1920, 1095, 360, "0"},
      {"Vrm3txt", ControlKind::TextBox, 2160, 2400, 975, 345, "0"},
      {"Vz4txt", ControlKind::TextBox, 3120, 2880, 975, 345, "0"},
      {"Z4txt", ControlKind::TextBox, 4320, 2880, 975, 345, "1.00"},
      {"Cos1txt", ControlKind::TextBox, 5400, 1440, 1095, 345, "1"},
      {"Ang2txt", ControlKind::TextBox, 6600, 1920, 975, 345, "0"},
      {"R4txt", ControlKind::TextBox, 240, 2880, 855, 345, "R4"},
      {"Vsgtxt", ControlKind::TextBox, 1080, 3360, 975, 360, "3.0"},
      {"Label8", ControlKind::Label, 2160, 3360, 855, 345, " MHz"},
      {"MHztxt", ControlKind::TextBox, 3000, 3360, 975, 345, "2.0"},
      {"Line1", ControlKind::Line, 240, 4080, 7680, 0, ""},
      {"Reqtxt", ControlKind::TextBox, 2640, 4200, 855, 255, "22000"},
      {"K2txt", ControlKind::TextBox, 5520, 4200, 855, 255, "1.00"},
      {"Line3", ControlKind::Line, 240, 4560, 7680, 0, ""},
      {"Errortxt", ControlKind::TextBox, 3240, 4680, 1215, 345, "Value"},
      {"ProgressBar1", ControlKind::ProgressBar, 240, 5160, 1215, 345, ""},
      {"Text6", ControlKind::TextBox, 3240, 5160, 1215, 345, "Not Saved"},
      {"Line2", ControlKind::Line, 240, 5640, 7680, 0, ""},
      {"Label10", ControlKind::Label, 240, 5880, 3855, 255, "Save/Recall Data And Calibrations"},
      {"btnSave6", ControlKind::CommandButton, 5040, 6240, 855, 375, "Save6"},
      {"btnRecall3", ControlKind::CommandButton, 2160, 6720, 855, 375, "Recall3"},
      {"btnClose", ControlKind::CommandButton, 6960, 6720, 855, 375, "Close"},
      {"btnCalculate", ControlKind::CommandButton, 6600, 4680, 1215, 375, "Calculate"},
  };
  const auto form = CalibrationDesign();
  for (const auto& e : table) {
    SCOPED_TRACE(e.name);
    const auto& c = FindControl(form, e.name);
    EXPECT_EQ(c.kind, e.kind);
    EXPECT_EQ(c.left, e.left);
    EXPECT_EQ(c.top, e.top);
    EXPECT_EQ(c.width, e.width);
    EXPECT_EQ(c.height, e.height);
    EXPECT_EQ(c.text, e.text);
  }
}

TEST(CalibrationDesign, Styles) {
  const auto form = CalibrationDesign();
  const auto& entry = FindControl(form, "Vrm2txt");
  EXPECT_EQ(entry.back, Color::fromRgb(0xFFFFC0));
  EXPECT_EQ(entry.border, Border::Standard);
  EXPECT_EQ(entry.align, Align::Right);
  // An entry box too, but centred, unlike the right-aligned reading boxes.
  EXPECT_EQ(FindControl(form, "MHztxt").align, Align::Center);

  const auto& result = FindControl(form, "Cos3txt");
  EXPECT_EQ(result.border, Border::None);
  EXPECT_EQ(result.align, Align::Center);

  const auto& header = FindControl(form, "Label7");
  EXPECT_EQ(header.border, Border::Single);
  EXPECT_EQ(header.back, Color::fromRgb(0xE0E0E0));
  EXPECT_EQ(header.fore, Color::system(toolkit::SystemColor::WindowText));

  const auto& instruction = FindControl(form, "Label13");
  EXPECT_EQ(instruction.back, Color::fromRgb(0xC0C0C0));
  EXPECT_EQ(instruction.border, Border::None);

  // 9.75 has an exact binary value, so comparing it with EXPECT_EQ is sound.
  for (const char* small : {"Label13", "Label15", "Reqtxt", "K3txt", "Label10", "btnSave1", "btnRecall6"}) {
    EXPECT_EQ(FindControl(form, small).font.points, 9.75) << small;
    EXPECT_EQ(FindControl(form, small).font.family, "MS Sans Serif") << small;
  }
  for (const char* normal : {"btnCalibrate", "btnClose", "Label5", "R1txt", "Errortxt"}) {
    EXPECT_EQ(FindControl(form, normal).font.points, 12) << normal;
  }
}

// The boxes that only show computed values take no Tab; every other box and button does.
TEST(CalibrationDesign, TabPassesTheResultBoxesBy) {
  std::set<std::string> passed;
  // Every kind of control is looked at, so a label, line or progress bar whose tabStop is false
  // would also land in the set and fail the comparison.
  for (const auto& c : CalibrationDesign().controls) {
    if (!c.tabStop) passed.insert(c.name);
  }
  // Two single boxes and 3 columns x 4 rows, 14 names in all.
  std::set<std::string> results = {"Errortxt", "Text6"};
  for (const char* column : {"Z", "Cos", "Ang"}) {
    for (int i = 1; i <= 4; ++i) results.insert(column + std::to_string(i) + "txt");
  }
  // Comparing whole sets catches both a result box that takes the Tab and another control that has
  // lost it.
  EXPECT_EQ(passed, results);
}

}  // namespace
}  // namespace tav::calibration
