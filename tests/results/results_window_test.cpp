// The Results window and the Results menu's commands, with real widgets on the
// offscreen platform.
#include "qt/results_window.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDir>
#include <QGraphicsTextItem>
#include <QHelpEvent>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include "app/desktop/desktop_app.hpp"
#include "engine/number_text.hpp"
#include "qt/results_commands.hpp"
#include "qt/results_menu.hpp"
#include "qt/smith_chart_widget.hpp"
#include "results/csv_reader.hpp"
#include "results/smith.hpp"
#include "results/table_text.hpp"
#include "results/touchstone.hpp"
#include "tests/results/solved_rows.hpp"
#include "tests/results/touchstone_reader.hpp"
#include "tests/support/file_size_limit.hpp"
#include "tests/support/temp_dir.hpp"

namespace tav::results::qt {
namespace {

namespace fs = std::filesystem;

// One application for the whole run, ended before the process exits.
class QtEnvironment : public ::testing::Environment {
 public:
  // Runs before the first test. The platform variable has to be set before QApplication is
  // constructed, because Qt chooses its platform plugin there.
  void SetUp() override {
    // A platform chosen from outside is respected; offscreen is the fallback for an unset or empty
    // variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A desktop-sized screen with window frames, as the Results window's placement meets them.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
      // The offscreen plugin reads its screens from this JSON file: one screen of 1920 by 1080
      // with frame margins, so that a window's frameGeometry is larger than its geometry in the
      // placement tests.
      tav::testing::WriteBytes(screenConfig_.path() / "screen.json",
                               R"({"windowFrameMargins": true, "screens": [{"name": "desk", "x": 0, "y": 0,
                                   "width": 1920, "height": 1080, "logicalDpi": 96}]})");
      qputenv("QT_QPA_PLATFORM",
              "offscreen:configfile=" + QByteArray::fromStdString((screenConfig_.path() / "screen.json").string()));
    }
    // QApplication refers to argc and argv for as long as it lives, so they are static instead of
    // locals that end with SetUp.
    static int argc = 1;
    static char name[] = "results_qt_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  // GoogleTest owns this object and deletes it in its own time, so the application is ended here
  // and not left to the destructor.
  void TearDown() override { app_.reset(); }

 private:
  // Declared before app_ and therefore destroyed after it, so the screen configuration stays on
  // disk while the application exists.
  tav::testing::TempDir screenConfig_;
  std::unique_ptr<QApplication> app_;
};

