// The Results window and the Results menu's commands, with real widgets on the
// offscreen platform.
#include "qt/results_window.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/desktop/desktop_app.hpp"
#include "qt/results_commands.hpp"
#include "qt/results_menu.hpp"
#include "qt/smith_chart_widget.hpp"
#include "results/table_text.hpp"
#include "results/touchstone.hpp"
#include "tests/results/solved_rows.hpp"
#include "tests/support/file_size_limit.hpp"
#include "tests/support/temp_dir.hpp"

namespace tav::results::qt {
namespace {

namespace fs = std::filesystem;

// One application for the whole run, ended before the process exits.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "results_qt_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

const auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class ResultsWindowTest : public ::testing::Test {
 protected:
  testing::RowSolver solver;
  ResultsBook book;
  ExportContext context{"Tavrelle 1.0.0", "2024-05-01T12:00:00Z", 51.4, 95000, 1, 1, 1};
  std::vector<QString> told;
  QString chosenPath;
  int dialogs = 0;
  std::unique_ptr<ResultsCommands> commands;

  void SetUp() override {
    DesktopHooks hooks;
    hooks.chooseSavePath = [this](QWidget*, const QString&, const QString&) {
      ++dialogs;
      return chosenPath;
    };
    hooks.tell = [this](QWidget*, const QString&, const QString& message) { told.push_back(message); };
    commands = std::make_unique<ResultsCommands>(
        book, [this] { return context; }, hooks);
  }

  ResultsWindow& openWindow() {
    commands->showResults();
    QApplication::processEvents();
    return *commands->resultsWindow();
  }

  static QColor PixelAt(QWidget& w, QPointF p) {
    const QImage image = w.grab().toImage();
    return image.pixelColor(p.toPoint());
  }
};

TEST_F(ResultsWindowTest, DrawsAMarkerForEachEvaluatedRowAndFollowsEvaluations) {
  book.record(1, solver.solve(1, "Ls", "3.6", "0.3", "0.5", "0.5"));
  book.record(3, solver.solve(3, "Cs", "5.6", "0.3", "0.5", "0.5"));
  book.record(6, solver.solve(6, "Ls", "7.1", "0.2", "0.2", "0.9"));
  ResultsWindow& window = openWindow();
  SmithChartWidget& smith = window.smithChart();
  ASSERT_GT(smith.width(), 100);

  for (int row = 1; row <= 8; ++row) {
    SCOPED_TRACE(row);
    const auto at = smith.markerCentre(row);
    ASSERT_EQ(at.has_value(), row == 1 || row == 3 || row == 6);
    if (at) {
      EXPECT_EQ(PixelAt(smith, *at), SmithChartWidget::markerColor());
    }
  }
  // Rows 1 and 3 share |Z| but not the sign of X: mirror images across the real axis.
  EXPECT_NEAR(smith.markerCentre(1)->x(), smith.markerCentre(3)->x(), 1e-9);
  EXPECT_LT(smith.markerCentre(1)->y(), smith.markerCentre(3)->y());
  EXPECT_EQ(window.series("ZSeries").count(), 3);
  EXPECT_EQ(window.series("SwrSeries").count(), 3);
  EXPECT_LT(window.series("XSeries").at(1).y(), 0);  // row 3, second by frequency

  // Evaluating again moves the marker; a first evaluation adds one.
  const QPointF before = *smith.markerCentre(6);
  book.record(6, solver.solve(6, "Ls", "7.1", "0.35", "0.5", "0.3"));
  book.record(2, solver.solve(2, "Cp", "4.2", "0.05", "0.5", "0.6"));
  QApplication::processEvents();
  const QPointF after = *smith.markerCentre(6);
  EXPECT_GT(std::hypot(after.x() - before.x(), after.y() - before.y()), 10);
  EXPECT_EQ(PixelAt(smith, after), SmithChartWidget::markerColor());
  ASSERT_TRUE(smith.markerCentre(2).has_value());
  EXPECT_EQ(PixelAt(smith, *smith.markerCentre(2)), SmithChartWidget::markerColor());
  EXPECT_EQ(window.series("RSeries").count(), 4);
  EXPECT_EQ(smith.rowAt(after), 6);
}

TEST_F(ResultsWindowTest, OneInstanceThatForgetsEverythingWhenClosed) {
  ResultsWindow& first = openWindow();
  first.resize(700, 400);
  commands->showResults();
  EXPECT_EQ(commands->resultsWindow(), &first);
  first.close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(commands->resultsWindow(), nullptr);
  book.record(4, solver.solve(4, "Ls", "3.6", "0.3", "0.5", "0.5"));  // no window to tell: fine
  ResultsWindow& second = openWindow();
  EXPECT_NE(second.size(), QSize(700, 400));
  EXPECT_TRUE(second.smithChart().markerCentre(4).has_value());
}

TEST_F(ResultsWindowTest, ExportsWriteTheFileChosenAndAFailedWriteSaysSo) {
  const tav::testing::TempDir temp;
  const fs::path dir = temp.path();
  book.record(1, solver.solve(1, "Cs", "3.6", "0.3", "0.5", "0.5"));

  chosenPath = QString::fromStdString((dir / "bridge").string());  // no suffix: one is added
  ASSERT_TRUE(commands->exportTouchstone(nullptr));
  std::ifstream in(dir / "bridge.s1p");
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), TouchstoneText(book.evaluatedByFrequency(), context).text);

