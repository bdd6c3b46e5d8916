// Readings from the bench meters on the desktop: the settings, the Set Up dialog, and
// Read Into Row with its panel, on real widgets (offscreen) over a fake meter backend.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <string>
#include <vector>

#include "app/desktop/desktop_app.hpp"
#include "qt/meter_reader.hpp"
#include "qt/meter_setup.hpp"
#include "qt/meter_setup_dialog.hpp"
#include "qt/qt_renderer.hpp"
#include "store/module1.hpp"
#include "tests/support/fake_meter_backend.hpp"
#include "tests/support/temp_dir.hpp"
#include "windows/analyzer/analyzer_window.hpp"
#include "windows/calibration/calibration_window.hpp"

namespace tav::meters::qt {
namespace {

using tav::testing::FakeMeterBackend;
using tav::testing::TempDir;
using tav::testing::WriteBytes;

// Hands the reader's queued deliveries over.
void Deliver() { QCoreApplication::processEvents(); }

struct SettingsCase {
  const char* what;
  const char* ini;
  MeterSetup expected;
};

class MeterSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(MeterSettingsTest, HandWrittenSettingsReadAsTheDialogWritesThem) {
  const SettingsCase& c = GetParam();
  const TempDir temp;
  const auto file = temp.path() / "Tavrelle.conf";
  WriteBytes(file, c.ini);
  QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
  EXPECT_EQ(LoadMeterSetup(settings), c.expected) << c.what;

  SaveMeterSetup(settings, c.expected);
  QSettings again(QString::fromStdString(file.string()), QSettings::IniFormat);
  EXPECT_EQ(LoadMeterSetup(again), c.expected) << c.what << ", written back";
}

INSTANTIATE_TEST_SUITE_P(
    Files, MeterSettingsTest,
    ::testing::Values(
        SettingsCase{"nothing kept", "", {{"", "", ""}, "", 10}},
        SettingsCase{"a meter per reading",
                     "[meters]\nvrv=uni-t-ut61e-ser:conn=/dev/ttyUSB0\nvrm=metex-m3640d:conn=/dev/ttyUSB1\n"
                     "vz=scpi-dmm:conn=tcp-raw/192.168.1.20/5025\nsettleSeconds=4.5\n",
                     {{"uni-t-ut61e-ser:conn=/dev/ttyUSB0", "metex-m3640d:conn=/dev/ttyUSB1",
                       "scpi-dmm:conn=tcp-raw/192.168.1.20/5025"},
                      "",
                      4.5}},
        SettingsCase{"one meter, blanks around it",
                     "[meters]\nsingle=\"  uni-t-ut61e-ser:conn=/dev/ttyUSB0 \"\n",
                     {{"", "", ""}, "uni-t-ut61e-ser:conn=/dev/ttyUSB0", 10}},
        SettingsCase{"a comma in a meter text", "[meters]\nvrv=drv:conn=a,b\n", {{"drv:conn=a,b", "", ""}, "", 10}},
        SettingsCase{"a settle time that is no time", "[meters]\nsettleSeconds=soon\n", {{"", "", ""}, "", 10}},
        SettingsCase{"a settle time of 0", "[meters]\nsettleSeconds=0\n", {{"", "", ""}, "", 10}},
        SettingsCase{"a negative settle time", "[meters]\nsettleSeconds=-3\n", {{"", "", ""}, "", 10}},
        SettingsCase{"an hour", "[meters]\nsettleSeconds=3600\n", {{"", "", ""}, "", 3600}},
        SettingsCase{"more than an hour", "[meters]\nsettleSeconds=3600.5\n", {{"", "", ""}, "", 10}},
        SettingsCase{"a settle time no clock holds", "[meters]\nsettleSeconds=1e300\n", {{"", "", ""}, "", 10}}));

TEST(MeterText, SplitsAtTheFirstColonAndJoinsBack) {
  EXPECT_EQ(SplitMeterText("scpi-dmm:conn=tcp-raw/h/5025:serialcomm=9600/8n1"),
            (std::pair<std::string, std::string>{"scpi-dmm", "conn=tcp-raw/h/5025:serialcomm=9600/8n1"}));
  EXPECT_EQ(SplitMeterText("uni-t-ut61e"), (std::pair<std::string, std::string>{"uni-t-ut61e", ""}));
  EXPECT_EQ(JoinMeterText("uni-t-ut61e", ""), "uni-t-ut61e");
  EXPECT_EQ(JoinMeterText("", "conn=/dev/ttyUSB0"), "");
  EXPECT_EQ(JoinMeterText("a", "conn=b"), "a:conn=b");
}

// The two windows drawn, a reader over the fake backend, settings in a file of the test's.
class ReadIntoRowTest : public ::testing::Test {
 protected:
  TempDir temp;
  QSettings settings{QString::fromStdString((temp.path() / "Tavrelle.conf").string()), QSettings::IniFormat};
  FakeMeterBackend backend;
  store::Module1 module;
  analyzer::AnalyzerWindow analyzer{module};
  calibration::CalibrationWindow calibration{module};
  tav::qt::QtRenderer renderer;
  std::vector<std::string> told;
  std::unique_ptr<MeterReader> reader;