// The initialiser registers the environment during static initialisation, before main can start
// the tests. GoogleTest takes ownership of the pointer, so it must not be deleted here.
const auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class ResultsWindowTest : public ::testing::Test {
 protected:
  testing::RowSolver solver;
  ResultsBook book;
  ExportContext context{"Tavrelle 1.0.0", "2024-05-01T12:00:00Z", 51.4, 95000, 1, 1, 1};
  std::vector<QString> told;
  std::vector<QString> informed;
  // The answer of the save dialog; left empty, it means that the user cancelled.
  QString chosenPath;
  int dialogs = 0;
  QString suggested;
  QString lastFolder;
  std::vector<QString> remembered;
  // Declared last and so destroyed first: the hooks and the context lambda it holds refer to the
  // members above.
  std::unique_ptr<ResultsCommands> commands;

  void SetUp() override {
    DesktopHooks hooks;
    hooks.chooseSavePath = [this](QWidget*, const QString&, const QString& start, const QString&) {
      ++dialogs;
      suggested = start;
      return chosenPath;
    };
    hooks.lastFolder = [this] { return lastFolder; };
    hooks.rememberFolder = [this](const QString& folder) { remembered.push_back(folder); };
    hooks.tell = [this](QWidget*, const QString&, const QString& message) { told.push_back(message); };
    hooks.inform = [this](QWidget*, const QString& title, const QString& message) {
      informed.push_back(title + ": " + message);
    };
    commands = std::make_unique<ResultsCommands>(
        book, [this] { return context; }, hooks);
  }

  // Gives the window the commands hold; the reference is good until that window is closed. Events
  // are processed first so that it is laid out and painted before sizes or pixels are asked for.
  ResultsWindow& openWindow() {
    commands->showResults();
    QApplication::processEvents();
    return *commands->resultsWindow();
  }

  // As the screen shows it: what was painted last, not a fresh painting.
  static QImage OnScreen(QWidget& w) {
    // The widget's corner within its top-level window, since grabWindow takes that window's id and
    // a rectangle relative to it.
    const QPoint at = w.mapTo(w.window(), QPoint(0, 0));
    return w.screen()->grabWindow(w.window()->winId(), at.x(), at.y(), w.width(), w.height()).toImage();
  }
  static QColor PixelAt(QWidget& w, QPointF p) {
    // grab() renders the widget anew, so this shows what it would paint now, not whether a repaint
    // was asked for. OnScreen is for the latter.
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
  // Without a laid-out chart the marker positions and pixels below would prove nothing.
  ASSERT_GT(smith.width(), 100);

  // Rows that were not evaluated are asked too, so a marker too many fails like a missing one.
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
  // y grows downwards on a widget, so row 1 with its positive X lies higher and has the smaller y.
  EXPECT_LT(smith.markerCentre(1)->y(), smith.markerCentre(3)->y());
  EXPECT_EQ(window.series("ZSeries").count(), 3);
  EXPECT_EQ(window.series("SwrSeries").count(), 3);
  EXPECT_LT(window.series("XSeries").at(1).y(), 0);  // row 3, second by frequency

  // Evaluating again moves the marker; a first evaluation adds one.
  const QPointF before = *smith.markerCentre(6);
  book.record(6, solver.solve(6, "Ls", "7.1", "0.35", "0.5", "0.3"));
  book.record(2, solver.solve(2, "Cp", "4.2", "0.05", "0.5", "0.6"));
  // The window catches up on the event loop, not inside record, so events have to run before the
  // new positions are read.
  QApplication::processEvents();
  const QPointF after = *smith.markerCentre(6);
  // A distance of more than 10 pixels cannot be mistaken for rounding.
  EXPECT_GT(std::hypot(after.x() - before.x(), after.y() - before.y()), 10);
  EXPECT_EQ(PixelAt(smith, after), SmithChartWidget::markerColor());
  ASSERT_TRUE(smith.markerCentre(2).has_value());
  EXPECT_EQ(PixelAt(smith, *smith.markerCentre(2)), SmithChartWidget::markerColor());
  // Three rows and the new row 2: recording row 6 again replaced its point instead of adding one.
  EXPECT_EQ(window.series("RSeries").count(), 4);
  // rowAt goes the other way from markerCentre, from a position to the row drawn there.
  EXPECT_EQ(smith.rowAt(after), 6);
}

// The grid is drawn once and kept: a chart resized or given other colours paints what a
// chart made new at that size and in those colours paints.
TEST_F(ResultsWindowTest, ChartPaintsAsANewOneAfterAResizeAndAPaletteChange) {
  book.record(1, solver.solve(1, "Ls", "3.6", "0.3", "0.5", "0.5"));
  book.record(3, solver.solve(3, "Cs", "5.6", "0.3", "0.5", "0.5"));
  // Builds the chart to compare with. Palette, size and rows are set before its first paint, so it
  // cannot hold a grid drawn for other settings.
  auto made = [&](QSize size, const QPalette& palette) {
    auto chart = std::make_unique<SmithChartWidget>();
    chart->setPalette(palette);
    chart->resize(size);
    chart->setRows(book.evaluatedByFrequency());
    return chart;
  };
  QPalette dark;
  dark.setColor(QPalette::Base, Qt::black);
  dark.setColor(QPalette::Mid, Qt::yellow);
  dark.setColor(QPalette::Text, Qt::white);
  const auto chart = made({300, 300}, QPalette());
  // This first grab makes the chart draw its grid at 300 by 300. Without it the resize below would
  // have no kept drawing to outdate.
  const QImage first = chart->grab().toImage();
  // Two charts made alike must paint alike, or the comparisons that follow would mean nothing.
  EXPECT_EQ(first, made({300, 300}, QPalette())->grab().toImage());
  chart->resize(420, 380);
  EXPECT_EQ(chart->grab().toImage(), made({420, 380}, QPalette())->grab().toImage());
  chart->setPalette(dark);
  const QImage darkImage = chart->grab().toImage();
  EXPECT_EQ(darkImage, made({420, 380}, dark)->grab().toImage());
  // Proves that the palette makes a visible difference; otherwise the equality above would also
  // hold for a chart that ignores it.
  EXPECT_NE(darkImage, made({420, 380}, QPalette())->grab().toImage());
}

TEST_F(ResultsWindowTest, RowLabelsOfMarkersOnOneAnotherDoNotOverprint) {
  // Rows 5 to 8 of one impedance, row 4 close by.
  for (int row = 5; row <= 8; ++row) book.record(row, solver.solve(row, "Ls", "7.1", "0.2", "0.5", "0.5"));
  book.record(4, solver.solve(4, "Ls", "7.1", "0.21", "0.5", "0.5"));
  book.record(1, solver.solve(1, "Ls", "3.6", "0.3", "0.5", "0.5"));
  SmithChartWidget& smith = openWindow().smithChart();
  std::vector<QRectF> labels;
  for (const int row : {1, 4, 5, 6, 7, 8}) {
    const auto place = smith.labelPlace(row);
    ASSERT_TRUE(place.has_value()) << row;
    // A label pushed aside to avoid another must still lie wholly within the chart.
    EXPECT_TRUE(QRectF(smith.rect()).contains(place->first)) << row;
    // Compared with the labels collected so far, which covers each pair once.
    for (const QRectF& other : labels) EXPECT_FALSE(place->first.intersects(other)) << row;
    labels.push_back(place->first);
  }
  // The second member is the flag WhatIsShown calls leader; it is false for a label that did not
  // have to move away.
  EXPECT_FALSE(smith.labelPlace(1)->second) << "a marker alone has its label beside it";
  EXPECT_FALSE(smith.labelPlace(2).has_value());
}

// Everything the window shows of its rows: points bit for bit, axis ranges and ticks, markers,
// row labels and the tooltips of markers and points.
struct Shown {
  // One list per series, with x and y as raw bits. Comparing doubles would let 0.0 equal -0.0 and
  // would make a NaN differ from itself.
  std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> points;
  std::vector<std::pair<double, double>> ranges;
  // Filled from the linear axes alone; a logarithmic axis adds just its range.
  std::vector<int> ticks;
  std::vector<std::string> markers;  // per row 1 to 8: centre, label, marker tooltip
  std::vector<QString> pointTips;
  std::vector<std::string> errorBars;
  // The defaulted comparison takes in all members, so a field added here is compared without
  // further code.
  bool operator==(const Shown&) const = default;
};

Shown WhatIsShown(ResultsWindow& window) {
  Shown shown;
  for (const char* name : {"ZSeries", "RSeries", "XSeries", "SwrSeries"}) {
    QXYSeries& series = window.series(name);
    auto& points = shown.points.emplace_back();
    for (const QPointF& p : series.points())
      points.emplace_back(std::bit_cast<std::uint64_t>(p.x()), std::bit_cast<std::uint64_t>(p.y()));
    for (QAbstractAxis* axis : series.attachedAxes()) {
      if (auto* v = qobject_cast<QValueAxis*>(axis)) {
        shown.ranges.emplace_back(v->min(), v->max());
        shown.ticks.push_back(v->tickCount());
      }
      if (auto* l = qobject_cast<QLogValueAxis*>(axis)) shown.ranges.emplace_back(l->min(), l->max());
    }
    for (const QPointF& p : series.points()) {
      QToolTip::hideText();
      emit series.hovered(p, true);
      shown.pointTips.push_back(QToolTip::text());
    }
  }
  for (const auto& bar : window.errorBars()) {
    std::ostringstream out;
    out << bar.series->objectName().toStdString() << " " << std::bit_cast<std::uint64_t>(bar.freq) << " "
        << std::bit_cast<std::uint64_t>(bar.lo) << " " << std::bit_cast<std::uint64_t>(bar.hi);
    shown.errorBars.push_back(out.str());
  }
  SmithChartWidget& smith = window.smithChart();
  for (int row = 1; row <= 8; ++row) {
    std::ostringstream out;
    if (const auto at = smith.markerCentre(row)) {
      const auto [label, leader] = *smith.labelPlace(row);
      out << at->x() << "," << at->y() << " " << label.x() << "," << label.y() << "," << label.width() << " " << leader;
      QToolTip::hideText();
      QHelpEvent help(QEvent::ToolTip, at->toPoint(), smith.mapToGlobal(at->toPoint()));
      QApplication::sendEvent(&smith, &help);
      out << " " << QToolTip::text().toStdString();
    }
    shown.markers.push_back(out.str());
  }
  QToolTip::hideText();
  return shown;
}

TEST_F(ResultsWindowTest, AfterEachChangeShowsWhatAFreshWindowShows) {
  // Each step records these rows, then the open window is compared with one made new.
  struct Row {
    int row;
    const char* mode;
    const char* freq;  // "" for none
    const char* vrv;
  };
  const std::vector<std::pair<const char*, std::vector<Row>>> steps{
      {"first rows", {{1, "Ls", "3.6", "0.3"}, {3, "Cs", "5.6", "0.3"}, {6, "Ls", "7.1", "0.2"}}},
      {"the same again", {{1, "Ls", "3.6", "0.3"}, {3, "Cs", "5.6", "0.3"}, {6, "Ls", "7.1", "0.2"}}},
      {"the same readings in other rows", {{1, "Cs", "5.6", "0.3"}, {3, "Ls", "7.1", "0.2"}, {6, "Ls", "3.6", "0.3"}}},
      {"one reading changed", {{3, "Ls", "7.1", "0.25"}}},
      {"a frequency beyond the others", {{8, "Cp", "21.5", "0.1"}}},
      {"an impedance far above the others", {{2, "Ls", "4.2", "0.01"}}},
      {"a row without a frequency", {{8, "Cp", "", "0.1"}}},
      {"back to the first rows",
       {{1, "Ls", "3.6", "0.3"}, {3, "Cs", "5.6", "0.3"}, {6, "Ls", "7.1", "0.2"}, {8, "Cp", "21.5", "0.1"}}},
  };
  ResultsWindow& window = openWindow();
  for (const auto& [what, rows] : steps) {
    SCOPED_TRACE(what);
    for (const Row& r : rows) {
      auto result = solver.solve(r.row, r.mode, r.freq, r.vrv, "0.5", "0.5");
      if (*r.freq == '\0') result.freq = std::numeric_limits<double>::quiet_NaN();
      book.record(r.row, result);
    }
    QApplication::processEvents();
    ResultsWindow fresh;
    fresh.resize(window.size());
    fresh.setRows(book.evaluatedByFrequency());
    fresh.show();
    QApplication::processEvents();
    ASSERT_EQ(fresh.smithChart().size(), window.smithChart().size());
    const Shown expected = WhatIsShown(fresh);
    ASSERT_FALSE(expected.pointTips.empty());
    EXPECT_TRUE(expected.pointTips.front().startsWith("Row ")) << expected.pointTips.front().toStdString();
    EXPECT_TRUE(WhatIsShown(window) == expected);
    for (const char* name : {"ZSeries", "RSeries", "XSeries", "SwrSeries"}) {
      QXYSeries& series = window.series(name);
      for (QAbstractAxis* axis : series.attachedAxes()) {
        const bool x = axis->orientation() == Qt::Horizontal;
        const auto* v = qobject_cast<QValueAxis*>(axis);
        const auto* l = qobject_cast<QLogValueAxis*>(axis);
        const double lo = v ? v->min() : l->min(), hi = v ? v->max() : l->max();
        for (const QPointF& p : series.points()) {
          EXPECT_LE(lo, x ? p.x() : p.y()) << name;
          EXPECT_GE(hi, x ? p.x() : p.y()) << name;
        }
      }
    }
    EXPECT_TRUE(OnScreen(window.smithChart()) == OnScreen(fresh.smithChart())) << "the Smith chart as painted";
  }
}

// Without a mouse: the table is reached from the window by Tab and the tab key of its
// page, holds every row's values and intervals by frequency, and copies what is selected.
TEST_F(ResultsWindowTest, TableOfTheRowsWithTheirIntervalsReachedByKeyboardAndCopied) {
  book.record(2, solver.solve(2, "Cs", "7.1", "0.3", "0.5", "0.5"));
  analyzer::RowResult first = solver.solve(5, "Ls", "3.6", "0.3", "0.5", "0.5");
  book.record(5, first);
  ResultsWindow& window = openWindow();
  // Alt+T shows the table's page, which follows the rows from then on.
  EXPECT_EQ(window.tabs().tabText(1), "&Table");
  window.tabs().setCurrentIndex(1);
  QTableWidget* table = window.findChild<QTableWidget*>("ResultsTable");
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->isVisible());
  EXPECT_FALSE(table->accessibleName().isEmpty());
  EXPECT_NE(table->focusPolicy() & Qt::TabFocus, 0);
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->item(0, 0)->text(), "5") << "by frequency";
  EXPECT_EQ(table->horizontalHeaderItem(table->columnCount() - 1)->text(), "note");
  const int before = table->columnCount();

  metrology::RowUncertainty u;
  u.z = {51.2, 51.6};
  u.angZ = {83.5, 84.2};
  u.r = {5.0, 6.0};
  u.x = {50.9, 51.3};
  u.illConditioned = true;
  book.attachUncertainty(5, u);
  QApplication::processEvents();
  ASSERT_EQ(table->columnCount(), before + 2 * static_cast<int>(metrology::kIntervalCells.size()));
  EXPECT_EQ(table->horizontalHeaderItem(before - 1)->text(), "|Z| low (ohm)");
  EXPECT_EQ(table->item(0, before - 1)->text(), "51.20");
  EXPECT_EQ(table->item(0, before)->text(), "51.60");
  EXPECT_EQ(table->item(0, before - 1)->data(Qt::AccessibleTextRole).toString(), "|Z| low (ohm) 51.20");
  EXPECT_EQ(table->item(0, table->columnCount() - 1)->text(), "ill-conditioned");
  EXPECT_EQ(table->item(1, before - 1)->text(), "") << "row 2 has no intervals yet";

  // Ctrl+C in the table copies.
  QAction* copy = nullptr;
  for (QAction* a : table->actions()) {
    if (a->shortcut() == QKeySequence(QKeySequence::Copy) && a->shortcutContext() == Qt::WidgetShortcut) copy = a;
  }
  ASSERT_NE(copy, nullptr);
  table->setRangeSelected(QTableWidgetSelectionRange(0, 6, 1, 7), true);
  copy->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "|Z| (ohm)\tAngle (deg)\n51.40\t83.9\n51.40\t-83.9\n");
  table->clearSelection();
  window.copyTable();
  EXPECT_EQ(QGuiApplication::clipboard()->text().count('\n'), 3) << "all of it: the header and both rows";
}