  const fs::path csv = dir / "rows.csv";
  std::ofstream(csv) << "kept\n";
  chosenPath = QString::fromStdString(csv.string());
  {
    const tav::testing::FileSizeLimit limit(4);
    EXPECT_FALSE(commands->exportCsv(nullptr));
  }
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].startsWith("The file was not written.")) << told[0].toStdString();
  std::ifstream kept(csv);
  std::string line;
  std::getline(kept, line);
  EXPECT_EQ(line, "kept");
}

TEST_F(ResultsWindowTest, TouchstoneWithoutPositiveRmOrAnyRowAsksForNoFile) {
  EXPECT_FALSE(commands->exportTouchstone(nullptr));
  EXPECT_FALSE(commands->exportCsv(nullptr));
  book.record(1, solver.solve(1, "Ls", "3.6", "0.3", "0.5", "0.5"));
  context.rm = 0;
  EXPECT_FALSE(commands->exportTouchstone(nullptr));
  EXPECT_EQ(dialogs, 0);
  ASSERT_EQ(told.size(), 3u);
  EXPECT_TRUE(told[0].contains("No row has been evaluated"));
  EXPECT_TRUE(told[2].contains("positive")) << told[2].toStdString();
}

// The menu wired to a real analyzer window, clicked as a user clicks it.
class ResultsMenuTest : public ::testing::Test {
 protected:
  store::Module1 module1;
  analyzer::AnalyzerWindow window{module1};
  std::vector<QString> told;
  QString chosenPath;
  std::unique_ptr<ResultsMenu> menu;

  void SetUp() override {
    DesktopHooks hooks;
    hooks.chooseSavePath = [this](QWidget*, const QString&, const QString&) { return chosenPath; };
    hooks.tell = [this](QWidget*, const QString&, const QString& message) { told.push_back(message); };
    menu = std::make_unique<ResultsMenu>(window, "Tavrelle 1.0.0", hooks);
    window.form().show();
    for (const auto& [b, text] : {std::pair{"Rline", "51.4"},
                                  {"ReqTxt", "95000"},
                                  {"Kv1txt", "1.01"},
                                  {"Kv2txt", "1.08"},
                                  {"Kv3txt", "1.04"}}) {
      type(b, text);
    }
  }
  void type(const std::string& name, const std::string& text) {
    window.form().get<toolkit::TextBox>(name).userEdit(text);
  }
  void click(const char* item) { window.form().menu(item).click(); }
};

