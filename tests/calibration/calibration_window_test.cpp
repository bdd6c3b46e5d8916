#include "windows/calibration/calibration_window.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "calibration_fixture.hpp"
#include "engine/number_text.hpp"
#include "reference_calibration.hpp"

namespace tav::calibration::testing {
namespace {

using engine::NumberToText;

// ---- load step and change events -------------------------------------------------

TEST_F(CalibrationWindowTest, LoadStepSetsFieldsButLeavesTheDesignTexts) {
  // The field and its box disagree on purpose here: the load step sets RefReq to 32500 without
  // writing Reqtxt, which keeps its design text until someone types or recalls a value.
  EXPECT_EQ(state().RefReq, 32500);
  EXPECT_EQ(text("Reqtxt"), "22000");
  EXPECT_EQ(state().K1, 1);
  EXPECT_EQ(state().K2, 1);
  EXPECT_EQ(state().K3, 1);
  for (const char* k : {"K1txt", "K2txt", "K3txt"}) EXPECT_EQ(text(k), "1.00") << k;
  EXPECT_EQ(state().Pi, 4 * std::atan(1.0));
  EXPECT_EQ(state().Isat, 2.2e-8);
  EXPECT_EQ(state().CosWeight, 100000);
  // The design texts "R1".."R4" are not parsed at opening.
  EXPECT_EQ(text("R2txt"), "R2");
  // Zero means no change event has run for these boxes yet. Parsing "R1" would give 0 as well, so
  // the unchanged text above is checked too.
  EXPECT_EQ(state().RefR1, 0);
  EXPECT_EQ(state().RefR2, 0);
  EXPECT_EQ(state().RefR3, 0);
  EXPECT_EQ(state().RefR4, 0);
  EXPECT_EQ(state().SlotNumber, 0);
  EXPECT_EQ(text("Text6"), "Not Saved");
  EXPECT_EQ(text("Errortxt"), "Value");
}

TEST_F(CalibrationWindowTest, CalculateRightAfterOpeningUsesReq32500NotTheShown22000) {
  // Vrm and Vz must differ here. Equal readings with equal constants are corrected alike, so Z
  // would be 51.4 for any Req and the test could not tell 32500 from 22000.
  typeRow(1, "50", "0.3", "0.5", "0.3");
  click("btnCalculate");

  const std::array<ReferenceRow, 4> rows{
      {{"50", "0.3", "0.5", "0.3"}, {"R2", "0", "0", "0"}, {"R3", "0", "0", "0"}, {"R4", "0", "0", "0"}}};
  // The reference starts with the values of the load step, so only the second one needs its req
  // set.
  ReferenceCalibration opened(51.4, rows);
  opened.calculate();
  ReferenceCalibration shown(51.4, rows);
  shown.req = 22000;
  shown.calculate();
  // Guards the test itself: if both values of Req gave the same Z, the comparisons below would
  // prove nothing.
  ASSERT_NE(opened.results[0].z, shown.results[0].z);

  EXPECT_EQ(state().RefZ1, opened.results[0].z);
  EXPECT_EQ(state().RefCos1, opened.results[0].cos);
  EXPECT_EQ(state().TotalError, opened.total);
  EXPECT_EQ(text("Z1txt"), opened.results[0].zText);
  EXPECT_EQ(text("Errortxt"), opened.errorText);
}

// Each box is paired with the state field its change event fills, by pointer to member, so one
// loop covers them all.
TEST_F(CalibrationWindowTest, ChangeEventsStoreTheParsedText) {
  struct Case {
    const char* box;
    const char* typed;
    double CalibrationState::*field;
    double expected;
  };
  // The parser skips blanks, so " 1 2.5 " is 12.5, takes D as well as E for an exponent, stops at
  // the first character that cannot belong to the number and gives 0 when there is none.
  const Case cases[] = {
      {"K2txt", "", &CalibrationState::K2, 0},
      {"R3txt", "12abc", &CalibrationState::RefR3, 12},
      {"Reqtxt", "1e3", &CalibrationState::RefReq, 1000},
      {"K1txt", " 1 2.5 ", &CalibrationState::K1, 12.5},
      {"K3txt", "-3.5V", &CalibrationState::K3, -3.5},
      {"R1txt", "2.50", &CalibrationState::RefR1, 2.5},
      {"R2txt", "- - -", &CalibrationState::RefR2, 0},
      {"R4txt", "1D3", &CalibrationState::RefR4, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    // A known value goes in first, so that an expected 0 must come from the new text and not from
    // a field that was never written.
    type(c.box, "77");
    EXPECT_EQ(state().*c.field, 77);
    type(c.box, c.typed);
    EXPECT_EQ(state().*c.field, c.expected);
    // A write by code runs the same event.
    box(c.box).setText("5");
    EXPECT_EQ(state().*c.field, 5);
    box(c.box).setText(c.typed);
    EXPECT_EQ(state().*c.field, c.expected);
  }
  // Nothing was evaluated.
  EXPECT_EQ(text("Z1txt"), "1.00");
  EXPECT_EQ(text("Errortxt"), "Value");
  EXPECT_EQ(state().TotalError, 0);
}

// The boxes that are read say how a text read only in part was read; those that only
// show results are never marked.
TEST_F(CalibrationWindowTest, ATextReadOnlyInPartIsMarkedAndSaysHow) {
  const struct {
    const char* box;
    const char* text;
    const char* note;
  } cases[] = {
      {"R1txt", "50,5", "read as 50 (\",5\" ignored)"},
      {"Vrv2txt", "x", "read as 0 (no number in \"x\")"},
      {"Vsgtxt", "2 V", "read as 2 (\"V\" ignored)"},
      {"K2txt", "1.08", ""},
      {"Reqtxt", "", ""},
      {"Z1txt", "abc", ""},
      {"Errortxt", "1,5", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    type(c.box, c.text);
    EXPECT_EQ(box(c.box).note(), c.note);
    EXPECT_EQ(box(c.box).warned(), *c.note != '\0');
  }
  EXPECT_EQ(state().RefR1, 50);
  // A slot recalled into the window writes numbers: the marks go.
  click("btnRecall1");
  EXPECT_FALSE(box("R1txt").warned());
  EXPECT_FALSE(box("Vrv2txt").warned());
}

TEST_F(CalibrationWindowTest, ResultAndStatusBoxesReadNothingBack) {
  // Equal Vrm and Vz give Z = 51.4 x 1 / 1 whatever the correction, hence the "51.40" below.
  typeRow(2, "50", "0.1", "1", "1");
  for (const char* b : {"Z2txt", "Cos2txt", "Ang2txt", "Errortxt", "Text6", "Vsgtxt", "MHztxt"}) type(b, "999");
  EXPECT_EQ(state().RefZ2, 0);
  EXPECT_EQ(state().RefCos2, 0);
  EXPECT_EQ(state().LastError, 0);
  click("btnCalculate");
  EXPECT_EQ(text("Z2txt"), "51.40");
  EXPECT_NE(text("Errortxt"), "999");
  // Calculate rewrites the result boxes but leaves Text6 alone, so the typed text stays.
  EXPECT_EQ(text("Text6"), "999");
}

// ---- evaluation of the rows ---------------------------------------------------------

TEST_F(CalibrationWindowTest, RowCosineIsClampedAndFoldedBeforeTheAngle) {
  // The numbers fit Z = 51.4 x Vz / Vrm and cosine = (Vrm^2 + Vz^2 - 4 Vrv^2) / (2 Vrm Vz). For
  // 3.5, 3, 5 that is (9 + 25 - 49) / 30 = -0.5, shown as .5000 once the sign is dropped. A value
  // below -1 becomes 0.9999999, while one above 1 is kept and only the angle uses 2 minus the
  // cosine: 1.5 gives 0.5, so 60 degrees.
  struct Case {
    const char *vrv, *vrm, *vz;
    double cosine, angle;
    const char *zText, *cosText, *angText;
  };
  // Without detector correction the readings give these cosines exactly.
  const Case cases[] = {
      {"3.5", "3", "5", 0.5, 60, "85.67", ".5000", "60.0"},      // -0.5 before the sign fold
      {"0.5", "1", "3", 1.5, 60, "154.20", "1.5000", "60.0"},    // angle from 0.5
      {"0.5", "1", "5", 2.5, 120, "257.00", "2.5000", "120.0"},  // angle from -0.5
      {"1", "1", "3", 1, 0, "154.20", "1.0000", "0.0"},
      {"1", "1", "1", 1, 0, "51.40", "1.0000", "0.0"},  // -1 before the sign fold
      {"2", "1", "1", 0.9999999, std::acos(0.9999999) * 180 / std::numbers::pi, "51.40", "1.0000", "0.0"},  // -7
      {"0.25", "1", "1", 0.875, std::acos(0.875) * 180 / std::numbers::pi, "51.40", ".8750", "29.0"},
  };
  // The constants are set once, since typing a row does not touch them.
  typeNoCorrection();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.vrv) + "," + c.vrm + "," + c.vz);
    typeRow(3, "50", c.vrv, c.vrm, c.vz);
    click("btnCalculate");
    EXPECT_DOUBLE_EQ(state().RefCos3, c.cosine);
    EXPECT_NEAR(state().RefAng3, c.angle, 1e-9);
    // EXPECT_NEAR would accept a tiny remainder, but a cosine of exactly 1 must give an angle of
    // exactly 0.
    if (c.angle == 0) {
      EXPECT_EQ(state().RefAng3, 0);
    }
    EXPECT_EQ(text("Z3txt"), c.zText);
    EXPECT_EQ(text("Cos3txt"), c.cosText);
    EXPECT_EQ(text("Ang3txt"), c.angText);
  }
}

TEST_F(CalibrationWindowTest, CosineAboveOneKeepsItsValueWhileTheAngleUsesTheFoldedOne) {
  typeNoCorrection();
  typeRow(1, "50", "0.5", "1", "5");
  // Evaluates the row directly instead of clicking Calculate: Cosine and CosFolded are single
  // fields without a row number, so evaluating further rows would overwrite them.
  window.EvaluateRefRow(1);
  EXPECT_EQ(state().Cosine, 2.5);
  EXPECT_EQ(state().RefCos1, 2.5);
  EXPECT_EQ(state().CosFolded, -0.5);
}

TEST_F(CalibrationWindowTest, RowWithoutReadingsIsEvaluatedWithTinyEqualReadings) {
  // Rows 1 and 2 as the window opens ("0"), row 3 with text that holds no number.
  typeRow(3, "R3", "abc", "", "- - -");
  click("btnCalculate");
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(text(row("Z", i)), "51.40");
    EXPECT_EQ(text(row("Cos", i)), "1.0000");
    EXPECT_EQ(text(row("Ang", i)), "0.0");
  }
  // The readings are equal, so Z is 51.4, and the cosine may fall short of 1 by rounding or by the
  // clamp to 0.9999999.
  EXPECT_DOUBLE_EQ(state().RefZ3, 51.4);
  EXPECT_LE(state().RefCos3, 1);
  EXPECT_GE(state().RefCos3, 0.9999999);
  // Resistors never typed count as 0 ohms.
  EXPECT_NEAR(state().TotalError, 4 * 51.4 * 51.4, 1e-6);
  EXPECT_EQ(text("Errortxt"), NumberToText(state().TotalError));
}