TEST_F(ResultsWindowTest, AnEmptyWindowSaysHowToFillItAndRowsLeftOffTheChartsAreNamed) {
  ResultsWindow& window = openWindow();
  EXPECT_TRUE(window.emptyNote().contains("Calc All")) << window.emptyNote().toStdString();
  EXPECT_EQ(window.chartsNote(), "");
  book.record(3, solver.solve(3, "Ls", "3.6", "0.3", "0.5", "0.5"));
  auto noFrequency = solver.solve(6, "Ls", "", "0.3", "0.5", "0.5");
  noFrequency.freq = std::numeric_limits<double>::quiet_NaN();
  book.record(6, noFrequency);
  auto noRm = solver.solve(7, "Ls", "5", "0.3", "0.5", "0.5", "0");
  book.record(7, noRm);
  QApplication::processEvents();
  EXPECT_EQ(window.emptyNote(), "");
  EXPECT_EQ(window.chartsNote().toStdString(), NotChartedNote(book.evaluatedByFrequency()));
  EXPECT_TRUE(window.chartsNote().startsWith("Row 6: no frequency, on no plot.")) << window.chartsNote().toStdString();
  EXPECT_TRUE(window.chartsNote().contains("Row 7: ")) << window.chartsNote().toStdString();
  EXPECT_FALSE(window.chartsNote().contains("Row 3"));
}

// Rows at one frequency are points of their own: a line between them would read as an
// error bar.
TEST_F(ResultsWindowTest, TheLineJoinsOnlyFrequenciesThatNoOtherRowShares) {
  book.record(1, solver.solve(1, "Ls", "1.8", "0.3", "0.5", "0.5"));
  book.record(2, solver.solve(2, "Ls", "3.6", "0.3", "0.5", "0.5"));
  book.record(3, solver.solve(3, "Ls", "3.6", "0.2", "0.5", "0.6"));
  book.record(4, solver.solve(4, "Ls", "7.1", "0.3", "0.5", "0.5"));
  ResultsWindow& window = openWindow();
  for (const auto& [points, line] : {std::pair{"ZSeries", "ZLine"}, {"RSeries", "RLine"}, {"SwrSeries", "SwrLine"}}) {
    SCOPED_TRACE(points);
    EXPECT_EQ(window.series(points).count(), 4);
    std::vector<double> freqs;
    for (const QPointF& p : window.line(line).points()) freqs.push_back(p.x());
    EXPECT_EQ(freqs, (std::vector<double>{1.8, 7.1}));
  }
}

TEST_F(ResultsWindowTest, AMatchedLoadsMarkerAndLabelLeaveTheCentreLabelClear) {
  // Readings of 0 give |Z| = Rm at 0 degrees: the centre of the chart.
  book.record(1, solver.solve(1, "Ls", "3.6", "0", "0", "0"));
  SmithChartWidget& smith = openWindow().smithChart();
  const auto centre = smith.markerCentre(1);
  ASSERT_TRUE(centre.has_value());
  const QRectF marker(*centre - QPointF(5, 5), QSizeF(10, 10));
  const QRectF rowLabel = smith.labelPlace(1)->first;
  bool found = false;
  for (const auto& [text, box] : smith.gridLabels()) {
    EXPECT_FALSE(box.intersects(rowLabel)) << text.toStdString();
    if (text != "1") continue;
    found = true;
    EXPECT_FALSE(box.intersects(marker));
    EXPECT_LT(std::fabs(box.bottom() - centre->y()), 4) << "beside the centre";
  }
  EXPECT_TRUE(found);
}

