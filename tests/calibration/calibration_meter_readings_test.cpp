// Readings from the bench meters into a reference row of the calibration window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/calibration/calibration_fixture.hpp"

namespace tav::calibration {
namespace {

using readings::RowReadings;
using testing::CalibrationWindowTest;

struct RowCase {
  const char* what;
  const char* focused;
  std::vector<int> read;
  int expected;
};

class CalibrationMeterRowTest : public CalibrationWindowTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(CalibrationMeterRowTest, TakesTheFocusedReferenceElseTheFirstWithoutReadings) {
  const RowCase& c = GetParam();
  for (int i : c.read) typeRow(i, "50", "0.9", "0.4", "0.7");
  if (*c.focused != '\0') window.form().find(c.focused)->setFocus();
  EXPECT_EQ(window.MeterRow(), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Rows, CalibrationMeterRowTest,
                         ::testing::Values(RowCase{"focus in R2's Vrm", "Vrm2txt", {1, 2, 3}, 2},
                                           RowCase{"focus in R4's resistor box", "R4txt", {}, 4},
                                           RowCase{"focus in R3's angle", "Ang3txt", {}, 3},
                                           RowCase{"no focus", "", {1}, 2},
                                           RowCase{"focus on a constant", "K1txt", {1, 2}, 3},
                                           RowCase{"every reference read", "", {1, 2, 3, 4}, 0}));

TEST_F(CalibrationWindowTest, ReadingsFillTheReferenceAndEvaluateNothing) {
  typeRow(2, "100", "0", "0", "0");
  box("Vrm2txt").setFocus();
  const std::string z = text("Z2txt"), cos = text("Cos2txt"), ang = text("Ang2txt"), error = text("Errortxt");

  window.TakeReadings(2, RowReadings{{"1.2345", "0.5", "-0.25"}});

  EXPECT_EQ(text("Vrv2txt"), "1.2345");
  EXPECT_EQ(text("Vrm2txt"), "0.5");
  EXPECT_EQ(text("Vz2txt"), "-0.25");
  EXPECT_EQ(text("R2txt"), "100");
  EXPECT_EQ(text("Z2txt"), z);
  EXPECT_EQ(text("Cos2txt"), cos);
  EXPECT_EQ(text("Ang2txt"), ang);
  EXPECT_EQ(text("Errortxt"), error);
  EXPECT_EQ(window.form().focused(), window.form().find("R3txt"));
  for (const char* other : {"Vrv1txt", "Vrv3txt", "Vrv4txt"}) EXPECT_EQ(text(other), "0") << other;
}

TEST_F(CalibrationWindowTest, CtrlRIsACommandOfTheWindow) {
  int asked = 0;
  window.onReadIntoRow = [&] { ++asked; };
  window.form().menu("keyReadIntoRow").click();
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(window.form().design().keys.size(), 1u);
  EXPECT_EQ(window.form().design().keys[0].keys, "Ctrl+R");
  EXPECT_TRUE(window.form().menus().empty());
}

}  // namespace
}  // namespace tav::calibration