// The error adds up (Z - R)^2 and 100000 x (1 - cosine)^2 over the rows. With readings 0.1, 1, 1
// each row has Z 51.4 and cosine (2 - 0.04) / 2 = 0.98, so only the resistors differ.
TEST_F(CalibrationWindowTest, CalculateShowsTheErrorWithAllItsDigits) {
  typeNoCorrection();
  typeRow(1, "50.1234", "0.1", "1", "1");
  typeRow(2, "49.5", "0.1", "1", "1");
  typeRow(3, "53.21", "0.1", "1", "1");
  typeRow(4, "47", "0.1", "1", "1");
  click("btnCalculate");
  // 1.2766^2 + 1.9^2 + 1.81^2 + 4.4^2 + 4 x 100000 x 0.02^2
  EXPECT_EQ(text("Errortxt"), "187.87580756");
  EXPECT_NEAR(state().TotalError, 187.87580756, 1e-9);
  EXPECT_EQ(state().LastError, state().TotalError);
  EXPECT_EQ(text("Cos4txt"), ".9800");
}

TEST_F(CalibrationWindowTest, F9IsCalculateAndEnterDoesNothing) {
  typeNoCorrection();
  typeRow(1, "50.1234", "0.1", "1", "1");
  typeRow(2, "49.5", "0.1", "1", "1");
  typeRow(3, "53.21", "0.1", "1", "1");
  typeRow(4, "47", "0.1", "1", "1");
  EXPECT_FALSE(window.form().pressKey(toolkit::Key::Enter, &box("Vz4txt")));
  EXPECT_EQ(text("Errortxt"), "Value");
  EXPECT_TRUE(window.form().pressKey(toolkit::Key::F9, &box("Vz4txt")));
  EXPECT_EQ(text("Errortxt"), "187.87580756");
  EXPECT_EQ(text("Cos4txt"), ".9800");
}

