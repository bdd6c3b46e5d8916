// The Results window: a Smith chart of the evaluated rows and plots of |Z|, R, X and
// SWR against frequency, from each row's last evaluation, and a table of the rows with
// every value and its 95 % interval.
#pragma once

#include <QSize>
#include <QWidget>
#include <limits>
#include <utility>
#include <vector>

#include "windows/analyzer/row_result.hpp"

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QTabWidget;
class QTableWidget;
class QValueAxis;
class QLogValueAxis;
class QXYSeries;

namespace tav::results::qt {

class SmithChartWidget;

class ResultsWindow final : public QWidget {
 public:
  // The size it opens at where the screen has room, and the least it can be made: at
  // that size every axis label and title of its charts reads whole.
  static constexpr QSize kDesignedSize{1000, 520};
  static constexpr QSize kLeastSize{800, 500};

  explicit ResultsWindow(QWidget* parent = nullptr);

  // Shows these rows (evaluated ones only) in every view.
  void setRows(const std::vector<analyzer::RowResult>& rows);

  SmithChartWidget& smithChart() const { return *smith_; }
  // The points of "ZSeries", "RSeries", "XSeries" and "SwrSeries", one per row with the
  // value, by frequency.
  QXYSeries& series(const char* name) const;
  // The line through them: the rows of frequencies that no other row shares.
  QLineSeries& line(const char* name) const;
  // The table, up to date: it is filled while its page shows, and when asked for.
  QTableWidget& table();
  QTabWidget& tabs() const { return *tabs_; }
  // The sentence under the charts naming the rows they leave out; empty when none is.
  QString chartsNote() const;
  // What an empty window says instead of its charts; empty when it has rows.
  QString emptyNote() const;

  // A row's 95 % interval of |Z|, R or X, drawn as a bar through its point.
  struct ErrorBar {
    QXYSeries* series = nullptr;
    double freq = 0;  // MHz
    double lo = 0, hi = 0;
  };
  const std::vector<ErrorBar>& errorBars() const;

  // The table's selected cells (all of it when none is) as tab-separated lines under
  // their headings, to the clipboard.
  void copyTable();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void hoverPoint(const QPointF& point, bool entered, double analyzer::RowResult::*value);
  void fitTicks();
  void followPalette();
  void fillTable();

  class ErrorBarView;
  SmithChartWidget* smith_;
  ErrorBarView* impedanceView_ = nullptr;
  QChartView* swrView_ = nullptr;
  QChart* impedanceChart_;
  QChart* swrChart_;
  QScatterSeries* zSeries_;
  QScatterSeries* rSeries_;
  QScatterSeries* xSeries_;
  QScatterSeries* swrSeries_;
  QLineSeries* zLine_;
  QLineSeries* rLine_;
  QLineSeries* xLine_;
  QLineSeries* swrLine_;
  QValueAxis* impedanceFreqAxis_;
  QValueAxis* impedanceAxis_;
  QValueAxis* swrFreqAxis_;
  QLogValueAxis* swrAxis_;
  QTabWidget* tabs_;
  QTableWidget* table_;
  QWidget* tablePage_;
  // The rows changed since the table was filled: a table filled on every Calc All while
  // nobody looks at it would cost more than all the charts.
  bool tableStale_ = true;
  QLabel* chartsNote_;
  QLabel* emptyNote_;
  std::vector<analyzer::RowResult> rows_;  // by frequency
  // The ranges the axes were last given: a chart lays itself out again on each.
  static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  std::pair<double, double> freqRange_{kNone, kNone};
  std::pair<double, double> zRange_{kNone, kNone};
  double swrTop_ = kNone;
  bool fitting_ = false;
};

}  // namespace tav::results::qt