TEST_F(ResultsWindowTest, EachExportConfirmsTheFileItWrote) {
  const tav::testing::TempDir temp;
  book.record(1, solver.solve(1, "Ls", "3.6", "0.3", "0.5", "0.5"));
  for (const char* name : {"one.s1p", "one.csv"}) {
    chosenPath = QString::fromStdString((temp.path() / name).string());
    EXPECT_TRUE(QString(name).endsWith("s1p") ? commands->exportTouchstone(nullptr) : commands->exportCsv(nullptr));
  }
  EXPECT_EQ(informed,
            (std::vector<QString>{"Export Touchstone: one.s1p was written.", "Export CSV: one.csv was written."}));
  EXPECT_TRUE(told.empty());
}

// The charts take the window's colours, so that a dark palette gives light text on a
// dark ground there too.
TEST_F(ResultsWindowTest, ChartsFollowTheWindowsPalette) {
  book.record(1, solver.solve(1, "Ls", "3.6", "0.3", "0.5", "0.5"));
  ResultsWindow& window = openWindow();
  QPalette dark = window.palette();
  dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
  dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
  dark.setColor(QPalette::Mid, QColor(0x70, 0x70, 0x70));
  window.setPalette(dark);
  QApplication::processEvents();
  const auto views = window.findChildren<QChartView*>();
  ASSERT_EQ(views.size(), 2);
  for (QChartView* view : views) {
    SCOPED_TRACE(view->objectName().toStdString());
    QChart* chart = view->chart();
    EXPECT_EQ(chart->backgroundBrush().color(), dark.color(QPalette::Base));
    EXPECT_EQ(chart->titleBrush().color(), dark.color(QPalette::Text));
    EXPECT_EQ(chart->legend()->labelColor(), dark.color(QPalette::Text));
    for (QAbstractAxis* axis : chart->axes()) {
      EXPECT_EQ(axis->labelsBrush().color(), dark.color(QPalette::Text));
      EXPECT_EQ(axis->titleBrush().color(), dark.color(QPalette::Text));
      EXPECT_EQ(axis->gridLineColor(), dark.color(QPalette::Mid));
    }
  }
}

TEST_F(ResultsWindowTest, OneInstanceThatForgetsEverythingWhenClosed) {
  ResultsWindow& first = openWindow();
  first.resize(880, 560);
  commands->showResults();
  EXPECT_EQ(commands->resultsWindow(), &first);
  first.close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(commands->resultsWindow(), nullptr);
  book.record(4, solver.solve(4, "Ls", "3.6", "0.3", "0.5", "0.5"));  // no window to tell: fine
  ResultsWindow& second = openWindow();
  EXPECT_NE(second.size(), QSize(880, 560));
  EXPECT_TRUE(second.smithChart().markerCentre(4).has_value());
}

TEST_F(ResultsWindowTest, EscapeAndCtrlWCloseItAndF1AsksForHelp) {
  int helps = 0;
  DesktopHooks hooks;
  hooks.showHelp = [&helps] { ++helps; };
  commands = std::make_unique<ResultsCommands>(
      book, [this] { return context; }, hooks);
  const std::pair<Qt::Key, Qt::KeyboardModifiers> closers[] = {{Qt::Key_Escape, Qt::NoModifier},
                                                               {Qt::Key_W, Qt::ControlModifier}};
  for (const auto& [key, mods] : closers) {
    ResultsWindow& window = openWindow();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(window.windowHandle(), Qt::Key_F1);
    EXPECT_TRUE(window.isVisible());
    QTest::keyClick(window.windowHandle(), key, mods);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(commands->resultsWindow(), nullptr) << key;
  }
  EXPECT_EQ(helps, 2);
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
  // The expected text is made from the same rows and context, so this checks the way to the file
  // and not the format.
  EXPECT_EQ(got.str(), TouchstoneText(book.evaluatedByFrequency(), context).text);

  const fs::path csv = dir / "rows.csv";
  std::ofstream(csv) << "kept\n";
  chosenPath = QString::fromStdString(csv.string());
  {
    // In force until the end of the block, the limit makes the write fail with EFBIG, the error
    // whose text is looked for below. The file is read back without it.
    const tav::testing::FileSizeLimit limit(4);
    EXPECT_FALSE(commands->exportCsv(nullptr));
  }
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].startsWith("The file was not written.")) << told[0].toStdString();
  // The system's own reason, and the file it was about.
  EXPECT_TRUE(told[0].contains(std::strerror(EFBIG))) << told[0].toStdString();
  EXPECT_TRUE(told[0].contains("rows.csv")) << told[0].toStdString();
  // Holds the folder of the Touchstone export alone; the failed CSV export must not add a second
  // entry.
  EXPECT_EQ(remembered, std::vector<QString>{QString::fromStdString(dir.string())}) << "only a written file counts";
  std::ifstream kept(csv);
  std::string line;
  std::getline(kept, line);
  EXPECT_EQ(line, "kept");
}

TEST_F(ResultsWindowTest, DialogSuggestsTodaysNameInTheLastFolderAndTheFolderIsRemembered) {
  const tav::testing::TempDir first, second;
  book.record(1, solver.solve(1, "Ls", "3.6", "0.3", "0.5", "0.5"));
  struct Case {
    const char* what;
    bool (ResultsCommands::*run)(QWidget*);
    const char* suffix;
  };
  // Pointers to the two member functions let both exports go through the same steps.
  for (const Case& c : {Case{"touchstone", &ResultsCommands::exportTouchstone, "s1p"},
                        Case{"csv", &ResultsCommands::exportCsv, "csv"}}) {
    SCOPED_TRACE(c.what);
    remembered.clear();
    lastFolder = QString::fromStdString(first.path().string());
    chosenPath = QString::fromStdString((second.path() / "out").string());
    // The date is taken before and after the export. Around midnight the suggestion may carry
    // either day, so both names are accepted.
    const QDate before = QDate::currentDate();
    ASSERT_TRUE((commands.get()->*c.run)(nullptr));
    const QDate after = QDate::currentDate();
    QStringList names;
    for (const QDate& d : {before, after}) names << QDir(lastFolder).filePath(SuggestedFileName(d, c.suffix));
    EXPECT_TRUE(names.contains(suggested)) << suggested.toStdString();
    EXPECT_EQ(remembered, std::vector<QString>{QString::fromStdString(second.path().string())});
    // The chosen path was plain "out", so the suffix was added by the command.
    EXPECT_TRUE(fs::exists(second.path() / (std::string("out.") + c.suffix)));
  }
  // No folder known yet: the bare name.
  lastFolder.clear();
  chosenPath.clear();  // cancelled: nothing written, nothing remembered
  remembered.clear();
  EXPECT_FALSE(commands->exportCsv(nullptr));
  // With no folder the suggestion begins with the name itself; a path would put something in front
  // of "tavrelle-".
  EXPECT_TRUE(suggested.startsWith("tavrelle-") && suggested.endsWith(".csv")) << suggested.toStdString();
  EXPECT_TRUE(remembered.empty());
  EXPECT_TRUE(told.empty());
}

