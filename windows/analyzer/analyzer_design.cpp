#include "windows/analyzer/analyzer_design.hpp"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/row_mode.hpp"
#include "toolkit/design.hpp"

namespace tav::analyzer {

namespace {

using toolkit::Align;
using toolkit::Border;
using toolkit::Color;
using toolkit::ControlDesign;
using toolkit::ControlKind;
using toolkit::Font;
using toolkit::SystemColor;

// The first three colours are fixed values from the header, where AnalyzerWindow also finds the
// white it paints on the angle cells. The three after them are named by their role in the system's
// colour scheme.
constexpr Color kGrey = Color::fromRgb(kGreyRgb);
constexpr Color kYellow = Color::fromRgb(kYellowRgb);
constexpr Color kWhite = Color::fromRgb(kWhiteRgb);
constexpr Color k3DLight = Color::system(SystemColor::ThreeDLight);
constexpr Color kWindowBack = Color::system(SystemColor::WindowBackground);
constexpr Color kButtonFace = Color::system(SystemColor::ButtonFace);

// These short aliases let each control stay on one line of the tables below.
constexpr auto kLabel = ControlKind::Label;
constexpr auto kTextBox = ControlKind::TextBox;
constexpr auto kButton = ControlKind::CommandButton;
constexpr auto kLine = ControlKind::Line;
constexpr auto kProgress = ControlKind::ProgressBar;
constexpr auto kCenter = Align::Center;
constexpr auto kRight = Align::Right;
constexpr auto kLeft = Align::Left;
constexpr auto kNone = Border::None;
constexpr auto kSingle = Border::Single;
constexpr auto kStandard = Border::Standard;

Font Regular() { return Font{}; }

// For captions and boxes too tight for the form's 12 point font.
Font Small() {
  Font f;
  f.points = 9.75;
  return f;
}

// Only sets the flag; the other font fields keep their defaults.
Font PlatformDefault() {
  Font f;
  f.platformDefault = true;
  return f;
}

// The rows' name labels, rows 1 to 8: single labels and elements of the group Label22,
// whose element 2 heads the column.
constexpr std::array<std::string_view, kLastRow + 1> kRowLabelNames = {
    "", "Label23", "Label22_0", "Label10", "Label22_1", "Label52", "Label22_4", "Label51", "Label22_3"};

// Appends controls to a list owned by the caller, so that each table line below is a single call.
class Table {
 public:
  explicit Table(std::vector<ControlDesign>& out) : out_(out) {}

  // Lets makeControl fill in the name, kind, geometry and texts, then sets the looks and appends
  // the result. The returned reference serves to set a further property at once, as
  // AddHiddenControls does for Text1. It must not be kept, because the next add can make the
  // vector move its elements.
  ControlDesign& add(ControlKind kind, std::string name, int left, int top, int width, int height, std::string text,
                     Color back, Align align, Border border, Font font, std::string description) {
    ControlDesign d =
        toolkit::makeControl(std::move(name), kind, left, top, width, height, std::move(text), std::move(description));
    d.back = back;
    d.align = align;
    d.border = border;
    d.font = std::move(font);
    out_.push_back(std::move(d));
    return out_.back();
  }
  // Taken before a group is added, the size is the index of that group's first control.
  std::size_t size() const { return out_.size(); }
  // Does no range check: k must be below size().
  ControlDesign& at(std::size_t k) { return out_[k]; }

