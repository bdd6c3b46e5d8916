// The design of the analyzer window against its layout: every control by name, kind,
// place, text and looks.
#include "windows/analyzer/analyzer_design.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/design_lookup.hpp"

namespace tav::analyzer {
namespace {

using toolkit::Align;
using toolkit::Border;
using toolkit::Color;
using toolkit::ControlDesign;
using toolkit::ControlKind;
using toolkit::SystemColor;

const Color kGreyC = Color::fromRgb(0xE0E0E0);
const Color kYellowC = Color::fromRgb(0xFFFFC0);
const Color kWhiteC = Color::fromRgb(0xFFFFFF);
const Color k3DLightC = Color::system(SystemColor::ThreeDLight);
const Color kWindowBackC = Color::system(SystemColor::WindowBackground);

// GoogleTest makes a new fixture for each test, so each one starts from a freshly built design.
// The tests read this data directly; only the check of accessible descriptions opens a form from
// it.
class AnalyzerDesignTest : public ::testing::Test {
 protected:
  toolkit::FormDesign design = AnalyzerDesign();

  const ControlDesign& control(const std::string& name) { return tav::testing::FindControl(design, name); }

  // A failure is reported at a line of this helper, not of the calling test, so each message
  // carries the control's name. EXPECT rather than ASSERT lets one run show all the wrong
  // coordinates of a control.
  void expectPlace(const std::string& name, int left, int top, int width, int height) {
    const ControlDesign& c = control(name);
    EXPECT_EQ(c.left, left) << name;
    EXPECT_EQ(c.top, top) << name;
    EXPECT_EQ(c.width, width) << name;
    EXPECT_EQ(c.height, height) << name;
  }
};

TEST_F(AnalyzerDesignTest, Window) {
  EXPECT_EQ(design.name, "Base");
  EXPECT_EQ(design.caption, "Tavrelle");
  // The layout has to fit into this area: the last column ends at 13320 + 735 = 14055, and the
  // calculate button in the bottom bar ends at 4200 + 375 = 4575.
  EXPECT_EQ(design.clientWidth, 14160);
  EXPECT_EQ(design.clientHeight, 4815);
  EXPECT_FALSE(design.resizable);
  EXPECT_FALSE(design.maximizeButton);
  EXPECT_TRUE(design.centred);
  EXPECT_EQ(design.font.family, "MS Sans Serif");
  EXPECT_EQ(design.font.points, 12);
  EXPECT_TRUE(design.font.italic);
  EXPECT_FALSE(design.font.bold);
}

// Compares the whole set of controls, not a sample: names must be unique, the total must agree,
// and each expected name must be present with its kind. A control added to the design therefore
// has to be added here too.
TEST_F(AnalyzerDesignTest, EveryControlIsThereOnceWithItsKind) {
  std::vector<std::pair<std::string, ControlKind>> expected = {
      {"Label22_2", ControlKind::Label},
      {"Label3", ControlKind::Label},
      {"Label36", ControlKind::Label},
      {"Label8", ControlKind::Label},
      {"Label2", ControlKind::Label},
      {"Label24", ControlKind::Label},
      {"Label9", ControlKind::Label},
      {"Label13", ControlKind::Label},
      {"Label15", ControlKind::Label},
      {"Label16", ControlKind::Label},
      {"Label46", ControlKind::Label},
      {"Label47", ControlKind::Label},
      {"Label48", ControlKind::Label},
      {"Label29", ControlKind::Label},
      {"Label1", ControlKind::Label},
      {"Line1", ControlKind::Line},
      {"Line2", ControlKind::Line},
      {"Label85", ControlKind::Label},
      {"Label4", ControlKind::Label},
      {"Rline", ControlKind::TextBox},
      {"CalSelect", ControlKind::CommandButton},
      {"CalValtxt", ControlKind::TextBox},
      {"Label40", ControlKind::Label},
      {"Vsgtxt", ControlKind::TextBox},
      {"Label44", ControlKind::Label},
      {"MHztxt", ControlKind::TextBox},
      {"Label5", ControlKind::Label},
      {"ReqTxt", ControlKind::TextBox},
      {"Label34", ControlKind::Label},
      {"Kv1txt", ControlKind::TextBox},
      {"Label6", ControlKind::Label},
      {"Kv2txt", ControlKind::TextBox},
      {"Label35", ControlKind::Label},
      {"Kv3txt", ControlKind::TextBox},
      {"btnCalcAll", ControlKind::CommandButton},
      {"Calibrate", ControlKind::CommandButton},
      {"ProgressBar1", ControlKind::ProgressBar},
      {"Text1", ControlKind::TextBox},
      {"Vs1txt", ControlKind::TextBox},
      {"Label41", ControlKind::Label},
      {"Vos1txt", ControlKind::TextBox},
      {"Label42", ControlKind::Label},
      {"Vos2txt", ControlKind::TextBox},
      {"Label43", ControlKind::Label},
      {"Vos3txt", ControlKind::TextBox},
  };
  // The names of the row labels do not follow the row number, so they are listed by hand in row
  // order: row 4 has Label22_1 and row 8 has Label22_3. Label22_2 is missing here because it heads
  // the column.
  const char* rowLabels[] = {"Label23", "Label22_0", "Label10", "Label22_1",
                             "Label52", "Label22_4", "Label51", "Label22_3"};
  for (int i = 1; i <= 8; ++i) {
    const std::string d = std::to_string(i);
    // Each row adds 18 controls, so the eight rows give 144 and, with the 45 listed above, 189 in
    // all.
    expected.insert(expected.end(), {{rowLabels[i - 1], ControlKind::Label},
                                     {"Freq" + d, ControlKind::TextBox},
                                     {"Vrv" + d + "txt", ControlKind::TextBox},
                                     {"Vrm" + d + "txt", ControlKind::TextBox},
                                     {"Vz" + d + "txt", ControlKind::TextBox},
                                     {"Command" + d, ControlKind::CommandButton},
                                     {"Z" + d, ControlKind::Label},
                                     {"AngZ" + d, ControlKind::Label},
                                     {"R" + d + "lab", ControlKind::Label},
                                     {"X" + d, ControlKind::Label},
                                     {"Rsp" + d, ControlKind::Label},
                                     {"Rs" + d, ControlKind::Label},
                                     {"Lsp" + d, ControlKind::Label},
                                     {"LC" + d, ControlKind::Label},
                                     {"QD" + d, ControlKind::Label},
                                     {"DQ" + d, ControlKind::Label},
                                     {"SWL" + d, ControlKind::Label},
                                     {"RO" + d, ControlKind::Label}});
  }
  std::set<std::string> names;
  // insert reports false in `second` for a name already in the set, which catches duplicates while
  // the set is filled for the lookups below.
  for (const auto& c : design.controls) EXPECT_TRUE(names.insert(c.name).second) << "twice: " << c.name;
  // With unique names and each expected name found, an equal count also rules out a control that
  // nobody listed.
  EXPECT_EQ(design.controls.size(), expected.size());
  for (const auto& [name, kind] : expected) {
    EXPECT_EQ(names.count(name), 1u) << name;
    // A missing name has already been reported by the line above, so its kind is not looked up.
    if (names.count(name) != 0) {
      EXPECT_EQ(control(name).kind, kind) << name;
    }
  }
}

TEST_F(AnalyzerDesignTest, EveryControlDescribesItself) {
  for (const auto& c : design.controls) EXPECT_FALSE(c.description.empty()) << c.name;
  for (const auto& m : design.menus) {
    EXPECT_FALSE(m.description.empty()) << m.name;
    for (const auto& item : m.items) EXPECT_FALSE(item.description.empty()) << item.name;
  }
  EXPECT_EQ(control("Z3").description, "row 3 impedance magnitude, ohms");
  EXPECT_EQ(control("Vrm3txt").description, "row 3 Vrm reading, volts");
  EXPECT_EQ(control("Freq8").description, "row 8 frequency, MHz");

  toolkit::Form form(design);
  form.show();
  EXPECT_EQ(form.get<toolkit::Label>("Z3").accessibleDescription(), "row 3 impedance magnitude, ohms [Z3]");
}

// Screen readers hear the words first and the design name last, whatever is missing.
TEST(AccessibleText, TheWordsThenTheNoteThenTheNameInBrackets) {
  const struct {
    const char *name, *description, *note, *text;
  } cases[] = {
      {"Z1", "row 1 impedance magnitude, ohms", "", "row 1 impedance magnitude, ohms [Z1]"},
      {"Z1", "row 1 impedance magnitude, ohms", "|Z| 1 \u2026 2 \u03A9, 95 %",
       "row 1 impedance magnitude, ohms. |Z| 1 \u2026 2 \u03A9, 95 % [Z1]"},
      {"Vrv1txt", "", "read as 1", "read as 1 [Vrv1txt]"},
      {"Line1", "", "", "[Line1]"},
      {"", "a window", "", "a window"},
  };
  for (const auto& c : cases) EXPECT_EQ(toolkit::AccessibleText(c.name, c.description, c.note), c.text) << c.name;
}

TEST_F(AnalyzerDesignTest, HeaderRow) {
  // The sampled headers share left edge and width with the cells below them: Label22_2 with the
  // row labels (120, 375), Label3 with the frequency boxes (480, 975) and Label1 with the RO cells
  // (13320, 735). Moving a column means moving both.
  expectPlace("Label22_2", 120, 360, 375, 345);
  expectPlace("Label3", 480, 360, 975, 375);
  expectPlace("Label1", 13320, 360, 735, 375);
  expectPlace("Label47", 9840, 360, 1575, 375);
  // The leading space belongs to the expected text.
  EXPECT_EQ(control("Label3").text, " MHz");
  EXPECT_EQ(control("Label46").text, "Rs or Rp");
  EXPECT_EQ(control("Label22_2").text, "Z");
  EXPECT_EQ(control("Label36").back, k3DLightC);
  EXPECT_EQ(control("Label24").back, kGreyC);
  for (const char* name : {"Label22_2", "Label3", "Label13", "Label29"}) {
    EXPECT_EQ(control(name).border, Border::Single) << name;
    EXPECT_EQ(control(name).align, Align::Center) << name;
    EXPECT_EQ(control(name).fore, Color::system(SystemColor::WindowText)) << name;
  }
}

TEST_F(AnalyzerDesignTest, MeasurementRows) {
  const char* rowLabels[] = {"Label23", "Label22_0", "Label10", "Label22_1",
                             "Label52", "Label22_4", "Label51", "Label22_3"};
  for (int i = 1; i <= 8; ++i) {
    const std::string d = std::to_string(i);
    SCOPED_TRACE("row " + d);
    // Rows are 360 apart and 345 high, which leaves a gap of 15. Row 1 starts at 720 and row 8 at
    // 720 + 360 * 7 = 3240, ending at 3585, above Line1 at 3960.
    const int top = 720 + 360 * (i - 1);
    expectPlace(rowLabels[i - 1], 120, top, 375, 345);
    EXPECT_EQ(control(rowLabels[i - 1]).text, "Z" + d);
    expectPlace("Freq" + d, 480, top, 975, 345);
    expectPlace("Command" + d, 4080, top, 735, 345);
    expectPlace("R" + d + "lab", 6480, top, 975, 345);
    expectPlace("RO" + d, 13320, top, 735, 345);
    EXPECT_EQ(control("Freq" + d).text, "Freq" + d);
    EXPECT_EQ(control("Vrv" + d + "txt").text, "0");
    EXPECT_EQ(control("Command" + d).text, "Ls");
    // These placeholders end in a space and those of the next group do not. Alignment does not
    // decide it: LC is right-aligned as well, yet has no trailing space.
    for (const std::string& n : {"Z" + d, "AngZ" + d, "R" + d + "lab", "X" + d, "Rs" + d}) {
      EXPECT_EQ(control(n).text, "- - - ") << n;
      EXPECT_EQ(control(n).align, Align::Right) << n;
    }
    for (const std::string& n : {"LC" + d, "DQ" + d, "SWL" + d, "RO" + d}) EXPECT_EQ(control(n).text, "- - -") << n;
    EXPECT_EQ(control("Lsp" + d).text, "Ls ");
    EXPECT_EQ(control("Rsp" + d).text, "Rs");
    EXPECT_EQ(control("QD" + d).text, "Q");
    EXPECT_EQ(control("DQ" + d).align, Align::Center);
    EXPECT_EQ(control("LC" + d).align, Align::Right);

    // Only the Z and AngZ cells change colour by row, white in rows 1 and 5 and window background
    // in the others. The Rs and X cells keep one colour in all rows.
    const Color zBack = (i == 1 || i == 5) ? kWhiteC : kWindowBackC;
    EXPECT_EQ(control("Z" + d).back, zBack);
    EXPECT_EQ(control("AngZ" + d).back, zBack);
    EXPECT_EQ(control("Rs" + d).back, kWhiteC);
    EXPECT_EQ(control("X" + d).back, kWindowBackC);
    EXPECT_EQ(control("Freq" + d).back, kYellowC);
    EXPECT_EQ(control("Vz" + d + "txt").back, kYellowC);
    EXPECT_EQ(control("Command" + d).back, kGreyC);
    EXPECT_EQ(control("Lsp" + d).back, kGreyC);

    EXPECT_EQ(control("Freq" + d).border, Border::Standard);
    EXPECT_EQ(control("Freq" + d).align, Align::Center);
    EXPECT_EQ(control(rowLabels[i - 1]).border, Border::None);
    EXPECT_EQ(control("Z" + d).border, Border::Single);
    // The window's own font is italic, so the result cells must carry a font that differs from it
    // in this respect while keeping its 12 points.
    EXPECT_FALSE(control("Z" + d).font.italic);
    EXPECT_EQ(control("Z" + d).font.points, 12);
  }
}

TEST_F(AnalyzerDesignTest, LinesAndParameterBar) {
  const ControlDesign& line1 = control("Line1");
  EXPECT_EQ(line1.left, 120);
  EXPECT_EQ(line1.top, 3960);
  // A line is checked by its end point, left plus width and top plus height. Line1 runs from 120
  // to 13920, so its width is 13800, and its equal top and bottom make it horizontal.
  EXPECT_EQ(line1.left + line1.width, 13920);
  EXPECT_EQ(line1.top + line1.height, 3960);
  const ControlDesign& line2 = control("Line2");
  EXPECT_EQ(line2.left, 120);
  EXPECT_EQ(line2.top, 0);
  EXPECT_EQ(line2.left + line2.width, 2040);
  EXPECT_EQ(line2.height, 0);

  expectPlace("Rline", 2280, 4200, 615, 300);
  expectPlace("ReqTxt", 7560, 4200, 855, 300);
  expectPlace("btnCalcAll", 12960, 4200, 975, 375);
  EXPECT_EQ(control("Rline").text, "- - -");
  EXPECT_EQ(control("ReqTxt").text, "25000");
  EXPECT_EQ(control("Vsgtxt").text, "1.0");
  EXPECT_EQ(control("CalSelect").text, "Calib #");
  EXPECT_EQ(control("CalSelect").font.points, 9.75);
  // This caption takes the platform's default font instead of one named in the design.
  EXPECT_TRUE(control("Label85").font.platformDefault);
  EXPECT_EQ(control("Label85").text, "Parameters:");
  // Captions in the same bar differ in background, so one colour cannot be assumed for all of
  // them.
  EXPECT_EQ(control("Label6").back, kGreyC);
  EXPECT_EQ(control("Label35").back, k3DLightC);
  for (const char* name : {"Rline", "ReqTxt", "Kv1txt", "Kv2txt", "Kv3txt", "CalValtxt"}) {
    EXPECT_EQ(control(name).border, Border::None) << name;
    EXPECT_EQ(control(name).align, Align::Center) << name;
  }
}

TEST_F(AnalyzerDesignTest, HiddenControlsAreTheOnlyInvisibleOnes) {
  const std::set<std::string> hidden = {"Calibrate", "ProgressBar1", "Text1",   "Vs1txt",  "Label41",
                                        "Vos1txt",   "Label42",      "Vos2txt", "Label43", "Vos3txt"};
  // Tests both directions: a listed control that becomes visible fails, and so does an unlisted
  // one that becomes hidden.
  for (const auto& c : design.controls) EXPECT_EQ(c.visible, hidden.count(c.name) == 0) << c.name;
  // All hidden controls sit at the top edge, but that alone does not mark them: Line2 is at 0 too
  // and is visible.
  for (const auto& name : hidden) EXPECT_EQ(control(name).top, 0) << name;
  expectPlace("Text1", 5160, 0, 1455, 345);
  expectPlace("Vos3txt", 11160, 0, 735, 255);
  expectPlace("Label43", 10440, 0, 735, 255);
  EXPECT_EQ(control("Text1").text, "TotalErr");
  EXPECT_TRUE(control("Text1").keepsSelection);
  EXPECT_EQ(control("Text1").back, kWhiteC);
  EXPECT_EQ(control("Calibrate").back, kWhiteC);
  EXPECT_EQ(control("Vos2txt").text, "Text6");
  EXPECT_EQ(control("Vos2txt").border, Border::None);
  EXPECT_EQ(control("Vos2txt").font.points, 9.75);
  EXPECT_EQ(control("Label42").back, k3DLightC);
}

TEST_F(AnalyzerDesignTest, MenuBar) {
  ASSERT_EQ(design.menus.size(), 5u);
  EXPECT_EQ(design.menus[0].name, "menuCalibrate");
  EXPECT_EQ(design.menus[0].caption, "Calibrate");
  EXPECT_TRUE(design.menus[0].items.empty());
  const auto& results = design.menus[1];
  EXPECT_EQ(results.name, "menuResults");
  EXPECT_EQ(results.caption, "Results");
  ASSERT_EQ(results.items.size(), 4u);
  EXPECT_EQ(results.items[0].name, "menuSmithChart");
  EXPECT_EQ(results.items[0].caption, "Smith Chart and Plots...");
  EXPECT_EQ(results.items[1].name, "menuExportTouchstone");
  EXPECT_EQ(results.items[1].caption, "Export Touchstone...");
  EXPECT_EQ(results.items[2].name, "menuExportCsv");
  EXPECT_EQ(results.items[2].caption, "Export CSV...");
  EXPECT_EQ(results.items[3].name, "menuCopyTable");
  EXPECT_EQ(results.items[3].caption, "Copy Table");
  const auto& help = design.menus[2];
  EXPECT_EQ(help.name, "myHelp");
  EXPECT_EQ(help.caption, "Help");
  ASSERT_EQ(help.items.size(), 2u);
  EXPECT_EQ(help.items[0].name, "menuHelp");
  EXPECT_EQ(help.items[0].caption, "Help");
  EXPECT_EQ(help.items[1].name, "menuAbout");
  EXPECT_EQ(help.items[1].caption, "About");
  // Beyond the window's design, after its menus.
  const auto& options = design.menus[3];
  EXPECT_EQ(options.name, "menuOptions");
  EXPECT_EQ(options.caption, "Options");
  ASSERT_EQ(options.items.size(), 1u);
  EXPECT_EQ(options.items[0].name, "menuMeterAccuracy");
  EXPECT_EQ(options.items[0].caption, "Meter Accuracy...");
  const auto& meters = design.menus[4];
  EXPECT_EQ(meters.name, "menuMeters");
  EXPECT_EQ(meters.caption, "Meters");
  ASSERT_EQ(meters.items.size(), 2u);
  EXPECT_EQ(meters.items[0].name, "menuReadIntoRow");
  EXPECT_EQ(meters.items[0].caption, "Read Into Row");
  EXPECT_EQ(meters.items[1].name, "menuMetersSetUp");
  EXPECT_EQ(meters.items[1].caption, "Set Up...");
  ASSERT_EQ(design.keys.size(), 1u);
  EXPECT_EQ(design.keys[0].command, "menuReadIntoRow");
  EXPECT_EQ(design.keys[0].keys, "Ctrl+R");
}

}  // namespace
}  // namespace tav::analyzer