TEST(SuggestedFileName, DateWithTwoDigitMonthAndDay) {
  EXPECT_EQ(SuggestedFileName(QDate(2026, 12, 22), "s1p"), "tavrelle-2026-12-22.s1p");
  EXPECT_EQ(SuggestedFileName(QDate(2027, 1, 5), "csv"), "tavrelle-2027-01-05.csv");
}

TEST_F(ResultsWindowTest, TouchstoneWithoutPositiveRmOrAnyRowAsksForNoFile) {
  EXPECT_FALSE(commands->exportTouchstone(nullptr));
  EXPECT_FALSE(commands->exportCsv(nullptr));
  // The file's reference is the Rm the rows were evaluated with.
  book.record(1, solver.solve(1, "Ls", "3.6", "0.3", "0.5", "0.5", "0"));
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
  // The order of the members matters: window is made from module1 and menu from window, so they
  // are destroyed in the reverse order, the menu first.
  store::Module1 module1;
  analyzer::AnalyzerWindow window{module1};
  std::vector<QString> told;
  QString chosenPath;
  std::unique_ptr<ResultsMenu> menu;

  void SetUp() override {
    DesktopHooks hooks;
    hooks.chooseSavePath = [this](QWidget*, const QString&, const QString&, const QString&) { return chosenPath; };
    hooks.tell = [this](QWidget*, const QString&, const QString& message) { told.push_back(message); };
    menu = std::make_unique<ResultsMenu>(window, "Tavrelle 1.0.0", hooks);
    window.form().show();
    // The three K values differ, so two of them swapped would show in the parameter line that
    // ExportsRecordTheParameterBar looks for.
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
  // Nothing has been evaluated yet, so the window opens without a marker for row 1.
  EXPECT_FALSE(results->smithChart().markerCentre(1).has_value());
  window.btnCalcAll_Click();
  QApplication::processEvents();
  for (int row = 1; row <= 8; ++row) EXPECT_TRUE(results->smithChart().markerCentre(row).has_value()) << row;
  click("menuSmithChart");
  EXPECT_EQ(menu->commands().resultsWindow(), results);
  results->close();
}

// A window closed while its update was still to come, then opened again, follows the
// evaluations after that as the first one did.
TEST_F(ResultsMenuTest, WindowOpenedAgainAfterClosingWithAnUpdatePendingFollowsTheRows) {
  click("menuSmithChart");
  window.btnCalcAll_Click();
  // Closed before events can run, so the update caused by the evaluation is still waiting when its
  // window goes.
  menu->commands().resultsWindow()->close();
  QApplication::processEvents();
  ASSERT_EQ(menu->commands().resultsWindow(), nullptr);
  click("menuSmithChart");
  ResultsWindow* results = menu->commands().resultsWindow();
  ASSERT_NE(results, nullptr);
  // The reopened window is filled from the book, which kept row 2 from the evaluation before the
  // closing.
  const auto before = results->smithChart().markerCentre(2);
  ASSERT_TRUE(before.has_value());
  type("Vz2txt", "0.9");
  // Evaluates row 2 alone, after its Vz has changed, so a window that follows the book must move
  // the marker.
  window.form().get<toolkit::CommandButton>("Command2").click();
  QApplication::processEvents();
  const auto after = results->smithChart().markerCentre(2);
  ASSERT_TRUE(after.has_value());
  EXPECT_NE(*after, *before);
  results->close();
}

TEST_F(ResultsMenuTest, CopyTablePutsTheRowsOnTheClipboardAsPlainNumbersUnderHeadingsWithUnits) {
  for (const char* k : {"Kv1txt", "Kv2txt", "Kv3txt"}) type(k, "1");
  type("Freq2", "3.6");
  type("Vrv2txt", "0.3");
  type("Vrm2txt", "0.5");
  type("Vz2txt", "0.5");
  window.form().get<toolkit::CommandButton>("Command2").click();
  click("menuCopyTable");
  const QString text = QGuiApplication::clipboard()->text();
  const QStringList lines = text.split('\n');
  ASSERT_EQ(lines.size(), 11);  // parameters, header, eight rows, and the empty rest after the last line end
  EXPECT_EQ(lines[10], "");
  EXPECT_EQ(lines[0].toStdString(), "Rm\t51.4\tReq\t95000\tK1\t1\tK2\t1\tK3\t1");
  EXPECT_EQ(lines[1].toStdString(),
            "Row\tMHz\tVrv (V)\tVrm (V)\tVz (V)\tMode\t|Z| (ohm)\tAngle (deg)\tR (ohm)\tX (ohm)\tRs (ohm)\tRp (ohm)\t"
            "L (uH)\tC (pF)\tQ\tD\tSWR\tRho\tnote");
  EXPECT_EQ(lines[3].toStdString(),
            "2\t3.6\t0.3\t0.5\t0.5\tCs\t51.40\t-83.9\t5.51\t-51.10\t5.51\t\t\t865.09\t\t0.11\t18.62\t0.898\t");
  EXPECT_EQ(lines[2].split('\t').back(), "not evaluated");
  EXPECT_EQ(text.toStdString(), TabSeparated(CopiedTable(window.form(), menu->book())));
}

TEST_F(ResultsMenuTest, ExportsRecordTheParameterBar) {
  const tav::testing::TempDir temp;
  const fs::path dir = temp.path();
  window.btnCalcAll_Click();
  chosenPath = QString::fromStdString((dir / "all.s1p").string());
  click("menuExportTouchstone");
  std::ifstream in(dir / "all.s1p");
  const std::string s1p{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The 51.4 typed as Rm ends up as the reference resistance in the option line, the one beginning
  // with #.
  EXPECT_NE(s1p.find("! K1 = 1.01, K2 = 1.08, K3 = 1.04\n# MHZ S RI R 51.4\n"), std::string::npos) << s1p;
  // Six lines of comments and options, then one line for each of the eight rows.
  EXPECT_EQ(std::count(s1p.begin(), s1p.end(), '\n'), 6 + 8);
  chosenPath = QString::fromStdString((dir / "all.csv").string());
  click("menuExportCsv");
  EXPECT_TRUE(fs::exists(dir / "all.csv"));
  EXPECT_TRUE(told.empty());
}

// The exports as the user meets them: rows typed, clicked, exported.
class ResultsMenuExport : public ResultsMenuTest {
 protected:
  tav::testing::TempDir temp;

  // Types the readings of row i into their boxes. Nothing is evaluated until a button is clicked.
  void row(int i, const std::string& freq, const std::string& vrv = "0.3", const std::string& vrm = "0.5",
           const std::string& vz = "0.5") {
    const std::string n = std::to_string(i);
    type("Freq" + n, freq);
    type("Vrv" + n + "txt", vrv);
    type("Vrm" + n + "txt", vrm);
    type("Vz" + n + "txt", vz);
  }
  // Evaluates row i by its own button, which also makes it the row evaluated last.
  void clickMode(int i) { window.form().get<toolkit::CommandButton>("Command" + std::to_string(i)).click(); }
  // The file is read back under the name given, so the name needs its suffix: without one the
  // export would write to a longer name.
  std::string exported(const char* item, const char* name) {
    chosenPath = QString::fromStdString((temp.path() / name).string());
    click(item);
    return tav::testing::ReadBytes(temp.path() / name);
  }
};

TEST_F(ResultsMenuExport, RowsWithoutAFrequencyAreLeftOutOfBothFilesAndTheMessageSaysWhich) {
  row(3, "");
  row(5, "abc");
  row(7, " . ");
  row(8, "14 MHz");  // a number the window reads as 14: kept
  window.btnCalcAll_Click();

  const auto file = testing::ReadTouchstone(exported("menuExportTouchstone", "rows.s1p"));
  // Eight rows less the three without a number in the frequency box.
  ASSERT_EQ(file.points.size(), 5u);
  for (const auto& p : file.points) EXPECT_GT(p.freqHz, 0);
  // Touchstone points are compared in hertz, 14 MHz being 14e6; it comes last because the points
  // are sorted by frequency.
  EXPECT_EQ(file.points.back().freqHz, 14e6);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].toStdString(), "rows.s1p was written.\n3 rows without a frequency were left out: rows 3, 5 and 7.");

  const std::string csv = exported("menuExportCsv", "rows.csv");
  const CsvParse parsed = ParseCsv(csv);
  ASSERT_TRUE(parsed.ok);
  ASSERT_EQ(parsed.records.size(), 1u + 5u);
  for (std::size_t i = 1; i < parsed.records.size(); ++i) {
    // Field 0 is the row number and field 1 the frequency. Row 3 must be absent, and no row may
    // appear at 0 or as NaN in place of a missing frequency.
    EXPECT_NE(parsed.records[i].fields[0], "3");
    EXPECT_NE(parsed.records[i].fields[1], "0") << "a row at 0 MHz";
    EXPECT_NE(parsed.records[i].fields[1], "NaN");
  }
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1].toStdString(), "rows.csv was written.\n3 rows without a frequency were left out: rows 3, 5 and 7.");
}