 private:
  // Not owned: the vector must outlive the Table.
  std::vector<ControlDesign>& out_;
};

// The tables below keep their columns aligned so that they read against the layout.
// clang-format off

void AddHeaderRow(Table& t) {
  const Font f = Regular();
  // The cells end at 360 + 375 = 735, 15 units below the top of row 1 at 720, so the heading
  // borders overlap the row beneath. Neighbouring headings overlap by the same 15 units: MHz ends
  // at 480 + 975 = 1455 and Vrv starts at 1440. The one exception is the gap between Vz, which
  // ends at 3975, and Calc, which starts at 4080.
  const int top = 360;
  const int h = 375;
  //    kind    name         left   top  width height text        back      align    border   font
  t.add(kLabel, "Label22_2",   120, top,  375,  345, "Z",         kGrey,    kCenter, kSingle, f, "column heading: row names");
  t.add(kLabel, "Label3",      480, top,  975,  h,   " MHz",      kGrey,    kCenter, kSingle, f, "column heading: frequency, MHz");
  t.add(kLabel, "Label36",    1440, top,  855,  h,   "Vrv",       k3DLight, kCenter, kSingle, f, "column heading: Vrv reading, volts");
  t.add(kLabel, "Label8",     2280, top,  855,  h,   "Vrm",       k3DLight, kCenter, kSingle, f, "column heading: Vrm reading, volts");
  t.add(kLabel, "Label2",     3120, top,  855,  h,   "Vz",        k3DLight, kCenter, kSingle, f, "column heading: Vz reading, volts");
  t.add(kLabel, "Label24",    4080, top,  735,  h,   "Calc",      kGrey,    kCenter, kSingle, f, "column heading: mode buttons, each calculates its row");
  t.add(kLabel, "Label9",     4800, top,  975,  h,   "Z",         k3DLight, kCenter, kSingle, f, "column heading: impedance magnitude, ohms");
  t.add(kLabel, "Label13",    5760, top,  735,  h,   "AngZ",      k3DLight, kCenter, kSingle, f, "column heading: impedance angle, degrees");
  t.add(kLabel, "Label15",    6480, top,  975,  h,   "R",         k3DLight, kCenter, kSingle, f, "column heading: resistance, ohms");
  t.add(kLabel, "Label16",    7440, top,  975,  h,   "X",         k3DLight, kCenter, kSingle, f, "column heading: reactance, ohms");
  // This heading and the next two each span two cells of a row, a narrow name cell and a value
  // cell. Here the name starts at 8400 and the value ends at 8760 + 1095 = 9855, the same as 8400
  // + 1455. A change to one of these widths must be made in AddMeasurementRow too.
  t.add(kLabel, "Label46",    8400, top, 1455,  h,   "Rs or Rp",  kGrey,    kCenter, kSingle, f, "column heading: series or parallel resistance, ohms");
  t.add(kLabel, "Label47",    9840, top, 1575,  h,   "L or C",    kGrey,    kCenter, kSingle, f, "column heading: inductance or capacitance");
  t.add(kLabel, "Label48",   11400, top, 1215,  h,   "D or Q",    kGrey,    kCenter, kSingle, f, "column heading: dissipation factor D or quality factor Q");
  t.add(kLabel, "Label29",   12600, top,  735,  h,   "SWR",       kGrey,    kCenter, kSingle, f, "column heading: standing wave ratio");
  t.add(kLabel, "Label1",    13320, top,  735,  h,   "Rho",       kGrey,    kCenter, kSingle, f, "column heading: reflection coefficient magnitude");
}

// Adds the 18 controls of row i, which must be 1 to 8 for its name label to get a name. Left and
// width repeat the columns of AddHeaderRow; only the top depends on the row.
void AddMeasurementRow(Table& t, int i) {
  const RowNames n = RowControlNames(i);
  const std::string d = std::to_string(i);
  const std::string row = "row " + d + " ";
  const Font f = Regular();
  // Row 1 lies at 720 and row 8 at 720 + 360 * 7 = 3240, ending at 3585. With a pitch of 360 and a
  // height of 345, 15 units stay free between rows.
  const int top = kRowTop + kRowPitch * (i - 1);
  const int h = kRowHeight;
  const std::string ls(engine::Caption(engine::RowMode::Ls));  // a row starts in mode Ls
  // Used for the Z and angle cells only. The angle cell keeps this colour until its first
  // evaluation, when EvaluateRow paints it white or light red.
  const Color zBack = (i == 1 || i == 5) ? kWhite : kWindowBack;
  //    kind      name     left   top  width height text      back         align    border     font
  t.add(kLabel,   n.label,  120,  top,  375, h,  "Z" + d,   kGrey,       kCenter, kNone,     f, row + "name");
  // The box starts with its own name as text, such as "Freq3", until Form_Load puts in the row's
  // default frequency.
  t.add(kTextBox, n.freq,   480,  top,  975, h,  n.freq,    kYellow,     kCenter, kStandard, f, row + "frequency, MHz");
  // The three readings start at 0; EvaluateRow passes each through ZeroSubstituted before solving.
  t.add(kTextBox, n.vrv,   1440,  top,  855, h,  "0",       kYellow,     kCenter, kStandard, f, row + "Vrv reading, volts");
  t.add(kTextBox, n.vrm,   2280,  top,  855, h,  "0",       kYellow,     kCenter, kStandard, f, row + "Vrm reading, volts");
  t.add(kTextBox, n.vz,    3120,  top,  855, h,  "0",       kYellow,     kCenter, kStandard, f, row + "Vz reading, volts");
  // The caption is more than a text: EvaluateRow and CycleRowMode read the row's mode back from
  // it, so it must be one that RowModeOf recognises.
  t.add(kButton,  n.mode,  4080,  top,  735, h,  ls,        kGrey,       kCenter, kNone,     f, row + "equivalent circuit Ls, Cs or Cp; click for the next one and to calculate the row");
  t.add(kLabel,   n.z,     4800,  top,  975, h,  "- - - ",  zBack,       kRight,  kSingle,   f, row + "impedance magnitude, ohms");
  t.add(kLabel,   n.angZ,  5760,  top,  735, h,  "- - - ",  zBack,       kRight,  kSingle,   f, row + "impedance angle, degrees; light red when the readings fit no triangle");
  t.add(kLabel,   n.r,     6480,  top,  975, h,  "- - - ",  kWindowBack, kRight,  kSingle,   f, row + "resistance R, ohms");
  t.add(kLabel,   n.x,     7440,  top,  975, h,  "- - - ",  kWindowBack, kRight,  kSingle,   f, row + "reactance X, ohms");
  // The name cells for resistance, reactive element and factor start out matching mode Ls. From
  // then on CycleRowMode rewrites all three together with the button, so a different starting mode
  // would need all four changed here.
  t.add(kLabel,   n.rsp,   8400,  top,  375, h,  "Rs",      kGrey,       kCenter, kSingle,   f, row + "name of the resistance shown, Rs or Rp");
  t.add(kLabel,   n.rs,    8760,  top, 1095, h,  "- - - ",  kWhite,      kRight,  kSingle,   f, row + "series or parallel resistance, ohms");
  // Display only: the mode is read from the button, so the trailing blank here does no harm and
  // goes at the first click.
  t.add(kLabel,   n.lsp,   9840,  top,  375, h,  "Ls ",     kGrey,       kCenter, kSingle,   f, row + "name of the inductance or capacitance shown, Ls, Cs or Cp");
  t.add(kLabel,   n.lc,   10200,  top, 1215, h,  "- - -",   kWindowBack, kRight,  kSingle,   f, row + "inductance in microhenries or capacitance in pF or nF");
  t.add(kLabel,   n.qd,   11400,  top,  375, h,  "Q",       kGrey,       kCenter, kSingle,   f, row + "name of the factor shown, Q or D");
  t.add(kLabel,   n.dq,   11760,  top,  855, h,  "- - -",   kWindowBack, kCenter, kSingle,   f, row + "quality factor Q or dissipation factor D");
  t.add(kLabel,   n.swl,  12600,  top,  735, h,  "- - -",   kWindowBack, kCenter, kSingle,   f, row + "standing wave ratio");
  t.add(kLabel,   n.ro,   13320,  top,  735, h,  "- - -",   kWindowBack, kCenter, kSingle,   f, row + "reflection coefficient magnitude");
}

// A line runs from (left, top) to (left + width, top + height).
void AddLines(Table& t) {
  const Font f = Regular();
  //    kind   name     left   top  width  height text back         align  border font
  t.add(kLine, "Line1",  120, 3960, 13800, 0,     "",  kWindowBack, kLeft, kNone, f, "line between the rows and the parameters");
  // Zero height makes it horizontal, from 120 to 120 + 1920 = 2040. Line1 likewise runs to 13920,
  // at 3960, between the end of row 8 at 3585 and the parameters at 4200.
  t.add(kLine, "Line2",  120,    0,  1920, 0,     "",  kWindowBack, kLeft, kNone, f, "line along the top edge");
}

// Adds captions and boxes in pairs, with the calibration button and Calc All among them.
// Form_Create fetches the boxes and both buttons by the names given here; the captions are not
// looked up there.
void AddParameterBar(Table& t) {
  const Font f = Regular();
  const int top = 4200;
  const int h = 300;
  //    kind      name          left   top  width height text           back         align    border  font
  t.add(kLabel,   "Label85",     120,  top, 1455, h,   "Parameters:",  kGrey,       kCenter, kNone, PlatformDefault(), "caption of the parameters");
  t.add(kLabel,   "Label4",     1680,  top,  615, h,   "Rm",           kGrey,       kCenter, kNone, f,       "caption of the line resistance");
  t.add(kTextBox, "Rline",      2280,  top,  615, h,   "- - -",        kWindowBack, kCenter, kNone, f,       "line resistance Rm, ohms");
  // Each click fills the number box beside it and the Vsg, MHz, Req and K boxes from the next
  // slot.
  t.add(kButton,  "CalSelect",  3000,  top,  855, h,   "Calib #",      kButtonFace, kCenter, kNone, Small(), "show the next calibration slot");
  t.add(kTextBox, "CalValtxt",  3840,  top,  375, h,   "0",            kWindowBack, kCenter, kNone, f,       "number of the calibration slot shown");
  t.add(kLabel,   "Label40",    4320,  top,  615, h,   "Vsg",          k3DLight,    kCenter, kNone, f,       "caption of the generator voltage");
  t.add(kTextBox, "Vsgtxt",     4920,  top,  495, h,   "1.0",          kWindowBack, kCenter, kNone, f,       "generator voltage of the calibration shown, volts");
  t.add(kLabel,   "Label44",    5520,  top,  615, h,   "MHz",          k3DLight,    kCenter, kNone, f,       "caption of the calibration frequency");
  t.add(kTextBox, "MHztxt",     6120,  top,  735, h,   "- - -",        kWindowBack, kCenter, kNone, f,       "frequency of the calibration shown, MHz");
  t.add(kLabel,   "Label5",     6960,  top,  615, h,   "Req",          kGrey,       kCenter, kNone, f,       "caption of the equivalent resistance");
  // Form_Load replaces this text with the default Req, and selecting a calibration slot replaces
  // it again.
  t.add(kTextBox, "ReqTxt",     7560,  top,  855, h,   "25000",        kWindowBack, kCenter, kNone, f,       "detectors' equivalent resistance Req, ohms");
  t.add(kLabel,   "Label34",    8520,  top,  495, h,   "K1",           k3DLight,    kCenter, kNone, f,       "caption of detector constant K1");
  // The constants are not numbered in the order of the reading columns: K1 belongs to Vz, K2 to
  // Vrv and K3 to Vrm, while the columns run Vrv, Vrm, Vz.
  t.add(kTextBox, "Kv1txt",     9000,  top,  735, h,   "- - -",        kWindowBack, kCenter, kNone, f,       "detector constant K1, of the Vz detector");
  t.add(kLabel,   "Label6",     9840,  top,  495, h,   "K2",           kGrey,       kCenter, kNone, f,       "caption of detector constant K2");
  t.add(kTextBox, "Kv2txt",    10320,  top,  735, h,   "- - -",        kWindowBack, kCenter, kNone, f,       "detector constant K2, of the Vrv detector");
  t.add(kLabel,   "Label35",   11160,  top,  495, h,   "K3",           k3DLight,    kCenter, kNone, f,       "caption of detector constant K3");
  t.add(kTextBox, "Kv3txt",    11640,  top,  735, h,   "- - -",        kWindowBack, kCenter, kNone, f,       "detector constant K3, of the Vrm detector");
  // Taller than the rest of the bar, it ends at 4200 + 375 = 4575, still inside the client height
  // of 4815.
  t.add(kButton,  "btnCalcAll",12960,  top,  975, 375, "Calc All",     kButtonFace, kCenter, kNone, f,       "calculate all eight rows");
}

// These controls exist in the form but are not shown. They can't be dropped as unused: Form_Create
// fetches the Vs1 and Vos boxes and gives the Calibrate button its handler.
void AddHiddenControls(Table& t) {
  const Font f = Regular();
  // Marks where this group begins. After 15 headings, 8 * 18 = 144 row controls, 2 lines and 18
  // parameter controls it is 179.
  const std::size_t first = t.size();
  //    kind       name            left  top width height text         back         align    border     font
  t.add(kButton,   "Calibrate",    2520, 0, 1095, 300,  "Calibrate",  kWhite,      kCenter, kNone,     f,       "search for the detector constants");
  t.add(kProgress, "ProgressBar1", 3600, 0, 1095, 255,  "",           kWindowBack, kLeft,   kNone,     f,       "progress of the constant search");
  // The statement goes on below: the reference returned by add is used at once, before the next
  // add can invalidate it.
  t.add(kTextBox,  "Text1",        5160, 0, 1455, 345,  "TotalErr",   kWhite,      kCenter, kStandard, f,       "total error of the constant search")
      .keepsSelection = true;
  t.add(kTextBox,  "Vs1txt",       6600, 0,  855, 345,  "0",          kWindowBack, kCenter, kStandard, f,       "generator value kept in the state file");
  t.add(kLabel,    "Label41",      7560, 0,  615, 255,  "Vos1",       k3DLight,    kLeft,   kNone,     Small(), "caption of detector offset 1");
  // The three offset boxes carry placeholder texts, not numbers.
  t.add(kTextBox,  "Vos1txt",      8160, 0,  735, 255,  "Text5",      kWindowBack, kLeft,   kNone,     Small(), "detector offset 1, volts");
  t.add(kLabel,    "Label42",      9000, 0,  615, 255,  "Vos2",       k3DLight,    kLeft,   kNone,     Small(), "caption of detector offset 2");
  t.add(kTextBox,  "Vos2txt",      9600, 0,  735, 255,  "Text6",      kWindowBack, kLeft,   kNone,     Small(), "detector offset 2, volts");
  t.add(kLabel,    "Label43",     10440, 0,  735, 255,  "Vos3",       k3DLight,    kLeft,   kNone,     Small(), "caption of detector offset 3");
  t.add(kTextBox,  "Vos3txt",     11160, 0,  735, 255,  "Text7",      kWindowBack, kLeft,   kNone,     Small(), "detector offset 3, volts");
  // Hides everything from the mark to the end, indexes 179 to 188 here, so a control added above
  // is hidden without further work. One added before the mark stays visible.
  for (std::size_t k = first; k < t.size(); ++k) t.at(k).visible = false;
}

// clang-format on

}  // namespace

// Puts the row number into fixed name patterns; row 2 gives "Command2" for the mode button and
// "X2" for the reactance. Design and window both call this, so their names can't drift apart.
RowNames RowControlNames(int row) {
  const std::string d = std::to_string(row);
  RowNames n;
  // The name labels follow no pattern and come from the table. The range check keeps a wrong row
  // from reading outside it; the other names are still built for such a row, so callers must check
  // the range themselves.
  n.label = row >= kFirstRow && row <= kLastRow ? std::string(kRowLabelNames[static_cast<std::size_t>(row)]) : "";
  n.freq = "Freq" + d;
  n.vrv = "Vrv" + d + "txt";
  n.vrm = "Vrm" + d + "txt";
  n.vz = "Vz" + d + "txt";
  n.mode = "Command" + d;
  n.z = "Z" + d;
  n.angZ = "AngZ" + d;
  n.r = "R" + d + "lab";
  n.x = "X" + d;
  n.rsp = "Rsp" + d;
  n.rs = "Rs" + d;
  n.lsp = "Lsp" + d;
  n.lc = "LC" + d;
  n.qd = "QD" + d;
  n.dq = "DQ" + d;
  n.swl = "SWL" + d;
  n.ro = "RO" + d;
  return n;
}

namespace {

toolkit::FormDesign BuildAnalyzerDesign() {
  toolkit::FormDesign f;
  f.name = "Base";
  f.caption = "Tavrelle";
  f.clientWidth = 14160;
  f.clientHeight = 4815;
  f.font.family = "MS Sans Serif";
  f.font.points = 12;
  f.font.italic = true;
  f.resizable = false;
  f.maximizeButton = false;
  f.minimizeButton = true;
  f.centred = true;
  f.description = "impedance analyzer: eight measurement rows and the parameters";

  Table t(f.controls);
  AddHeaderRow(t);
  for (int i = kFirstRow; i <= kLastRow; ++i) AddMeasurementRow(t, i);
  AddLines(t);
  AddParameterBar(t);
  AddHiddenControls(t);

  const toolkit::MenuDesign help{"menuHelp", "Help", {}, "show the help text"};
  const toolkit::MenuDesign about{"menuAbout", "About", {}, "show the version and credits"};
  const std::vector<toolkit::MenuDesign> results = {
      {"menuSmithChart", "Smith Chart and Plots...", {}, "show the Smith chart and the plots of the evaluated rows"},
      {"menuExportTouchstone", "Export Touchstone...", {}, "save the evaluated rows as a Touchstone one-port file"},
      {"menuExportCsv", "Export CSV...", {}, "save the evaluated rows with all their values as CSV"},
      {"menuCopyTable", "Copy Table", {}, "copy the eight rows as shown to the clipboard"},
  };
  f.menus = {
      {"menuCalibrate", "Calibrate", {}, "open the calibration window"},
      {"menuResults", "Results", results, "Smith chart, plots and exports of the evaluated rows"},
      {"myHelp", "Help", {help, about}, "help and about"},
      // Beyond the window's design.
      {"menuOptions",
       "Options",
       {{"menuMeterAccuracy", "Meter Accuracy...", {}, "set the accuracy of the voltmeter the readings come from"}},
       "settings of the program"},
      {"menuMeters",
       "Meters",
       {{"menuReadIntoRow", "Read Into Row", {}, "read the row's three readings from the bench meters"},
        {"menuMetersSetUp", "Set Up...", {}, "choose the bench meters the readings come from"}},
       "readings from the bench meters"},
  };
  f.keys = {{"menuReadIntoRow", "Ctrl+R", "read the row's three readings from the bench meters"}};
  return f;
}

}  // namespace

// Built once: every batch run and every opened window starts from a copy.
toolkit::FormDesign AnalyzerDesign() {
  // A local static is initialised at the first call, and by the language's rules only once even if
  // threads call together. Returning by value keeps a caller's changes out of the shared design.
  static const toolkit::FormDesign design = BuildAnalyzerDesign();
  return design;
}

}  // namespace tav::analyzer