// Escape and Ctrl+W close the window as its Close button does: the state stays.
class CalibrationCloseKeyTest : public CalibrationWindowTest, public ::testing::WithParamInterface<toolkit::Key> {};

TEST_P(CalibrationCloseKeyTest, ClosesTheWindowKeepingItsState) {
  type("K2txt", "1.25");
  EXPECT_TRUE(window.form().pressKey(GetParam(), &box("K2txt")));
  EXPECT_FALSE(window.form().isOpen());
  EXPECT_EQ(state().K2, 1.25);
  // A closed window hears no keys.
  EXPECT_FALSE(window.form().pressKey(toolkit::Key::F9));
}

INSTANTIATE_TEST_SUITE_P(EscapeAndCtrlW, CalibrationCloseKeyTest,
                         ::testing::Values(toolkit::Key::Escape, toolkit::Key::CtrlW));

// Every evaluation must start again from the typed readings. Starting from the already corrected
// ones would add the detector correction twice and shift the results.
TEST_F(CalibrationWindowTest, EvaluatingTwiceGivesTheSameResults) {
  typeRow(1, "10", "0.8036", "2.2753", "0.3040");
  typeRow(2, "27", "0.2859", "1.7377", "0.8227");
  click("btnCalculate");
  const CalibrationState first = state();
  const std::string error = text("Errortxt");
  click("btnCalculate");
  EXPECT_EQ(state().RefZ1, first.RefZ1);
  EXPECT_EQ(state().RefCos2, first.RefCos2);
  EXPECT_EQ(state().TotalError, first.TotalError);
  EXPECT_EQ(text("Errortxt"), error);
}