TEST_F(ResultsMenuExport, NoRowWithAFrequencyWritesNothing) {
  for (int i = 1; i <= 8; ++i) type("Freq" + std::to_string(i), "");
  // Evaluates one row, so the message speaks of row 2 and not of the other seven empty boxes.
  clickMode(2);
  chosenPath = QString::fromStdString((temp.path() / "none.s1p").string());
  click("menuExportTouchstone");
  click("menuExportCsv");
  // A path had been chosen, so an empty directory shows that the exports themselves declined to
  // write.
  EXPECT_TRUE(fs::is_empty(temp.path()));
  ASSERT_EQ(told.size(), 2u);
  for (const QString& t : told) {
    EXPECT_EQ(t.toStdString(),
              "No evaluated row has a frequency, so there is nothing to export.\n"
              "1 row without a frequency was left out: row 2.");
  }
}

TEST_F(ResultsMenuExport, OfRowsAtOneFrequencyTouchstoneKeepsTheLastEvaluatedAndCsvKeepsAll) {
  row(1, "2.5");  // away from the frequency the three rows share
  row(2, "3.6", "0.3", "0.5", "0.5");
  row(6, "3.6", "0.2", "0.5", "0.6");
  row(7, "3.6", "0.1", "0.5", "0.45");
  window.btnCalcAll_Click();
  clickMode(6);  // evaluated last
  // Copied from the book for the comparison with the point read back from the file.
  const analyzer::RowResult kept = menu->book().row(6);

  const auto file = testing::ReadTouchstone(exported("menuExportTouchstone", "same.s1p"));
  std::vector<double> freqs;
  for (const auto& p : file.points) freqs.push_back(p.freqHz);
  // Looks for a neighbour pair whose first value is not smaller than the second. Reaching the end
  // means strictly increasing; two equal frequencies would be found as well.
  EXPECT_TRUE(std::adjacent_find(freqs.begin(), freqs.end(), std::greater_equal<>()) == freqs.end())
      << "frequencies not strictly increasing";
  // Three of the eight rows share 3.6 MHz and two of them are dropped, which leaves six points.
  ASSERT_EQ(file.points.size(), 6u);
  // An exact search: rounding on the way from 3.6 MHz to hertz would already fail here.
  const auto at = std::find(freqs.begin(), freqs.end(), 3.6e6);
  ASSERT_NE(at, freqs.end());
  // The file holds reflection coefficients, so the impedance is worked back from s11 and the
  // file's own reference.
  const auto z = testing::ImpedanceOf(file.points[static_cast<std::size_t>(at - freqs.begin())].s11, file.reference);
  // The tolerance is relative to |Z|, not to r or x, since one of them may be much smaller than
  // the other.
  EXPECT_NEAR(z.real(), kept.r, 1e-9 * kept.zmag);
  EXPECT_NEAR(z.imag(), kept.x, 1e-9 * kept.zmag);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].toStdString(),
            "same.s1p was written.\nRows 2, 6 and 7 have the same frequency, 3.6 MHz: only row 6, evaluated last, "
            "was kept.");

  const CsvParse csv = ParseCsv(exported("menuExportCsv", "same.csv"));
  ASSERT_TRUE(csv.ok);
  EXPECT_EQ(csv.records.size(), 1u + 8u);
  // Still the one message from the Touchstone export; a CSV with nothing left out is written
  // silently.
  EXPECT_EQ(told.size(), 1u) << "nothing left out of the CSV";
}

TEST_F(ResultsMenuExport, AFoldedRowsLineSaysSo) {
  row(4, "1.8", "0.2", "0.2", "0.9");
  window.btnCalcAll_Click();
  // One folded and one unfolded row are required, or a file with the mark on all lines, or on
  // none, could pass.
  ASSERT_TRUE(menu->book().row(4).folded);
  ASSERT_FALSE(menu->book().row(1).folded);
  const std::string s1p = exported("menuExportTouchstone", "fold.s1p");
  std::istringstream lines(s1p);
  std::string line;
  int data = 0;
  while (std::getline(lines, line)) {
    // Skips blank, comment and option lines. The mark on a folded row follows the numbers, so
    // looking at the first character is enough.
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    ++data;
    const double freq = std::stod(line.substr(0, line.find(' ')));
    // The mark " ! folded" is 9 characters long and must end the line. The size test comes first
    // because size() is unsigned and size() - 9 would wrap on a shorter line.
    const bool marked = line.size() > 9 && line.compare(line.size() - 9, 9, " ! folded") == 0;
    for (int i = 1; i <= 8; ++i) {
      // The line is matched to its row by frequency, which must read back as exactly the same
      // double.
      if (menu->book().row(i).freq == freq) {
        EXPECT_EQ(marked, menu->book().row(i).folded) << line;
      }
    }
  }
  // Guards against a loop that passes because it met too few data lines.
  EXPECT_EQ(data, 8);
}

