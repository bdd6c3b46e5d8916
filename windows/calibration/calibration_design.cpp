#include "windows/calibration/calibration_design.hpp"

#include <array>
#include <string>
#include <utility>

#include "toolkit/design.hpp"

namespace tav::calibration {

namespace {

using toolkit::Align;
using toolkit::Border;
using toolkit::Color;
using toolkit::ControlDesign;
using toolkit::ControlKind;
using toolkit::Font;
using toolkit::makeControl;
using toolkit::SystemColor;

constexpr Color kEntryBack = Color::fromRgb(0xFFFFC0);
constexpr Color kHeaderBack = Color::fromRgb(0xE0E0E0);
constexpr Color kInstructionBack = Color::fromRgb(0xC0C0C0);
constexpr Color kWindowText = Color::system(SystemColor::WindowText);

// Only the size differs from a default Font; the face and style stay whatever the toolkit gives.
Font smallFont() {
  Font f;
  f.points = 9.75;
  return f;
}

// The yellow boxes the user fills in.
ControlDesign entry(std::string name, int left, int top, int width, int height, std::string text, Align align,
                    std::string description) {
  // The strings arrive by value and are moved on into the control, so they must not be used after
  // this call.
  ControlDesign d = makeControl(std::move(name), ControlKind::TextBox, left, top, width, height, std::move(text),
                                std::move(description));
  d.border = Border::Standard;
  d.back = kEntryBack;
  d.align = align;
  return d;
}

// A text box made to look like plain text: no border and centred. The background isn't set, so it
// keeps the one makeControl gives, unlike the yellow entry boxes.
ControlDesign result(std::string name, int left, int top, int width, int height, std::string text,
                     std::string description) {
  ControlDesign d = makeControl(std::move(name), ControlKind::TextBox, left, top, width, height, std::move(text),
                                std::move(description));
  d.border = Border::None;
  d.align = Align::Center;
  d.tabStop = false;  // only shows what was computed: Tab passes it by
  return d;
}

ControlDesign header(std::string name, int left, int top, int width, int height, std::string text,
                     std::string description) {
  ControlDesign d = makeControl(std::move(name), ControlKind::Label, left, top, width, height, std::move(text),
                                std::move(description));
  d.border = Border::Single;
  d.back = kHeaderBack;
  d.fore = kWindowText;
  d.align = Align::Center;
  return d;
}

// The same as header except for the border, which is left out here; a change to the shared colours
// applies to both.
ControlDesign caption(std::string name, int left, int top, int width, int height, std::string text,
                      std::string description) {
  ControlDesign d = makeControl(std::move(name), ControlKind::Label, left, top, width, height, std::move(text),
                                std::move(description));
  d.border = Border::None;
  d.back = kHeaderBack;
  d.fore = kWindowText;
  d.align = Align::Center;
  return d;
}

// Takes a finished control and returns it with the small font, so it can wrap the result of any
// builder above.
ControlDesign small(ControlDesign d) {
  d.font = smallFont();
  return d;
}

// The constants line: a borderless centred box in the small font.
ControlDesign constantBox(std::string name, int left, std::string description) {
  // Top, height and width are fixed because these boxes share one line; only the left edge varies.
  // Unlike result, this leaves tabStop as makeControl sets it.
  ControlDesign d =
      makeControl(std::move(name), ControlKind::TextBox, left, 4200, 855, 255, "1.00", std::move(description));
  d.border = Border::None;
  d.align = Align::Center;
  d.font = smallFont();
  return d;
}

// Turns two end points into a position and a size. Line1, from (240, 4080) to (7920, 4080),
// becomes left 240, top 4080, width 7680 and height 0; a height of 0 is therefore normal for a
// horizontal line.
ControlDesign line(std::string name, int x1, int y1, int x2, int y2, std::string description) {
  return makeControl(std::move(name), ControlKind::Line, x1, y1, x2 - x1, y2 - y1, "", std::move(description));
}

ControlDesign button(std::string name, int left, int top, int width, int height, std::string text,
                     std::string description) {
  return makeControl(std::move(name), ControlKind::CommandButton, left, top, width, height, std::move(text),
                     std::move(description));
}

}  // namespace

toolkit::FormDesign CalibrationDesign() {
  toolkit::FormDesign form;
  form.name = "CalibrateForm";
  form.caption = "Calibrate";
  form.clientWidth = 8175;
  form.clientHeight = 7290;
  form.centred = true;
  form.description = "calibration of the detector constants from four reference resistors";
  auto& c = form.controls;

  ControlDesign instruction = makeControl(
      "Label13", ControlKind::Label, 240, 240, 7215, 585,
      "Fill in the yellow boxes with calibration resistor values, voltages, etc. Click Calibrate to find new "
      "calibration constants or Calculate to use existing ones.",
      "instructions");
  instruction.back = kInstructionBack;
  instruction.align = Align::Center;
  instruction.font = smallFont();
  c.push_back(std::move(instruction));

  c.push_back(header("Label6", 240, 1080, 855, 375, "R", "column heading, reference resistor values"));
  c.push_back(header("Label2", 1080, 1080, 1095, 375, "Vrv", "column heading, Vrv readings"));
  c.push_back(header("Label3", 2160, 1080, 975, 375, "Vrm", "column heading, Vrm readings"));
  c.push_back(header("Label4", 3120, 1080, 975, 375, "Vz", "column heading, Vz readings"));
  c.push_back(header("Z", 4320, 1080, 975, 375, "Z", "column heading, measured impedance magnitudes"));
  c.push_back(header("Label9", 5400, 1080, 1095, 375, "Cos(z)", "column heading, cosines of the impedance angles"));
  c.push_back(header("Label7", 6600, 1080, 975, 375, "AngZ", "column heading, impedance angles"));

  constexpr std::array<int, kReferenceRows> rowTop{1440, 1920, 2400, 2880};
  for (int i = 1; i <= kReferenceRows; ++i) {
    const std::string n = std::to_string(i);
    const std::string row = "reference " + n + " ";
    const int top = rowTop[static_cast<std::size_t>(i - 1)];
    c.push_back(entry("R" + n + "txt", 240, top, 855, 345, "R" + n, Align::Right, row + "resistor value, ohms"));
    c.push_back(entry("Vrv" + n + "txt", 1080, top, 1095, 360, "0", Align::Right, row + "Vrv reading, volts"));
    c.push_back(entry("Vrm" + n + "txt", 2160, top, 975, 345, "0", Align::Right, row + "Vrm reading, volts"));
    c.push_back(entry("Vz" + n + "txt", 3120, top, 975, 345, "0", Align::Right, row + "Vz reading, volts"));
    c.push_back(result("Z" + n + "txt", 4320, top, 975, 345, "1.00", row + "measured impedance magnitude, ohms"));
    c.push_back(result("Cos" + n + "txt", 5400, top, 1095, 345, "1", row + "cosine of the impedance angle"));
    c.push_back(result("Ang" + n + "txt", 6600, top, 975, 345, "0", row + "impedance angle, degrees"));
  }

  c.push_back(header("Label14", 240, 3360, 855, 345, "Vsg", "generator voltage heading"));
  c.push_back(
      entry("Vsgtxt", 1080, 3360, 975, 360, "3.0", Align::Center, "generator voltage of the calibration, volts"));
  c.push_back(header("Label8", 2160, 3360, 855, 345, " MHz", "calibration frequency heading"));
  c.push_back(entry("MHztxt", 3000, 3360, 975, 345, "2.0", Align::Center, "frequency of the calibration, MHz"));
  c.push_back(line("Line1", 240, 4080, 7920, 4080, "separator above the calibration constants"));

  c.push_back(small(caption("Label15", 240, 4200, 1695, 255, "Cal Constants:", "calibration constants heading")));
  c.push_back(small(caption("Label11", 2040, 4200, 615, 255, "Req", "equivalent resistance label")));
  ControlDesign req = constantBox("Reqtxt", 2640, "equivalent resistance of the detectors, ohms");
  req.text = "22000";
  c.push_back(std::move(req));
  c.push_back(small(caption("Label16", 3600, 4200, 495, 255, "K1", "constant K1 label")));
  c.push_back(constantBox("K1txt", 4080, "calibration constant K1, Vz detector"));
  c.push_back(small(caption("Label17", 5040, 4200, 495, 255, "K2", "constant K2 label")));
  c.push_back(constantBox("K2txt", 5520, "calibration constant K2, Vrv detector"));
  c.push_back(small(caption("Label18", 6480, 4200, 495, 255, "K3", "constant K3 label")));
  c.push_back(constantBox("K3txt", 6960, "calibration constant K3, Vrm detector"));
  c.push_back(line("Line3", 240, 4560, 7920, 4560, "separator below the calibration constants"));

  c.push_back(button("btnCalibrate", 240, 4680, 1215, 375, "Calibrate", "search for new calibration constants"));
  c.push_back(caption("Label5", 1680, 4680, 1575, 345, "Total Error", "total error label"));
  c.push_back(result("Errortxt", 3240, 4680, 1215, 345, "Value", "total error of the four references"));
  c.push_back(
      button("btnCalculate", 6600, 4680, 1215, 375, "Calculate", "evaluate the references with the constants shown"));
  c.push_back(makeControl("ProgressBar1", ControlKind::ProgressBar, 240, 5160, 1215, 345, "",
                          "progress of the constant search"));
  c.push_back(caption("Label1", 1680, 5160, 1575, 345, "Calibration #", "calibration number label"));
  c.push_back(result("Text6", 3240, 5160, 1215, 345, "Not Saved", "calibration slot last saved or recalled"));
  c.push_back(line("Line2", 240, 5640, 7920, 5640, "separator above the save and recall buttons"));

  ControlDesign saveRecall =
      caption("Label10", 240, 5880, 3855, 255, "Save/Recall Data And Calibrations", "save and recall heading");
  saveRecall.font = smallFont();
  c.push_back(std::move(saveRecall));
  constexpr std::array<int, kSlots> slotLeft{240, 1200, 2160, 3120, 4080, 5040};
  for (int k = 1; k <= kSlots; ++k) {
    const std::string n = std::to_string(k);
    c.push_back(small(button("btnSave" + n, slotLeft[static_cast<std::size_t>(k - 1)], 6240, 855, 375, "Save" + n,
                             "save the window's entries into calibration slot " + n)));
  }
  for (int k = 1; k <= kSlots; ++k) {
    const std::string n = std::to_string(k);
    c.push_back(small(button("btnRecall" + n, slotLeft[static_cast<std::size_t>(k - 1)], 6720, 855, 375, "Recall" + n,
                             "recall calibration slot " + n + " and evaluate it")));
  }
  c.push_back(button("btnClose", 6960, 6720, 855, 375, "Close", "close the calibration window"));

  // Beyond the window's own design: under Calculate, clear of every control above.
  ControlDesign refine = button("btnRefine", 6600, 5160, 1215, 375, "Refine",
                                "refine K1, K2 and K3 by least squares from the constants shown, keeping Req");
  refine.tabAfter = "btnCalculate";
  c.push_back(std::move(refine));
  form.keys = {{"keyReadIntoRow", "Ctrl+R", "read the reference row's three readings from the bench meters"}};
  return form;
}

}  // namespace tav::calibration