  void SetUp() override {
    MeterSetup setup;
    setup.meters = {"drv-a:conn=/dev/ttyUSB0", "drv-b:conn=/dev/ttyUSB1", "scpi-dmm:conn=tcp-raw/127.0.0.1/5025"};
    setup.settleSeconds = 4;
    SaveMeterSetup(settings, setup);
    renderer.attach(analyzer.form());
    renderer.attach(calibration.form());
    reader = std::make_unique<MeterReader>(
        backend, settings, renderer, analyzer, calibration,
        [this](const toolkit::Form&, const std::string& text) { told.push_back(text); }, nullptr);
    analyzer.form().show();
  }
  void TearDown() override {
    reader.reset();
    analyzer.form().close();
    calibration.form().close();
  }

  toolkit::TextBox& box(const char* name) { return analyzer.form().get<toolkit::TextBox>(name); }
  std::vector<std::string> row(int i) {
    const std::string d = std::to_string(i);
    return {box(("Vrv" + d + "txt").c_str()).text(), box(("Vrm" + d + "txt").c_str()).text(),
            box(("Vz" + d + "txt").c_str()).text()};
  }
  static RowOutcome Ok(std::array<std::string, 3> texts) { return {false, true, std::move(texts), {}}; }
};

TEST_F(ReadIntoRowTest, CtrlRReadsTheFocusedRowAndOnlyTheLastCallbackChangesIt) {
  analyzer.form().get<toolkit::CommandButton>("Command3").click();  // Cs
  box("Vrm3txt").setFocus();
  analyzer.form().menu("menuReadIntoRow").click();
  ASSERT_TRUE(backend.plan.has_value());
  EXPECT_EQ(backend.plan->meters, (std::array<std::string, 3>{"drv-a:conn=/dev/ttyUSB0", "drv-b:conn=/dev/ttyUSB1",
                                                              "scpi-dmm:conn=tcp-raw/127.0.0.1/5025"}));
  EXPECT_EQ(backend.plan->single, "");
  EXPECT_EQ(backend.plan->settleSeconds, 4);
  ASSERT_NE(reader->panel(), nullptr);
  EXPECT_TRUE(reader->panel()->isVisible());
  const std::vector<std::string> before = row(3);

  backend.row.progress(Progress{Reading::Vrm, "drv-b:conn=/dev/ttyUSB1", false, ""});
  backend.row.progress(Progress{Reading::Vrv, "drv-a:conn=/dev/ttyUSB0", true, "1.2346 V"});
  Deliver();
  const QString status = reader->panel()->statusLabel().text();
  EXPECT_TRUE(status.contains("Vrv from drv-a:conn=/dev/ttyUSB0: 1.2346 V")) << status.toStdString();
  EXPECT_TRUE(status.contains("Waiting for Vrm from drv-b:conn=/dev/ttyUSB1")) << status.toStdString();
  EXPECT_EQ(reader->panel()->statusLabel().accessibleName(), status);
  EXPECT_EQ(row(3), before);

  backend.row.done(Ok({"1.2345", "0.5", "0.01234"}));
  Deliver();
  EXPECT_EQ(row(3), (std::vector<std::string>{"1.2345", "0.5", "0.01234"}));
  EXPECT_EQ(analyzer.form().get<toolkit::CommandButton>("Command3").caption(), "Cs");
  EXPECT_NE(analyzer.form().get<toolkit::Label>("Z3").caption(), "- - -");
  EXPECT_EQ(analyzer.form().focused(), analyzer.form().find("Freq4"));
  EXPECT_EQ(reader->panel(), nullptr);
  EXPECT_FALSE(reader->reading());
  EXPECT_EQ(backend.counts.alive, 0);
  EXPECT_TRUE(told.empty());
}

TEST_F(ReadIntoRowTest, AFailureAfterTwoReadingsChangesNoBoxAndSaysWhy) {
  box("Vz2txt").setFocus();
  const std::vector<std::string> before = row(2);
  analyzer.form().menu("menuReadIntoRow").click();
  backend.row.progress(Progress{Reading::Vrv, "drv-a:conn=/dev/ttyUSB0", true, "1.2346 V"});
  backend.row.progress(Progress{Reading::Vrm, "drv-b:conn=/dev/ttyUSB1", true, "0.5 V"});
  backend.row.done(RowOutcome{false, false, {}, "Vz (scpi-dmm:conn=tcp-raw/127.0.0.1/5025): measures AC volts"});
  Deliver();
  EXPECT_EQ(row(2), before);
  EXPECT_EQ(told, (std::vector<std::string>{"Vz (scpi-dmm:conn=tcp-raw/127.0.0.1/5025): measures AC volts"}));
  EXPECT_EQ(analyzer.form().focused(), analyzer.form().find("Vz2txt"));
  EXPECT_FALSE(reader->reading());
}

TEST_F(ReadIntoRowTest, EscapeCancelsAndWhatTheJobStillSaysIsForNoOne) {
  box("Freq5").setFocus();
  const std::vector<std::string> before = row(5);
  analyzer.form().menu("menuReadIntoRow").click();
  auto done = backend.row.done;
  QTest::keyClick(reader->panel(), Qt::Key_Escape);
  EXPECT_EQ(reader->panel(), nullptr);
  EXPECT_EQ(backend.counts.alive, 0);
  done(Ok({"1", "2", "3"}));
  Deliver();
  EXPECT_EQ(row(5), before);
  EXPECT_TRUE(told.empty());
}

TEST_F(ReadIntoRowTest, ClosingTheWindowEndsTheReading) {
  box("Freq1").setFocus();
  analyzer.form().menu("menuReadIntoRow").click();
  EXPECT_EQ(backend.counts.alive, 1);
  analyzer.form().close();
  EXPECT_FALSE(reader->reading());
  EXPECT_EQ(backend.counts.alive, 0);
}

TEST_F(ReadIntoRowTest, OneMeterAsksForTheProbesBeforeEachReading) {
  MeterSetup setup;
  setup.single = "uni-t-ut61e-ser:conn=/dev/ttyUSB0";
  SaveMeterSetup(settings, setup);
  box("Freq1").setFocus();
  analyzer.form().menu("menuReadIntoRow").click();
  ASSERT_TRUE(backend.plan.has_value());
  EXPECT_EQ(backend.plan->single, "uni-t-ut61e-ser:conn=/dev/ttyUSB0");
  for (const Reading r : {Reading::Vrv, Reading::Vrm, Reading::Vz}) {
    backend.row.moveProbes(r);
    Deliver();
    ReadingPanel& panel = *reader->panel();
    const std::string want = std::string("Move the probes to ") +
                             (r == Reading::Vrv   ? "Vrv"
                              : r == Reading::Vrm ? "Vrm"
                                                  : "Vz") +
                             ", then press Enter";
    EXPECT_EQ(panel.statusLabel().text().toStdString(), want);
    EXPECT_TRUE(panel.continueButton().isVisibleTo(&panel));
    EXPECT_TRUE(panel.continueButton().isDefault());
    panel.continueButton().click();
    EXPECT_FALSE(panel.continueButton().isVisibleTo(&panel));
  }
  EXPECT_EQ(backend.counts.proceeds, 3);
  backend.row.done(Ok({"0.9", "0.4", "0.7"}));
  Deliver();
  EXPECT_EQ(row(1), (std::vector<std::string>{"0.9", "0.4", "0.7"}));
}

TEST_F(ReadIntoRowTest, TheCalibrationWindowTakesItsFocusedReferenceAndEvaluatesNothing) {
  calibration.show();
  auto& form = calibration.form();
  form.get<toolkit::TextBox>("Vrm2txt").setFocus();
  const std::string z = form.get<toolkit::TextBox>("Z2txt").text();
  QWidget* win = renderer.window(form);
  ASSERT_NE(win, nullptr);
  auto* key = win->findChild<QAction*>("keyReadIntoRow");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
  key->trigger();
  ASSERT_EQ(backend.rowsAsked, 1);
  backend.row.done(Ok({"1.2345", "0.5", "-0.25"}));
  Deliver();
  EXPECT_EQ(form.get<toolkit::TextBox>("Vrv2txt").text(), "1.2345");
  EXPECT_EQ(form.get<toolkit::TextBox>("Vrm2txt").text(), "0.5");
  EXPECT_EQ(form.get<toolkit::TextBox>("Vz2txt").text(), "-0.25");
  EXPECT_EQ(form.get<toolkit::TextBox>("Z2txt").text(), z);
  EXPECT_EQ(form.get<toolkit::TextBox>("Vrv1txt").text(), "0");
  EXPECT_EQ(row(1), (std::vector<std::string>{"4.0000", "3.0000", "1.0000"}));
}

struct RefusalCase {
  const char* what;
  MeterSetup setup;
  const char* message;
};

class ReadIntoRowRefusalTest : public ReadIntoRowTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ReadIntoRowRefusalTest, SaysWhyAndReadsNothing) {
  SaveMeterSetup(settings, GetParam().setup);
  box("Freq1").setFocus();
  analyzer.form().menu("menuReadIntoRow").click();
  EXPECT_EQ(backend.rowsAsked, 0);
  EXPECT_EQ(reader->panel(), nullptr);
  EXPECT_EQ(told, (std::vector<std::string>{GetParam().message})) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    SetUps, ReadIntoRowRefusalTest,
    ::testing::Values(
        RefusalCase{"no meter at all", {}, "No bench meters are set up: choose them in Meters > Set Up..."},
        RefusalCase{"Vrm typed",
                    {{"a:conn=x", "", "c:conn=z"}, "", 10},
                    "Vrm has no meter: choose one in Meters > Set Up..., or one meter for all three "
                    "readings."}));

TEST_F(ReadIntoRowTest, EveryRowReadAndNoFocusInOneIsRefused) {
  for (int i = 1; i <= 8; ++i) box(("Vrv" + std::to_string(i) + "txt").c_str()).userEdit("0.3");
  analyzer.form().noteFocus(analyzer.form().find("Rline"));
  analyzer.form().menu("menuReadIntoRow").click();
  EXPECT_EQ(backend.rowsAsked, 0);
  EXPECT_EQ(told, (std::vector<std::string>{"Every row has readings: put the focus in the row to read into."}));
}

TEST_F(ReadIntoRowTest, TheRendererTellsTheModelWhereTheFocusIs) {
  QWidget* win = renderer.window(analyzer.form());
  ASSERT_NE(win, nullptr);
  win->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(win));
  QWidget* vz6 = renderer.widget(box("Vz6txt"));
  vz6->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(analyzer.form().focused(), &box("Vz6txt"));
  box("Freq2").setFocus();
  EXPECT_EQ(QApplication::focusWidget(), renderer.widget(box("Freq2")));
  EXPECT_EQ(analyzer.MeterRow(), 2);
}

