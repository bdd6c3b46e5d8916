// The rows' uncertainty on the desktop: the worker thread and what it hands back, the
// meter model's dialog and settings, the cells' tooltips, and the Results window's bars
// and Smith regions. Real widgets on the offscreen platform.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <chrono>
#include <cmath>
#include <string>

#include "app/desktop/desktop_app.hpp"
#include "metrology/row_uncertainty.hpp"
#include "qt/control_widgets.hpp"
#include "qt/meter_dialog.hpp"
#include "qt/qt_renderer.hpp"
#include "qt/results_window.hpp"
#include "qt/smith_chart_widget.hpp"
#include "qt/uncertainty_worker.hpp"
#include "tests/results/solved_rows.hpp"
#include "tests/support/decimal_comma_locale.hpp"
#include "tests/support/temp_dir.hpp"
#include "windows/analyzer/uncertainty_notes.hpp"

namespace tav::results::qt {
namespace {

using namespace std::chrono_literals;

// Each test creates its own worker as a local, so the worker goes before the window and the book
// it works on.
class UncertaintyWorkerTest : public ::testing::Test {
 protected:
  testing::RowSolver solver;
  ResultsBook book;
  // Refers into solver, which must therefore be declared before it.
  analyzer::AnalyzerWindow& window = solver.window();

  // Connected before any row is solved, so that the book has the evaluations the tests look up.
  void SetUp() override { RecordEvaluations(window, book); }

  toolkit::Label& label(const std::string& name) { return window.form().get<toolkit::Label>(name); }

