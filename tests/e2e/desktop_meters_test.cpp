// The desktop program reading a row from fake SCPI meters through the real libsigrok
// helper: settings written beforehand, Ctrl+R, the boxes read back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/desktop/desktop_app.hpp"
#include "meters/meters.hpp"
#include "qt/meter_setup.hpp"
#include "tests/meters/fake_scpi_meter.hpp"
#include "tests/support/temp_dir.hpp"

namespace tav::desktop {
namespace {

using meters::testing::FakeScpiMeter;
using tav::testing::TempDir;

// Far beyond any reading here; the waits end as soon as the reading does.
constexpr int kReadingLimitMs = 60000;

class DesktopMeters : public ::testing::Test {
 protected:
  TempDir dir;
  std::string settingsFile = (dir.path() / "settings.conf").string();
  std::unique_ptr<DesktopApp> app;
  std::ostringstream errors;
  std::streambuf* oldErr = nullptr;

  void start(const meters::qt::MeterSetup& setup) {
    {
      QSettings settings(QString::fromStdString(settingsFile), QSettings::IniFormat);
      meters::qt::SaveMeterSetup(settings, setup);
    }
    ::setenv("TAVRELLE_STATE_DIR", dir.path().c_str(), 1);
    app = std::make_unique<DesktopApp>(dir.path(), QString::fromStdString(settingsFile),
                                       meters::MakeSigrokBackend(TAV_METER_HELPER_PATH));
    ::unsetenv("TAVRELLE_STATE_DIR");
    app->start();
    oldErr = std::cerr.rdbuf(errors.rdbuf());
  }
  void TearDown() override {
    if (oldErr != nullptr) std::cerr.rdbuf(oldErr);
    app.reset();
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a meter helper was left behind";
  }

  toolkit::Form& base() { return app->program().baseForm(); }
  toolkit::TextBox& box(const std::string& name) { return base().get<toolkit::TextBox>(name); }
  std::vector<std::string> row(int i) {
    const std::string d = std::to_string(i);
    return {box("Vrv" + d + "txt").text(), box("Vrm" + d + "txt").text(), box("Vz" + d + "txt").text()};
  }
  void pressCtrlR() {
    QWidget* window = app->renderer().window(base());
    ASSERT_NE(window, nullptr);
    auto* action = window->findChild<QAction*>("menuReadIntoRow");
    ASSERT_NE(action, nullptr);
    ASSERT_EQ(action->shortcut(), QKeySequence("Ctrl+R"));
    action->trigger();
  }
  bool readingEnds() {
    return QTest::qWaitFor([this] { return !app->meterReader().reading(); }, kReadingLimitMs);
  }
};

TEST_F(DesktopMeters, ThreeMetersThatSettleFillTheFocusedRowWithTheirSteadyValues) {
  FakeScpiMeter vrv({"VOLT", {1.31, 1.27, 1.2345, 1.2345, 1.2345}});
  FakeScpiMeter vrm({"VOLT", {0.52, 0.5, 0.5, 0.5}});
  FakeScpiMeter vz({"VOLT", {0.01234}});
  start({{vrv.MeterText(), vrm.MeterText(), vz.MeterText()}, "", 10});
  box("Vrm3txt").setFocus();
  pressCtrlR();
  ASSERT_TRUE(readingEnds());
  EXPECT_EQ(row(3), (std::vector<std::string>{"1.2345", "0.5", "0.01234"})) << errors.str();
  EXPECT_EQ(base().get<toolkit::CommandButton>("Command3").caption(), "Ls");
  EXPECT_NE(base().get<toolkit::Label>("Z3").caption(), "- - -");
  EXPECT_EQ(base().focused(), base().find("Freq4"));
  EXPECT_EQ(errors.str(), "");
}

TEST_F(DesktopMeters, AMeterOnAcChangesNoBoxAndTheLineNamesTheReading) {
  FakeScpiMeter vrv({"VOLT", {1.2345}});
  FakeScpiMeter vrm({"VOLT", {0.5}});
  FakeScpiMeter vz({"VOLT:AC", {0.3}});
  start({{vrv.MeterText(), vrm.MeterText(), vz.MeterText()}, "", 10});
  box("Freq2").setFocus();
  const std::vector<std::string> before = row(2);
  pressCtrlR();
  ASSERT_TRUE(readingEnds());
  EXPECT_EQ(row(2), before);
  const std::string line = errors.str();
  EXPECT_EQ(line.rfind("tavrelle: Vz (" + vz.MeterText() + "): ", 0), 0u) << line;
  EXPECT_NE(line.find("AC"), std::string::npos) << line;
}

TEST_F(DesktopMeters, OneMeterForAllThreeWaitsForTheProbesEachTime) {
  FakeScpiMeter meter({"VOLT", {0.25}});
  start({{"", "", ""}, meter.MeterText(), 10});
  box("Freq1").setFocus();
  pressCtrlR();
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
          auto* panel = app->meterReader().panel();
          return panel != nullptr && panel->continueButton().isVisibleTo(panel);
        },
        kReadingLimitMs));
    app->meterReader().panel()->continueButton().click();
  }
  ASSERT_TRUE(readingEnds());
  EXPECT_EQ(row(1), (std::vector<std::string>{"0.25", "0.25", "0.25"})) << errors.str();
}

TEST_F(DesktopMeters, AnEndRequestedDuringAReadingEndsTheRunAndWritesTheStateFile) {
  FakeScpiMeter silent({"VOLT", {}, FakeScpiMeter::After::Silent});
  start({{silent.MeterText(), silent.MeterText(), silent.MeterText()}, "", 10});
  box("Freq1").setFocus();
  box("Freq1").userEdit("9.99");
  pressCtrlR();
  ASSERT_TRUE(app->meterReader().reading());
  app->requestEnd();
  EXPECT_TRUE(app->program().finished());
  EXPECT_FALSE(app->meterReader().reading());
  EXPECT_EQ(app->program().exitStatus(), 0);
  EXPECT_NE(tav::testing::ReadBytes(dir.path() / "RFinit").find("9.99"), std::string::npos);
}

}  // namespace
}  // namespace tav::desktop