// Rm changed and another calibration selected without evaluating, a row edited: every
// export still says what the rows were evaluated with, and which row no longer matches
// its boxes.
TEST_F(ResultsMenuExport, ExportsGiveTheParametersTheRowsWereEvaluatedWithAndMarkAnEditedRow) {
  for (int i = 1; i <= 8; ++i) row(i, std::to_string(i) + ".5");
  window.btnCalcAll_Click();
  type("Rline", "50");
  window.form().get<toolkit::CommandButton>("CalSelect").click();
  ASSERT_NE(window.form().get<toolkit::TextBox>("Kv2txt").text(), "1.08") << "the calibration changed nothing";
  type("Vz3txt", "0.7");

  click("menuCopyTable");
  const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
  ASSERT_EQ(lines.size(), 11);
  EXPECT_EQ(lines[0].toStdString(), "Rm\t51.4\tReq\t95000\tK1\t1.01\tK2\t1.08\tK3\t1.04");
  for (int i = 1; i <= 8; ++i) {
    const QStringList cells = lines[i + 1].split('\t');
    EXPECT_EQ(cells.back(), i == 3 ? "edited" : "") << "row " << i;
    EXPECT_EQ(cells[4], "0.5") << "row " << i << ": the Vz it was evaluated with";
  }

  const std::string s1p = exported("menuExportTouchstone", "made.s1p");
  EXPECT_NE(s1p.find("! Rm = 51.4 ohm\n! Req = 95000 ohm\n! K1 = 1.01, K2 = 1.08, K3 = 1.04\n"
                     "! Row 3 left out: edited since its evaluation\n# MHZ S RI R 51.4\n"),
            std::string::npos)
      << s1p;
  const auto file = testing::ReadTouchstone(s1p);
  ASSERT_EQ(file.points.size(), 7u);
  for (const auto& p : file.points) {
    const analyzer::RowResult& r = menu->book().row(static_cast<int>(p.freqHz / 1e6));
    ASSERT_NE(r.row, 3);
    const auto z = testing::ImpedanceOf(p.s11, file.reference);
    EXPECT_NEAR(z.real(), r.r, 1e-9 * r.zmag) << "row " << r.row;
    EXPECT_NEAR(z.imag(), r.x, 1e-9 * r.zmag) << "row " << r.row;
  }
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].toStdString(),
            "made.s1p was written.\nRow 3 was edited since its evaluation: it was left out; evaluate it again to "
            "export it.");

  const CsvParse csv = ParseCsv(exported("menuExportCsv", "made.csv"));
  ASSERT_TRUE(csv.ok);
  ASSERT_EQ(csv.records.size(), 1u + 8u);
  const auto& header = csv.records[0].fields;
  const auto rm = std::find(header.begin(), header.end(), "rm_ohm");
  ASSERT_NE(rm, header.end());
  EXPECT_EQ(std::vector<std::string>(rm, rm + 5), (std::vector<std::string>{"rm_ohm", "req", "k1", "k2", "k3"}));
  EXPECT_EQ(header.back(), "note");
  const auto at = static_cast<std::size_t>(rm - header.begin());
  for (std::size_t i = 1; i < csv.records.size(); ++i) {
    const auto& f = csv.records[i].fields;
    EXPECT_EQ(std::vector<std::string>(f.begin() + static_cast<std::ptrdiff_t>(at),
                                       f.begin() + static_cast<std::ptrdiff_t>(at) + 5),
              (std::vector<std::string>{"51.4", "95000", "1.01", "1.08", "1.04"}));
    EXPECT_EQ(f.back(), f[0] == "3" ? "edited" : "") << "row " << f[0];
  }
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1].toStdString(),
            "made.csv was written.\nRow 3 was edited since its evaluation: its line is marked edited.");

  // One row evaluated with the parameters now in the bar: the rows no longer share one
  // reference, and the file is not written.
  clickMode(5);
  chosenPath = QString::fromStdString((temp.path() / "mixed.s1p").string());
  click("menuExportTouchstone");
  EXPECT_FALSE(fs::exists(temp.path() / "mixed.s1p"));
  ASSERT_EQ(told.size(), 3u);
  EXPECT_TRUE(told[2].contains("Evaluate rows 1, 2, 4, 6, 7 and 8 again")) << told[2].toStdString();
  click("menuCopyTable");
  const QStringList mixed = QGuiApplication::clipboard()->text().split('\n');
  const RowParameters five = ParametersOf(menu->book().row(5));
  EXPECT_EQ(mixed[0].toStdString(), "Rm\t50\tReq\t" + engine::NumberToText(five.req) + "\tK1\t" +
                                        engine::NumberToText(five.k1) + "\tK2\t" + engine::NumberToText(five.k2) +
                                        "\tK3\t" + engine::NumberToText(five.k3));
  const std::string before = "evaluated with Rm 51.4, Req 95000, K1 1.01, K2 1.08, K3 1.04";
  EXPECT_EQ(mixed[2].split('\t').back().toStdString(), before);
  EXPECT_EQ(mixed[4].split('\t').back().toStdString(), "edited; " + before);
  EXPECT_EQ(mixed[6].split('\t').back().toStdString(), "");
}

TEST_F(ResultsMenuExport, ATouchstoneFileOfEditedRowsOnlyIsNotWritten) {
  row(2, "3.6");
  clickMode(2);
  type("Vz2txt", "0.55");
  chosenPath = QString::fromStdString((temp.path() / "edited.s1p").string());
  click("menuExportTouchstone");
  EXPECT_TRUE(fs::is_empty(temp.path()));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].toStdString(),
            "No evaluated row is left to export.\nRow 2 was edited since its evaluation: it was left out; evaluate it "
            "again to export it.");
  type("Vz2txt", "0.5");  // as it was evaluated
  click("menuExportTouchstone");
  EXPECT_TRUE(fs::exists(temp.path() / "edited.s1p"));
}

// The desktop program with its state file in `dir`, not in the user's own place.
std::unique_ptr<desktop::DesktopApp> DesktopIn(const fs::path& dir) {
  ::setenv("TAVRELLE_STATE_DIR", dir.c_str(), 1);
  // The variable is set around the constructor alone, so later code does not see it. It must
  // therefore be read before the constructor returns.
  auto app = std::make_unique<desktop::DesktopApp>(dir);
  ::unsetenv("TAVRELLE_STATE_DIR");
  app->start();
  return app;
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
    // The captions as shown: '&' only marks the access key.
    titles << QString(top->text()).remove('&');
    if (top->menu() == nullptr) continue;
    for (QAction* item : top->menu()->actions()) {
      if (QString(item->text()).remove('&') == "Smith Chart and Plots...") smith = item;
    }
  }
  EXPECT_EQ(titles, (QStringList{"Calibrate", "Results", "Help", "Options", "Meters"}));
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

TEST(DesktopResults, ResultsWindowOpensBesideTheAnalyzerWindowWithinTheScreen) {
  // temp has to be declared before the program, so that the directory with the state file is
  // removed after the program has ended.
  const tav::testing::TempDir temp;
  const auto desktop = DesktopIn(temp.path());
  // In front of :: a name is looked up among namespaces and types, so the local variable desktop
  // does not hide the namespace desktop.
  desktop::DesktopApp& app = *desktop;
  QWidget* base = app.renderer().window(app.program().baseForm());
  ASSERT_NE(base, nullptr);
  // In the top left corner the analyzer window leaves its free space to the right and below, where
  // the Results window can go.
  base->move(base->screen()->availableGeometry().topLeft());
  QApplication::processEvents();
  app.program().baseForm().menu("menuSmithChart").click();
  QApplication::processEvents();
  ResultsWindow* results = app.results().commands().resultsWindow();
  ASSERT_NE(results, nullptr);
  // frameGeometry includes the title bar and borders, so the frames may not overlap either. The
  // size checked further down is without the frame.
  EXPECT_FALSE(results->frameGeometry().intersects(base->frameGeometry()))
      << "results at " << results->x() << "," << results->y() << " over the analyzer window";
  EXPECT_TRUE(base->screen()->availableGeometry().contains(results->frameGeometry()));
  EXPECT_EQ(results->size(), QSize(1000, 520)) << "there is room for all of it";
  app.closeAll();
}