TEST(SetUpDialog, EveryControlHasItsNameAndTheDriversComeInTheBackground) {
  FakeMeterBackend backend;
  MeterSetup setup;
  setup.meters = {"uni-t-ut61e-ser:conn=/dev/ttyUSB0", "", ""};
  setup.settleSeconds = 7;
  MeterSetupDialog dialog(backend, setup);
  EXPECT_EQ(dialog.objectName(), "MetersSetUp");
  for (const char* name : {"MeterDriverVrv", "MeterOptionsVrv", "MeterTestVrv", "MeterScanVrv", "MeterResultVrv",
                           "MeterDriverVrm", "MeterDriverVz", "MeterDriverSingle", "MeterTestSingle",
                           "MetersPerReading", "MetersSingle", "MetersSettle", "MetersDevices"}) {
    auto* w = dialog.findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_FALSE(w->accessibleName().isEmpty()) << name;
  }
  EXPECT_EQ(dialog.driverBox(0).currentText(), "uni-t-ut61e-ser");
  EXPECT_EQ(dialog.optionsBox(0).text(), "conn=/dev/ttyUSB0");
  EXPECT_FALSE(dialog.driverBox(MeterSetupDialog::kSingle).isEnabled());
  EXPECT_EQ(dialog.setup(), setup);

  ASSERT_TRUE(backend.drivers);
  backend.drivers(
      DriversOutcome{false, {{"fluke-dmm", "Fluke 18x/28x series"}, {"uni-t-ut61e-ser", "UNI-T UT61E"}}, {}});
  Deliver();
  EXPECT_EQ(dialog.driverBox(1).count(), 2);
  EXPECT_EQ(dialog.driverBox(1).itemText(0), "fluke-dmm");
  EXPECT_EQ(dialog.driverBox(0).currentText(), "uni-t-ut61e-ser");  // what was chosen stays
  EXPECT_EQ(dialog.driverBox(1).currentText(), "");
  EXPECT_EQ(dialog.driverBox(1).completer()->filterMode(), Qt::MatchContains);
}

