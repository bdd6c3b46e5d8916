// The Results window: a Smith chart of the evaluated rows and plots of |Z|, R, X and
// SWR against frequency, from each row's last evaluation.
#pragma once

#include <QWidget>
#include <limits>
#include <utility>
#include <vector>

#include "windows/analyzer/row_result.hpp"

class QChart;
class QLineSeries;
class QValueAxis;
class QLogValueAxis;

namespace tav::results::qt {

class SmithChartWidget;

class ResultsWindow final : public QWidget {
 public:
  explicit ResultsWindow(QWidget* parent = nullptr);

  // Shows these rows (evaluated ones only) in every view.
  void setRows(const std::vector<analyzer::RowResult>& rows);

  SmithChartWidget& smithChart() const { return *smith_; }
  QLineSeries& series(const char* name) const;

  // A row's 95 % interval of |Z|, R or X, drawn as a bar through its point.
  struct ErrorBar {
    QLineSeries* series = nullptr;
    double freq = 0;  // MHz
    double lo = 0, hi = 0;
  };
  const std::vector<ErrorBar>& errorBars() const;

 private:
  void hoverPoint(const QPointF& point, bool entered, double analyzer::RowResult::*value);

  class ErrorBarView;
  SmithChartWidget* smith_;
  ErrorBarView* impedanceView_ = nullptr;
  QChart* impedanceChart_;
  QChart* swrChart_;
  QLineSeries* zSeries_;
  QLineSeries* rSeries_;
  QLineSeries* xSeries_;
  QLineSeries* swrSeries_;
  QValueAxis* impedanceFreqAxis_;
  QValueAxis* impedanceAxis_;
  QValueAxis* swrFreqAxis_;
  QLogValueAxis* swrAxis_;
  std::vector<analyzer::RowResult> rows_;  // by frequency
  // The ranges the axes were last given: a chart lays itself out again on each.
  static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  std::pair<double, double> freqRange_{kNone, kNone};
  std::pair<double, double> zRange_{kNone, kNone};
  double swrTop_ = kNone;
};

}  // namespace tav::results::qt