  // What the row's cells should say: the intervals of the row as the window solved it.
  analyzer::UncertaintyNotes expected(const metrology::MeterModel& meter) {
    // Reads the window's last evaluation, so this fits only the row solved last, and one must have
    // been solved or there is no mode to read. The intervals are computed on the test's own
    // thread, independently of the worker, and turned into text by NotesOf.
    const analyzer::RowEvaluation& e = window.lastEvaluation();
    const metrology::UncertainRow row{{e.freq, e.vrv, e.vrm, e.vz}, e.parameters, *e.mode};
    return analyzer::NotesOf(metrology::ComputeRowUncertainty(row, meter));
  }
};

TEST_F(UncertaintyWorkerTest, TheEvaluationIsWrittenFirstAndTheIntervalsFollow) {
  UncertaintyWorker worker(window, &book, metrology::kDefaultMeter);
  solver.solve(1, "Cs", "3.6", "0.3", "0.5", "0.5");
  // Read before any waiting: the value itself must not depend on the worker having finished.
  EXPECT_EQ(label("Z1").caption(), "51.40");
  ASSERT_TRUE(worker.waitUntilIdle(20s));
  const analyzer::UncertaintyNotes want = expected(metrology::kDefaultMeter);
  EXPECT_EQ(label("Z1").note(), want.z);
  EXPECT_EQ(label("AngZ1").note(), want.angZ);
  EXPECT_EQ(label("X1").note(), want.x);
  ASSERT_TRUE(book.row(1).uncertainty.has_value());
  // The computed reactance must lie strictly inside its interval, so an interval shrunk to a point
  // fails.
  EXPECT_LT(book.row(1).uncertainty->x.lo, book.row(1).x);
  EXPECT_GT(book.row(1).uncertainty->x.hi, book.row(1).x);
}

TEST_F(UncertaintyWorkerTest, OnlyTheLatestEvaluationOfARowIsShown) {
  UncertaintyWorker worker(window, &book, metrology::kDefaultMeter);
  // Forty evaluations of one row in quick succession, with Vz from 0.30 to 0.69. Results of
  // earlier ones may be ready late, but must not replace the note of the last.
  for (int i = 0; i < 40; ++i) solver.solve(2, "Ls", "3.6", "0.3", "0.5", std::to_string(0.3 + 0.01 * i));
  ASSERT_TRUE(worker.waitUntilIdle(20s));
  EXPECT_EQ(label("Z2").note(), expected(metrology::kDefaultMeter).z);
  EXPECT_EQ(book.row(2).vz, 0.3 + 0.01 * 39);
}

TEST_F(UncertaintyWorkerTest, ANewMeterComputesEveryEvaluatedRowAgain) {
  UncertaintyWorker worker(window, &book, metrology::kDefaultMeter);
  solver.solve(3, "Ls", "3.6", "0.3", "0.5", "0.5");
  ASSERT_TRUE(worker.waitUntilIdle(20s));
  // A meter without gain or offset error shrinks the interval to a point, so both ends read 51.40
  // and the width is 0. The row is not solved again; the change of meter alone must bring this
  // about.
  worker.setMeter({0, 0});
  ASSERT_TRUE(worker.waitUntilIdle(20s));
  EXPECT_EQ(label("Z3").note(), "|Z| 51.40 \u2026 51.40 \u03A9, 95 %");
  EXPECT_EQ(book.row(3).uncertainty->z.width(), 0);
}

// The rows of a Calc All are computed side by side: each still gets its own intervals.
TEST_F(UncertaintyWorkerTest, EveryRowOfACalcAllGetsItsOwnIntervals) {
  UncertaintyWorker worker(window, &book, metrology::kDefaultMeter);
  toolkit::Form& form = window.form();
  for (int i = 1; i <= 8; ++i) {
    const std::string d = std::to_string(i);
    form.get<toolkit::TextBox>("Freq" + d).userEdit(std::to_string(2 * i));
    form.get<toolkit::TextBox>("Vrv" + d + "txt").userEdit("0.3");
    form.get<toolkit::TextBox>("Vrm" + d + "txt").userEdit(std::to_string(0.4 + 0.02 * i));
    form.get<toolkit::TextBox>("Vz" + d + "txt").userEdit(std::to_string(0.7 - 0.03 * i));
  }
  form.get<toolkit::CommandButton>("btnCalcAll").click();
  ASSERT_TRUE(worker.waitUntilIdle(60s));
  for (int i = 1; i <= 8; ++i) {
    SCOPED_TRACE(i);
    const analyzer::RowResult& r = book.row(i);
    ASSERT_TRUE(r.uncertainty.has_value());
    const metrology::UncertainRow alone{
        {r.freq, r.vrv, r.vrm, r.vz}, {r.rm, 95000, 1, 1, 1, 2.2e-8, 4 * std::atan(1.0)}, r.mode};
    const metrology::RowUncertainty want = metrology::ComputeRowUncertainty(alone, metrology::kDefaultMeter);
    for (const metrology::IntervalCell& cell : metrology::kIntervalCells) {
      EXPECT_EQ(((*r.uncertainty).*cell.interval).lo, (want.*cell.interval).lo) << cell.key;
      EXPECT_EQ(((*r.uncertainty).*cell.interval).hi, (want.*cell.interval).hi) << cell.key;
    }
    EXPECT_EQ(label("RO" + std::to_string(i)).note(), analyzer::NotesOf(want).rho);
  }
}

TEST_F(UncertaintyWorkerTest, ARowWithoutReadingsGetsNoInterval) {
  UncertaintyWorker worker(window, &book, metrology::kDefaultMeter);
  solver.solve(4, "Cp", "3.6", "0.3", "0.5", "0.5");
  ASSERT_TRUE(worker.waitUntilIdle(20s));
  ASSERT_FALSE(label("RO4").note().empty());
  solver.solve(4, "Cp", "3.6", "0", "", "0");
  ASSERT_TRUE(worker.waitUntilIdle(20s));
  for (const char* cell : {"Z4", "AngZ4", "R4lab", "X4", "Rs4", "LC4", "DQ4", "SWL4", "RO4"}) {
    EXPECT_TRUE(label(cell).note().empty()) << cell;
  }
  EXPECT_TRUE(book.row(4).evaluated);
  EXPECT_FALSE(book.row(4).uncertainty.has_value());
}

TEST_F(UncertaintyWorkerTest, GoingAwayWithWorkPendingLeavesTheWindowAsItWas) {
  {
    // The inner block destroys the worker right after all rows were asked for, with no wait for
    // the work to end.
    UncertaintyWorker worker(window, &book, metrology::kDefaultMeter);
    window.form().get<toolkit::CommandButton>("btnCalcAll").click();
  }
  // The worker must take its handler off the window, or the next evaluation would call into a
  // destroyed object.
  EXPECT_FALSE(window.onUncertaintyWanted);
  // Gives anything still queued for this thread the chance to arrive; it must not write a note or
  // touch the worker that is gone.
  QCoreApplication::processEvents();
  solver.solve(1, "Cs", "3.6", "0.3", "0.5", "0.5");
  EXPECT_TRUE(label("Z1").note().empty());
}

TEST(MeterSettings, KeptAcrossRunsAndTheDefaultWhereNoneIsValid) {
  const tav::testing::TempDir temp;
  const QString file = QString::fromStdString((temp.path() / "tavrelle.ini").string());
  {
    // The block ends the first QSettings object, which writes its values out, before a second one
    // opens the same file as the next run would.
    QSettings settings(file, QSettings::IniFormat);
    // Nothing is stored yet, so the default is expected.
    EXPECT_EQ(LoadMeter(settings), metrology::kDefaultMeter);
    SaveMeter(settings, {0.25, 0.0005});
  }
  QSettings settings(file, QSettings::IniFormat);
  EXPECT_EQ(LoadMeter(settings), (metrology::MeterModel{0.25, 0.0005}));
  // One invalid value voids the pair: the default comes back whole, although the stored gain is
  // still valid.
  settings.setValue("meter/offsetVolts", "-1");
  EXPECT_EQ(LoadMeter(settings), metrology::kDefaultMeter);
}

TEST(MeterDialog, OkOnlyWhileBothBoxesHoldANumberOfZeroOrMore) {
  MeterDialog dialog({0.5, 0.001});
  EXPECT_EQ(dialog.gainBox().text(), "0.5");
  EXPECT_EQ(dialog.offsetBox().text(), "0.001");
  EXPECT_TRUE(dialog.okButton().isEnabled());
  // The offset box stays valid throughout, so one bad box is enough to block OK. "inf", "nan" and
  // "0x1" are listed because C's number parsing accepts them; "1,5" and "0.5V" because a parser
  // that stops early would read 1 and 0.5.
  for (const char* bad : {"", "-1", "abc", "1,5", "0.5V", "inf", "nan", "0x1"}) {
    dialog.gainBox().setText(bad);
    EXPECT_FALSE(dialog.okButton().isEnabled()) << bad;
    EXPECT_FALSE(dialog.meter().has_value()) << bad;
  }
  // Spaces around the number and exponent form are accepted: 2e-3 is 0.002.
  dialog.gainBox().setText(" 1.5 ");
  dialog.offsetBox().setText("2e-3");
  EXPECT_TRUE(dialog.okButton().isEnabled());
  EXPECT_EQ(dialog.meter(), (metrology::MeterModel{1.5, 0.002}));
}

// A greyed OK says why, on the screen and to a screen reader, and names each box at fault.
TEST(MeterDialog, SaysWhyOkIsGreyed) {
  MeterDialog dialog({0.5, 0.001});
  EXPECT_EQ(dialog.problem(), "");
  struct Case {
    const char* gain;
    const char* offset;
    const char* why;
  } cases[] = {
      {"1,5", "0.001", "The gain error is not a number of 0 or more (write it like 0.5, with a point)."},
      {"0.5", "", "The offset is empty (write it like 0.5, with a point)."},
      {"-1", "x",
       "The gain error is not a number of 0 or more (write it like 0.5, with a point). The offset is not a number "
       "of 0 or more (write it like 0.5, with a point)."},
      {"0.5", "0", ""},
  };
  for (const Case& c : cases) {
    dialog.gainBox().setText(c.gain);
    dialog.offsetBox().setText(c.offset);
    EXPECT_EQ(dialog.problem().toStdString(), c.why) << c.gain << " " << c.offset;
    EXPECT_EQ(dialog.okButton().isEnabled(), *c.why == '\0');
    const QString description = dialog.okButton().accessibleDescription();
    EXPECT_TRUE(*c.why == '\0' ? description.isEmpty() : description.endsWith(c.why)) << description.toStdString();
  }
}

// The boxes take the program's number form, "." as the decimal point, under any locale.
TEST(MeterDialog, ReadsItsNumbersAlikeUnderADecimalCommaLocale) {
  // Holds the locale until the end of the test, so the dialog is both built and read under it.
  const tav::testing::DecimalCommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no de_DE.UTF-8 locale here";
  MeterDialog dialog({0.5, 0.001});
  EXPECT_EQ(dialog.meter(), (metrology::MeterModel{0.5, 0.001}));
  // Half in the locale's own form, which the box must still refuse.
  dialog.gainBox().setText("0,5");
  EXPECT_FALSE(dialog.meter().has_value());
}

TEST(MeterMenu, AChosenModelGoesToTheWorkerAndTheSettingsAndACancelChangesNothing) {
  const tav::testing::TempDir temp;
  testing::RowSolver solver;
  analyzer::AnalyzerWindow& window = solver.window();
  QSettings settings(QString::fromStdString((temp.path() / "tavrelle.ini").string()), QSettings::IniFormat);
  // No book is given: the worker must manage with the window alone.
  UncertaintyWorker worker(window, nullptr, metrology::kDefaultMeter);
  std::optional<metrology::MeterModel> answer;
  metrology::MeterModel offered;
  BindMeterMenu(window, worker, settings, [&](QWidget*, const metrology::MeterModel& current) {
    offered = current;
    return answer;
  });
  window.form().menu("menuMeterAccuracy").click();
  // The dialog is offered the model in use, so it opens with the current values.
  EXPECT_EQ(offered, metrology::kDefaultMeter);
  EXPECT_EQ(worker.meter(), metrology::kDefaultMeter);
  // A cancel must not even store the default, or the key would exist from then on.
  EXPECT_FALSE(settings.contains("meter/gainPercent"));

  answer = metrology::MeterModel{1, 0.002};
  window.form().menu("menuMeterAccuracy").click();
  EXPECT_EQ(worker.meter(), *answer);
  EXPECT_EQ(LoadMeter(settings), *answer);
  // The handler refers to locals of this test. The window belongs to solver, which was declared
  // before them and outlives them, so the handler is taken off first.
  UnbindMeterMenu(window);
  EXPECT_FALSE(window.onMenuMeterAccuracy);
}

TEST(CellNotes, AreTheLabelsTooltipAndPartOfTheirAccessibleDescription) {
  testing::RowSolver solver;
  toolkit::Form& form = solver.window().form();
  tav::qt::QtRenderer renderer;
  form.close();
  renderer.attach(form);
  form.show();
  toolkit::Label& z = form.get<toolkit::Label>("Z4");
  QWidget* widget = renderer.widget(z);
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(widget->toolTip().isEmpty());
  z.setNote("|Z| 1.00 \u2026 2.00 \u03A9, 95 %");
  renderer.flush();
  EXPECT_EQ(widget->toolTip(), QString::fromUtf8("|Z| 1.00 \u2026 2.00 \u03A9, 95 %"));
  EXPECT_TRUE(widget->accessibleDescription().endsWith(QString::fromUtf8(". |Z| 1.00 \u2026 2.00 \u03A9, 95 % [Z4]")));
  // A caption too wide for the cell is cut, and the tooltip gives it whole before the note.
  z.setCaption("1.79769313486232E+308");
  renderer.flush();
  ASSERT_TRUE(dynamic_cast<tav::qt::CellLabel&>(*widget).elided());
  EXPECT_EQ(widget->toolTip(), QString::fromUtf8("1.79769313486232E+308\n|Z| 1.00 \u2026 2.00 \u03A9, 95 %"));
  z.setNote({});
  renderer.flush();
  EXPECT_EQ(widget->toolTip(), "1.79769313486232E+308");
  z.setCaption("51.40");
  renderer.flush();
  EXPECT_TRUE(widget->toolTip().isEmpty());
  EXPECT_EQ(widget->accessibleDescription().toStdString(), z.accessibleDescription());
  form.close();
  renderer.detach(form);
}

TEST(ResultsUncertainty, ErrorBarsOnThePlotsAndARegionAroundEachSmithMarker) {
  testing::RowSolver solver;
  analyzer::RowResult a = solver.solve(1, "Ls", "3.6", "0.3", "0.5", "0.5");
  analyzer::RowResult b = solver.solve(2, "Cs", "7.1", "0.2", "0.4", "0.6");
  analyzer::RowResult plain = solver.solve(3, "Ls", "14.2", "0.25", "0.5", "0.45");
  // Goes through pointers so that a and b themselves are changed; plain stays without an
  // uncertainty and must get neither bars nor a region.
  for (analyzer::RowResult* r : {&a, &b}) {
    r->uncertainty = metrology::ComputeRowUncertainty(
        {{r->freq, r->vrv, r->vrm, r->vz}, {51.4, 95000, 1, 1, 1, 2.2e-8, 4 * std::atan(1.0)}, r->mode},
        metrology::kDefaultMeter);
  }
  ResultsWindow results;
  // A fixed size, and the events processed after showing, give the charts a layout before their
  // contents are read.
  results.resize(1000, 520);
  results.setRows({a, b, plain});
  results.show();
  QCoreApplication::processEvents();

  ASSERT_EQ(results.errorBars().size(), 6u);  // |Z|, R and X of rows 1 and 2
  for (const auto& bar : results.errorBars()) {
    // No bar may stand at 14.2 MHz, the frequency of the row without an uncertainty.
    EXPECT_TRUE(bar.freq == 3.6 || bar.freq == 7.1);
    EXPECT_LT(bar.lo, bar.hi);
  }
  // Compares addresses: the bar must belong to the very series drawn for |Z|.
  EXPECT_EQ(results.errorBars()[0].series, &results.series("ZSeries"));

  const SmithChartWidget& smith = results.smithChart();
  for (int row : {1, 2}) {
    const QPolygonF region = smith.uncertaintyRegion(row);
    // More than eight points, so a rectangle or another coarse outline does not pass.
    ASSERT_GT(region.size(), 8) << row;
    EXPECT_TRUE(region.containsPoint(*smith.markerCentre(row), Qt::OddEvenFill)) << row;
  }
  EXPECT_TRUE(smith.uncertaintyRegion(3).isEmpty());
}

TEST(DesktopUncertainty, TheProgramComputesWithTheMeterOfItsSettings) {
  const tav::testing::TempDir temp;
  const QString file = QString::fromStdString((temp.path() / "tavrelle.ini").string());
  {
    QSettings settings(file, QSettings::IniFormat);
    SaveMeter(settings, {0, 0});
  }
  desktop::DesktopApp app(temp.path(), file);
  app.start();
  EXPECT_EQ(app.uncertainty().meter(), (metrology::MeterModel{0, 0}));
  toolkit::Form& base = app.program().baseForm();
  base.get<toolkit::CommandButton>("Command1").click();
  ASSERT_TRUE(app.uncertainty().waitUntilIdle(20s));
  const std::string z = base.get<toolkit::Label>("Z1").caption();
  // A first start's readings fit no triangle.
  EXPECT_EQ(base.get<toolkit::Label>("Z1").note(),
            "|Z| " + z + " \u2026 " + z + " \u03A9, 95 %. " + std::string(analyzer::kNoTriangleNote));
  app.closeAll();
}

}  // namespace
}  // namespace tav::results::qt