TEST(SetUpDialog, TestShowsTheReadingOrTheReasonAndScanFillsTheMeter) {
  FakeMeterBackend backend;
  MeterSetup setup;
  setup.meters = {"uni-t-ut61e-ser:conn=/dev/ttyUSB0", "", ""};
  MeterSetupDialog dialog(backend, setup);

  dialog.testButton(0).click();
  EXPECT_EQ(backend.tested, "uni-t-ut61e-ser:conn=/dev/ttyUSB0");
  EXPECT_EQ(backend.testSettle, 10);
  backend.test(TestOutcome{false, true, "1.2345 V", {}});
  Deliver();
  EXPECT_EQ(dialog.resultLabel(0).text(), "1.2345 V");

  dialog.testButton(0).click();
  backend.test(TestOutcome{false, false, {}, "no device found at /dev/ttyUSB0"});
  Deliver();
  EXPECT_EQ(dialog.resultLabel(0).text(), "no device found at /dev/ttyUSB0");

  dialog.driverBox(2).setEditText("scpi-dmm");
  dialog.optionsBox(2).setText("conn=tcp-raw/10.0.0.5/5025");
  dialog.scanButton(2).click();
  EXPECT_EQ(backend.scanned, "scpi-dmm:conn=tcp-raw/10.0.0.5/5025");
  backend.scan(ScanOutcome{false, {{"scpi-dmm:conn=tcp-raw/10.0.0.5/5025", "Keithley 2000"}}, {}});
  Deliver();
  ASSERT_EQ(dialog.devicesList().count(), 1);
  dialog.devicesList().setCurrentRow(0);
  emit dialog.devicesList().itemActivated(dialog.devicesList().item(0));
  EXPECT_EQ(dialog.setup().meters[2], "scpi-dmm:conn=tcp-raw/10.0.0.5/5025");

  dialog.findChild<QRadioButton*>("MetersSingle")->setChecked(true);
  EXPECT_TRUE(dialog.driverBox(MeterSetupDialog::kSingle).isEnabled());
  EXPECT_FALSE(dialog.driverBox(0).isEnabled());
  dialog.driverBox(MeterSetupDialog::kSingle).setEditText("metex-m3640d");
  dialog.optionsBox(MeterSetupDialog::kSingle).setText("conn=/dev/ttyUSB1");
  EXPECT_EQ(dialog.setup(),
            (MeterSetup{{"uni-t-ut61e-ser:conn=/dev/ttyUSB0", "", "scpi-dmm:conn=tcp-raw/10.0.0.5/5025"},
                        "metex-m3640d:conn=/dev/ttyUSB1",
                        10}));
  dialog.findChild<QRadioButton*>("MetersPerReading")->setChecked(true);
  EXPECT_EQ(dialog.setup().single, "");
  Deliver();
  EXPECT_EQ(backend.counts.alive, 1);  // the drivers' list, never answered here
}

TEST(DesktopMeters, TheMetersMenuFollowsOptionsWithCtrlROnReadIntoRow) {
  const TempDir temp;
  ::setenv("TAVRELLE_STATE_DIR", temp.path().c_str(), 1);
  desktop::DesktopApp app(temp.path(), QString::fromStdString((temp.path() / "settings.conf").string()),
                          std::make_unique<FakeMeterBackend>());
  ::unsetenv("TAVRELLE_STATE_DIR");
  app.start();
  QWidget* base = app.renderer().window(app.program().baseForm());
  ASSERT_NE(base, nullptr);
  auto* read = base->findChild<QAction*>("menuReadIntoRow");
  auto* setUp = base->findChild<QAction*>("menuMetersSetUp");
  ASSERT_NE(read, nullptr);
  ASSERT_NE(setUp, nullptr);
  EXPECT_EQ(read->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
  EXPECT_EQ(QString(read->text()).remove('&'), "Read Into Row");
  EXPECT_EQ(QString(setUp->text()).remove('&'), "Set Up...");
  auto* menu = base->findChild<QMenu*>("menuMeters");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(QString(menu->title()).remove('&'), "Meters");
  app.closeAll();
}

}  // namespace
}  // namespace tav::meters::qt