TEST(DesktopResults, ClosingTheAnalyzerWindowClosesTheResultsWindowAndEndsTheRun) {
  const tav::testing::TempDir temp;
  const auto desktop = DesktopIn(temp.path());
  desktop::DesktopApp& app = *desktop;
  toolkit::Form& base = app.program().baseForm();
  base.menu("menuSmithChart").click();
  QApplication::processEvents();
  // A QPointer turns null when its object is deleted, so the check below is valid whether the
  // window is gone or just hidden.
  QPointer<ResultsWindow> results = app.results().commands().resultsWindow();
  ASSERT_NE(results, nullptr);
  app.renderer().window(base)->close();  // the title bar's close box
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(results.isNull() || !results->isVisible());
  EXPECT_EQ(app.results().commands().resultsWindow(), nullptr);
  EXPECT_TRUE(app.program().finished()) << "the Results window keeps no run alive";
  EXPECT_TRUE(fs::exists(temp.path() / "RFinit"));
}

TEST(DesktopResults, WithTheHelpWindowOpenTheResultsWindowStillGoesWithTheAnalyzerWindow) {
  const tav::testing::TempDir temp;
  const auto desktop = DesktopIn(temp.path());
  desktop::DesktopApp& app = *desktop;
  toolkit::Form& base = app.program().baseForm();
  base.menu("menuHelp").click();
  base.menu("menuSmithChart").click();
  QApplication::processEvents();
  ASSERT_NE(app.results().commands().resultsWindow(), nullptr);
  // Closed through the program's form here, not through its widget as in the test above.
  base.close();
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(app.results().commands().resultsWindow(), nullptr);
  EXPECT_TRUE(app.program().help().form().isOpen()) << "Help keeps its own lifetime";
  // Help alone keeps the run going; once it is closed below, finished() turns true.
  EXPECT_FALSE(app.program().finished());
  app.program().help().form().close();
  EXPECT_TRUE(app.program().finished());
}

TEST(PlaceBeside, TheFirstSideWhereItFitsElseTheRoomiestAndAlwaysOnTheScreen) {
  const QRect screen(0, 0, 1920, 1080);
  const QSize size(1000, 520);
  struct Case {
    const char* what;
    QRect anchor;
    QSize size;
    QRect expected;
  } cases[] = {
      {"room on the right", {0, 0, 600, 400}, size, {608, 0, 1000, 520}},
      {"room on the left only", {1300, 100, 600, 400}, size, {292, 100, 1000, 520}},
      {"room below only", {600, 50, 600, 400}, size, {600, 458, 1000, 520}},
      {"room above only", {600, 600, 600, 400}, size, {600, 72, 1000, 520}},
      {"room nowhere whole: shrunk on the roomiest side", {500, 200, 900, 700}, size, {1408, 200, 512, 520}},
      {"too little room anywhere: smallest, over it on the right", {200, 100, 1500, 900}, size, {1440, 100, 480, 520}},
      {"too little room anywhere: smallest, over it on the left", {390, 100, 1520, 900}, size, {0, 100, 480, 520}},
      {"too little room anywhere: smallest, over its foot", {400, 380, 1120, 320}, size, {400, 680, 1000, 400}},
      {"below the screen's foot: lifted", {0, 900, 600, 400}, size, {608, 560, 1000, 520}},
      {"above the screen's top: lowered", {0, -40, 600, 400}, size, {608, 0, 1000, 520}},
      {"larger than the screen: cut to it", {0, 0, 100, 100}, {4000, 3000}, {108, 0, 1812, 1080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect got = PlaceBeside(c.anchor, c.size, screen, QSize(480, 400));
    EXPECT_EQ(got, c.expected) << got.x() << "," << got.y() << " " << got.width() << "x" << got.height();
    EXPECT_TRUE(screen.contains(got));
    EXPECT_GE(got.width(), std::min(480, c.size.width()));
    EXPECT_GE(got.height(), std::min(400, c.size.height()));
  }
  // A second screen to the right of the first.
  const QRect second(1920, 0, 1280, 1024);
  EXPECT_EQ(PlaceBeside({1920, 0, 600, 400}, {600, 400}, second, QSize(480, 400)), QRect(2528, 0, 600, 400));
}

// The Results window on common screens, with the main window (944 x 321 and its frame)
// centred as it opens: beside it when there is room, else over as little of it as the
// window's least size allows, whole and within the screen.
TEST(PlaceBeside, TheResultsWindowOnCommonScreensAtNoLessThanItsLeastSize) {
  const QSize least = ResultsWindow::kLeastSize;
  const QSize designed = ResultsWindow::kDesignedSize;
  struct Case {
    const char* what;
    QRect screen;
    QRect expected;  // empty: only the rules
  } cases[] = {
      {"1920 x 1080: over the main window's right edge, not squeezed", {0, 0, 1920, 1080}, {1120, 368, 800, 520}},
      {"1366 x 768 less a panel", {0, 27, 1366, 741}, {}},
      {"1280 x 1024", {0, 0, 1280, 1024}, {}},
      {"2560 x 1440: under it, whole", {0, 0, 2560, 1440}, {807, 898, 1000, 520}},
      {"910 x 512, a laptop at a scale of 1.5: its least size, at the edge", {0, 0, 910, 512}, {110, 0, 800, 512}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QSize main(944, 342);
    const QRect anchor(c.screen.center() - QPoint(main.width() / 2, main.height() / 2), main);
    const QRect got = PlaceBeside(anchor, designed, c.screen, least);
    EXPECT_TRUE(c.screen.contains(got)) << got.x() << "," << got.y() << " " << got.width() << "x" << got.height();
    EXPECT_GE(got.width(), std::min(least.width(), c.screen.width()));
    EXPECT_GE(got.height(), std::min(least.height(), c.screen.height()));
    if (!c.expected.isEmpty()) {
      EXPECT_EQ(got, c.expected) << got.x() << "," << got.y() << " " << got.width() << "x" << got.height();
    }
  }
}

// No axis label or title of the charts is cut to "..." at any size the window allows,
// whatever the numbers it shows.
TEST_F(ResultsWindowTest, ChartsCutNoAxisLabelAtAnySizeTheWindowAllows) {
  const char* const freqs[] = {"0.137", "1.8", "3.5", "7.1", "14.2", "21.4", "28.3", "148.27"};
  for (int i = 1; i <= 8; ++i) {
    book.record(i, solver.solve(i, i % 2 ? "Ls" : "Cs", freqs[i - 1], i == 4 ? "0.01" : "0.3", "0.5", "0.5"));
  }
  ResultsWindow& window = openWindow();
  EXPECT_EQ(window.minimumSize(), ResultsWindow::kLeastSize);
  for (const QSize size : {ResultsWindow::kLeastSize, QSize(640, 360), ResultsWindow::kDesignedSize, QSize(800, 1000),
                           QSize(1800, 500), QSize(1900, 1000)}) {
    window.resize(size);
    QApplication::processEvents();
    const QSize shown = window.size();
    EXPECT_GE(shown.width(), ResultsWindow::kLeastSize.width());
    EXPECT_GE(shown.height(), ResultsWindow::kLeastSize.height());
    for (QChartView* view : window.findChildren<QChartView*>()) {
      int labels = 0;
      for (QGraphicsItem* item : view->scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (text == nullptr || !text->isVisible() || text->toPlainText().isEmpty()) continue;
        ++labels;
        EXPECT_FALSE(text->toPlainText().contains("...") || text->toPlainText().contains(QChar(0x2026)))
            << view->objectName().toStdString() << " at " << shown.width() << "x" << shown.height() << ": \""
            << text->toPlainText().toStdString() << "\"";
      }
      EXPECT_GE(labels, 6) << view->objectName().toStdString() << ": title, axis titles and some ticks";
    }
  }
}

}  // namespace
}  // namespace tav::results::qt