TEST_F(ResultsMenuTest, SmithChartItemOpensTheWindowThatFollowsTheRows) {
  click("menuSmithChart");
  ResultsWindow* results = menu->commands().resultsWindow();
  ASSERT_NE(results, nullptr);
  EXPECT_FALSE(results->smithChart().markerCentre(1).has_value());
  window.btnCalcAll_Click();
  QApplication::processEvents();
  for (int row = 1; row <= 8; ++row) EXPECT_TRUE(results->smithChart().markerCentre(row).has_value()) << row;
  click("menuSmithChart");
  EXPECT_EQ(menu->commands().resultsWindow(), results);
  results->close();
}

TEST_F(ResultsMenuTest, CopyTablePutsTheRowsAsShownOnTheClipboard) {
  for (const char* k : {"Kv1txt", "Kv2txt", "Kv3txt"}) type(k, "1");
  type("Freq2", "3.6");
  type("Vrv2txt", "0.3");
  type("Vrm2txt", "0.5");
  type("Vz2txt", "0.5");
  window.form().get<toolkit::CommandButton>("Command2").click();
  click("menuCopyTable");
  const QString text = QGuiApplication::clipboard()->text();
  const QStringList lines = text.split('\n');
  ASSERT_EQ(lines.size(), 10);  // header, eight rows, and the empty rest after the last line end
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[2].toStdString(),
            "Z2\t3.6\t0.3\t0.5\t0.5\tCs\t51.40\t-83.9\t5.51\t-51.10\tRs\t5.51\tCs\t865.09pF\tD\t0.11\t18.62\t0.898");
  EXPECT_EQ(text.toStdString(), TabSeparated(ShownTable(window.form())));
}

TEST_F(ResultsMenuTest, ExportsRecordTheParameterBar) {
  const tav::testing::TempDir temp;
  const fs::path dir = temp.path();
  window.btnCalcAll_Click();
  chosenPath = QString::fromStdString((dir / "all.s1p").string());
  click("menuExportTouchstone");
  std::ifstream in(dir / "all.s1p");
  const std::string s1p{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(s1p.find("! K1 = 1.01, K2 = 1.08, K3 = 1.04\n# MHZ S RI R 51.4\n"), std::string::npos) << s1p;
  EXPECT_EQ(std::count(s1p.begin(), s1p.end(), '\n'), 6 + 8);
  chosenPath = QString::fromStdString((dir / "all.csv").string());
  click("menuExportCsv");
  EXPECT_TRUE(fs::exists(dir / "all.csv"));
  EXPECT_TRUE(told.empty());
}

// The desktop program as it runs: the Results menu drawn by the renderer and clicked.
TEST(DesktopResults, MenuBarHasResultsBetweenCalibrateAndHelpAndItOpensTheResultsWindow) {
  const tav::testing::TempDir temp;
  const fs::path dir = temp.path();
  ::setenv("TAVRELLE_STATE_DIR", dir.c_str(), 1);  // not the user's own state file
  desktop::DesktopApp app(dir);
  ::unsetenv("TAVRELLE_STATE_DIR");
  app.start();
  QWidget* base = app.renderer().window(app.program().baseForm());
  ASSERT_NE(base, nullptr);
  auto* bar = base->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QStringList titles;
  QAction* smith = nullptr;
  for (QAction* top : bar->actions()) {
    titles << top->text();
    if (top->menu() == nullptr) continue;
    for (QAction* item : top->menu()->actions()) {
      if (item->text() == "Smith Chart and Plots...") smith = item;
    }
  }
  EXPECT_EQ(titles, (QStringList{"Calibrate", "Results", "Help"}));
  ASSERT_NE(smith, nullptr);

  toolkit::Form& form = app.program().baseForm();
  form.get<toolkit::CommandButton>("btnCalcAll").click();
  smith->trigger();
  QApplication::processEvents();
  ResultsWindow* results = app.results().commands().resultsWindow();
  ASSERT_NE(results, nullptr);
  EXPECT_TRUE(results->isVisible());
  for (int row = 1; row <= 8; ++row) EXPECT_TRUE(results->smithChart().markerCentre(row).has_value()) << row;
  app.closeAll();
}

}  // namespace
}  // namespace tav::results::qt