// ---- save and recall ----------------------------------------------------------------

TEST_F(CalibrationWindowTest, SavingTheUntouchedWindowStoresItsDesignValues) {
  // Design texts go through the same parsing as typed ones: "R1" is stored as 0 and "3.0" as 3.
  click("btnSave1");
  EXPECT_EQ(text("Text6"), "1");
  for (const auto* a : {&module.CalR1, &module.CalR4, &module.CalVrv1, &module.CalVrm3, &module.CalVz4})
    EXPECT_EQ((*a)[1], 0);
  EXPECT_EQ(module.CalVsg[1], 3);
  EXPECT_EQ(module.CalMHz[1], 2);
  EXPECT_EQ(module.CalReq[1], 22000);  // from the box, not the field's 32500
  EXPECT_EQ(module.CalK1[1], 1);
  EXPECT_EQ(module.CalK2[1], 1);
  EXPECT_EQ(module.CalK3[1], 1);
  // A save evaluates nothing.
  EXPECT_EQ(text("Errortxt"), "Value");
  EXPECT_EQ(text("Z1txt"), "1.00");
  // Slot numbers are used directly as indexes, so slot 1 must leave element 0 alone.
  EXPECT_EQ(module.CalR1[0], 0);
  EXPECT_EQ(module.CalVsg[0], 0);
}

TEST_F(CalibrationWindowTest, SaveAndRecallMoveNumbersNotTexts) {
  struct Case {
    const char* box;
    const char* typed;
    const char* recalled;
    store::SlotArray store::Module1::*array;
    double stored;
  };
  // A save parses the text and a recall writes the number back, so the spelling is lost: ".8036"
  // returns as "0.8036" and "1e3" as "1000". Boxes left out of the table are saved from their
  // design texts.
  const Case cases[] = {
      {"R1txt", "2.50", "2.5", &store::Module1::CalR1, 2.5},
      {"R2txt", "1e3", "1000", &store::Module1::CalR2, 1000},
      {"R3txt", "12abc", "12", &store::Module1::CalR3, 12},
      {"R4txt", "", "0", &store::Module1::CalR4, 0},
      {"Vrv1txt", ".8036", "0.8036", &store::Module1::CalVrv1, 0.8036},
      {"Vrv4txt", "0.7267", "0.7267", &store::Module1::CalVrv4, 0.7267},
      {"Vrm2txt", "1.7377V", "1.7377", &store::Module1::CalVrm2, 1.7377},
      {"Vz3txt", "1.7514", "1.7514", &store::Module1::CalVz3, 1.7514},
      {"Vsgtxt", "3.0", "3", &store::Module1::CalVsg, 3},
      {"MHztxt", "14.2", "14.2", &store::Module1::CalMHz, 14.2},
      {"Reqtxt", "11000.0", "11000", &store::Module1::CalReq, 11000},
      {"K1txt", "0.959", "0.959", &store::Module1::CalK1, 0.959},
      {"K2txt", "1.00", "1", &store::Module1::CalK2, 1},
      {"K3txt", "9.3e-1", "0.93", &store::Module1::CalK3, 0.93},
  };
  for (const auto& c : cases) type(c.box, c.typed);
  click("btnSave3");
  EXPECT_EQ(text("Text6"), "3");
  for (const auto& c : cases) EXPECT_EQ((module.*c.array)[3], c.stored) << c.box;

  // Closing and showing again puts the design texts back, so what appears after the recall can
  // only come from the module.
  click("btnClose");
  window.show();
  click("btnRecall3");
  EXPECT_EQ(text("Text6"), "3");
  for (const auto& c : cases) EXPECT_EQ(text(c.box), c.recalled) << c.box;
  EXPECT_EQ(text("Vrv2txt"), "0");  // saved as 0 from the design text
  // The change events ran with the recalled texts.
  EXPECT_EQ(state().RefR1, 2.5);
  EXPECT_EQ(state().RefR3, 12);
  EXPECT_EQ(state().RefReq, 11000);
  EXPECT_EQ(state().K1, 0.959);
  EXPECT_EQ(state().K3, 0.93);

  // The recall ran the Calculate step on the recalled boxes.
  const std::array<ReferenceRow, 4> rows{{{"2.5", "0.8036", "0", "0"},
                                          {"1000", "0", "1.7377", "0"},
                                          {"12", "0", "0", "1.7514"},
                                          {"0", "0.7267", "0", "0"}}};
  // These three constants must be set by hand, as the recalled values replace those of the load
  // step.
  ReferenceCalibration ref(51.4, rows);
  ref.req = 11000;
  ref.k1 = 0.959;
  ref.k2 = 1;
  ref.k3 = 0.93;
  ref.calculate();
  EXPECT_EQ(state().TotalError, ref.total);
  EXPECT_EQ(text("Errortxt"), ref.errorText);
  EXPECT_EQ(text("Z2txt"), ref.results[1].zText);
  EXPECT_EQ(text("Ang3txt"), ref.results[2].angText);

  // The analyzer's globals are never touched.
  EXPECT_EQ(module.Rline, 51.4);
  EXPECT_EQ(module.Req, 95000);
}

// Slot k stores 10 x k, so a button wired to the wrong slot shows up as a wrong number: slot 4
// must return "40".
TEST_F(CalibrationWindowTest, EveryButtonShowsItsSlotNumber) {
  for (int k = 1; k <= 6; ++k) {
    const std::string n = std::to_string(k);
    type("R1txt", n + "0");
    click("btnSave" + n);
    EXPECT_EQ(text("Text6"), n);
    EXPECT_EQ(state().SlotNumber, k);
    EXPECT_EQ(module.CalR1[static_cast<std::size_t>(k)], 10 * k);
  }
  // Recalling from 6 downwards makes each later recall replace the text left by the one before it.
  for (int k = 6; k >= 1; --k) {
    const std::string n = std::to_string(k);
    click("btnRecall" + n);
    EXPECT_EQ(text("Text6"), n);
    EXPECT_EQ(text("R1txt"), n + "0");
    EXPECT_EQ(state().RefR1, 10 * k);
  }
  // The elements on both sides of slots 1 to 6 must stay untouched.
  EXPECT_EQ(module.CalR1[0], 0);
  EXPECT_EQ(module.CalR1[7], 0);
}

TEST_F(CalibrationWindowTest, SlotsAreIndependent) {
  // Values put straight into the arrays must be recalled without any earlier save from this
  // window.
  module.CalR2[5] = 75;  // as read from the state file
  module.CalK1[5] = 1.25;
  type("R2txt", "33");
  click("btnSave2");
  EXPECT_EQ(module.CalR2[5], 75);
  click("btnRecall5");
  EXPECT_EQ(text("R2txt"), "75");
  EXPECT_EQ(text("K1txt"), "1.25");
  // Nothing was put into CalR1 for slot 5, so its 0 replaces the text R1.
  EXPECT_EQ(text("R1txt"), "0");
  EXPECT_EQ(module.CalR2[2], 33);
}

TEST_F(CalibrationWindowTest, RecallOfAnEmptySlotWritesZerosAndEvaluatesThem) {
  // A recall does not ask whether the slot was ever saved: it writes the zeros and then evaluates
  // them. Req and the constants are now 0 too, so the correction divides 0 by 0 and no row has a
  // result, unlike empty rows at the Req of the load step.
  click("btnRecall4");
  for (const char* b :
       {"R1txt", "Vrv2txt", "Vrm3txt", "Vz4txt", "Vsgtxt", "MHztxt", "Reqtxt", "K1txt", "K2txt", "K3txt"})
    EXPECT_EQ(text(b), "0") << b;
  EXPECT_EQ(state().RefReq, 0);
  EXPECT_EQ(state().K2, 0);
  EXPECT_EQ(text("Text6"), "4");
  // With Req 0 the correction is out of its limits: the rows show the marker.
  EXPECT_EQ(text("Z1txt"), std::string(engine::kNotANumberText));
  EXPECT_EQ(text("Errortxt"), std::string(engine::kNotANumberText));
}

// ---- close and reopen ---------------------------------------------------------------

TEST_F(CalibrationWindowTest, CloseKeepsTheStateButReopeningResetsBoxesReqAndConstants) {
  typeRow(1, "50", "0.8", "2.2", "0.3");
  type("R2txt", "100");
  type("R3txt", "200");
  type("R4txt", "300");
  type("Reqtxt", "5000");
  type("K1txt", "1.2");
  type("K2txt", "0.8");
  click("btnSave4");
  click("btnCalculate");
  // Kept to show below that neither closing nor reopening clears the results.
  const double rowResult = state().RefZ1;

  click("btnClose");
  EXPECT_FALSE(window.form().isOpen());
  // Nothing can be evaluated without controls; the state stays as it was.
  window.Calculate();
  window.SearchConstants();
  window.SaveSlot();
  // A search starts from Req 1000, so the 5000 shows that SearchConstants() returned before
  // changing the field.
  EXPECT_EQ(state().RefReq, 5000);

  window.show();
  EXPECT_EQ(text("R1txt"), "R1");
  EXPECT_EQ(text("Vrv1txt"), "0");
  EXPECT_EQ(text("Reqtxt"), "22000");
  EXPECT_EQ(text("K1txt"), "1.00");
  EXPECT_EQ(text("Text6"), "Not Saved");
  EXPECT_EQ(text("Errortxt"), "Value");
  // The load step sets only Req and the constants again. The resistors keep their earlier values
  // although their boxes show "R1" to "R4", because those design texts run no parse.
  EXPECT_EQ(state().RefReq, 32500);
  EXPECT_EQ(state().K1, 1);
  EXPECT_EQ(state().K2, 1);
  EXPECT_EQ(state().RefR1, 50);
  EXPECT_EQ(state().RefR4, 300);
  EXPECT_EQ(state().SlotNumber, 4);
  EXPECT_EQ(state().RefZ1, rowResult);

  // A Calculate at once compares the emptied rows with the kept resistors.
  click("btnCalculate");
  // Readings come from the reset boxes and resistors from the kept fields, which is why "50" to
  // "300" stand beside zeros. Req and the constants need no setting, as the load step has just
  // restored them.
  ReferenceCalibration ref(
      51.4, {{{"50", "0", "0", "0"}, {"100", "0", "0", "0"}, {"200", "0", "0", "0"}, {"300", "0", "0", "0"}}});
  ref.calculate();
  EXPECT_EQ(state().TotalError, ref.total);
  EXPECT_EQ(text("Errortxt"), ref.errorText);
}

// A load step would put RefReq back to 32500, so the kept 5000 shows that none ran.
TEST_F(CalibrationWindowTest, ShowingTheOpenWindowAgainRunsNoLoadStep) {
  type("Reqtxt", "5000");
  type("R1txt", "50");
  window.show();
  EXPECT_EQ(state().RefReq, 5000);
  EXPECT_EQ(text("R1txt"), "50");
}

// ---- outside the limits of the evaluation ---------------------------------------------

TEST_F(CalibrationWindowTest, OutOfLimitsRowsShowTheMarkerAndTheWindowRunsOn) {
  const std::string nan(engine::kNotANumberText);
  // The text in k1 is typed into all three constants. Row 2 gets the readings of the case while
  // row 1 keeps ordinary ones.
  struct Case {
    const char* what;
    const char *reqtxt, *k1, *vrv, *vrm, *vz;
    bool noResult;  // no magnitude, cosine and error either; otherwise only the angle is missing
  };
  // In the first case Isat x Req is 2.2e-8 x 32500 = 0.000715, so 1 + reading / 0.000715 is
  // negative for -1. In the last two the cosines are 36 / 12 = 3 and 49 / 14 = 3.5, which fold to
  // -1 and -1.5, and neither yields an angle.
  const Case cases[] = {
      {"logarithm of a negative number", "32500", "1", "-1", "0.5", "0.5", true},
      {"Isat x Req of 0", "0", "1", "0.3", "0.5", "0.5", true},
      {"constant beyond the double range", "32500", "1e999", "0.3", "0.5", "0.5", true},
      {"reading beyond the double range", "32500", "1", "0.3", "1e999", "0.5", true},
      {"cosine of exactly 3", "32500", "0", "0.5", "1", "6", false},
      {"cosine above 3", "32500", "0", "0.5", "1", "7", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    type("Reqtxt", c.reqtxt);
    type("K1txt", c.k1);
    type("K2txt", c.k1);
    type("K3txt", c.k1);
    typeRow(1, "50", "0.3", "0.5", "0.5");
    typeRow(2, "60", c.vrv, c.vrm, c.vz);
    click("btnCalculate");
    EXPECT_EQ(text("Ang2txt"), nan);
    EXPECT_TRUE(std::isnan(state().RefAng2));
    if (c.noResult) {
      // Z needs only Vrm and Vz, yet the marker must appear even when Vrv alone is out of range,
      // as in the first case.
      EXPECT_EQ(text("Z2txt"), nan);
      EXPECT_EQ(text("Cos2txt"), nan);
      // The error is a sum over the rows, so one row without a number leaves the total without
      // one.
      EXPECT_EQ(text("Errortxt"), nan);
    } else {
      EXPECT_NE(text("Z2txt"), nan);
      // The error uses the cosine and not the angle, so it stays finite when only the angle is
      // missing.
      EXPECT_TRUE(std::isfinite(state().RefCos2));
      EXPECT_EQ(text("Errortxt"), NumberToText(state().TotalError));
      EXPECT_TRUE(std::isfinite(state().TotalError));
    }
    EXPECT_EQ(state().RefR1, 50);
    EXPECT_EQ(state().RefR2, 60);
  }
  // Back inside the limits, everything is as before.
  type("Reqtxt", "32500");
  // Req and the constants serve every row and keep the values of the last case, so all of them are
  // typed again before the check.
  type("K1txt", "1");
  type("K2txt", "1");
  type("K3txt", "1");
  typeRow(2, "60", "0.3", "0.5", "0.5");
  click("btnCalculate");
  EXPECT_EQ(text("Z2txt"), "51.40");
  EXPECT_TRUE(std::isfinite(state().TotalError));
  EXPECT_EQ(text("Errortxt"), NumberToText(state().TotalError));
}

}  // namespace
}  // namespace tav::calibration::testing
