#include "qt/results_window.hpp"

#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QSplitter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <tuple>

#include "qt/smith_chart_widget.hpp"
#include "results/results_book.hpp"
#include "results/smith.hpp"
#include "toolkit/toolkit.hpp"

namespace tav::results::qt {
namespace {

QLineSeries* NewSeries(const QString& name, const QString& objectName) {
  auto* s = new QLineSeries;
  s->setName(name);
  s->setObjectName(objectName);
  s->setPointsVisible(true);
  return s;
}

void SetUpView(QChartView* view, const QString& objectName, const QString& description) {
  QChart* chart = view->chart();
  view->setObjectName(objectName);
  view->setAccessibleName(chart->title());
  view->setAccessibleDescription(
      QString::fromStdString(toolkit::AccessibleText(objectName.toStdString(), description.toStdString())));
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumSize(240, 160);
}

QChartView* NewView(QChart* chart, const QString& objectName, const QString& description) {
  auto* view = new QChartView(chart);
  SetUpView(view, objectName, description);
  return view;
}

// A range that shows every value with a margin, and something sensible for none.
std::pair<double, double> Padded(double lo, double hi) {
  if (!(lo <= hi)) return {0, 1};
  const double span = hi - lo;
  const double pad = span > 0 ? span * 0.05 : std::max(1.0, std::fabs(hi) * 0.1);
  return {lo - pad, hi + pad};
}

// Bit for bit: QPointF's == is fuzzy, and a NaN never equals itself.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Gives the axis lo..hi made nice, as setRange() and applyNiceNumbers() do, but works the
// nice range out first on a detached axis with the same tick count: on an axis in a chart
// each of those calls lays the whole chart out again, and new readings seldom move the
// nice range of the axis.
void SetNiceRange(QValueAxis& axis, double lo, double hi) {
  QValueAxis scratch;
  scratch.setTickCount(axis.tickCount());
  scratch.setRange(lo, hi);
  scratch.applyNiceNumbers();
  if (SameBits(scratch.min(), axis.min()) && SameBits(scratch.max(), axis.max()) &&
      scratch.tickCount() == axis.tickCount()) {
    return;
  }
  axis.setRange(lo, hi);
  axis.applyNiceNumbers();
}

void ReplaceIfChanged(QLineSeries& series, const QList<QPointF>& points) {
  const QList<QPointF> old = series.points();
  if (old.size() == points.size() && std::equal(old.begin(), old.end(), points.begin(), SameBits<QPointF>)) {
    return;
  }
  series.replace(points);
}

}  // namespace

// A chart view that draws the rows' error bars over its series.
class ResultsWindow::ErrorBarView final : public QChartView {
 public:
  using QChartView::QChartView;
  std::vector<ErrorBar> bars;

 protected:
  void drawForeground(QPainter* painter, const QRectF& rect) override {
    QChartView::drawForeground(painter, rect);
    constexpr double kCap = 4;
    painter->save();
    for (const ErrorBar& bar : bars) {
      const QPointF lo = chart()->mapToScene(chart()->mapToPosition({bar.freq, bar.lo}, bar.series));
      const QPointF hi = chart()->mapToScene(chart()->mapToPosition({bar.freq, bar.hi}, bar.series));
      painter->setPen(QPen(bar.series->color(), 1.5));
      painter->drawLine(lo, hi);
      painter->drawLine(lo - QPointF(kCap, 0), lo + QPointF(kCap, 0));
      painter->drawLine(hi - QPointF(kCap, 0), hi + QPointF(kCap, 0));
    }
    painter->restore();
  }
};

ResultsWindow::ResultsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("Results");
  setWindowTitle("Results");
  setAccessibleName("Results");
  setAccessibleDescription(
      QString::fromStdString(toolkit::AccessibleText("Results", "Smith chart and plots of the evaluated rows")));
  resize(1000, 520);

  smith_ = new SmithChartWidget;

  impedanceChart_ = new QChart;
  impedanceChart_->setTitle("|Z|, R and X");
  zSeries_ = NewSeries("|Z|", "ZSeries");
  rSeries_ = NewSeries("R", "RSeries");
  xSeries_ = NewSeries("X", "XSeries");
  impedanceFreqAxis_ = new QValueAxis;
  impedanceFreqAxis_->setTitleText("MHz");
  impedanceAxis_ = new QValueAxis;
  impedanceAxis_->setTitleText("ohms");
  impedanceChart_->addAxis(impedanceFreqAxis_, Qt::AlignBottom);
  impedanceChart_->addAxis(impedanceAxis_, Qt::AlignLeft);
  for (QLineSeries* s : {zSeries_, rSeries_, xSeries_}) {
    impedanceChart_->addSeries(s);
    s->attachAxis(impedanceFreqAxis_);
    s->attachAxis(impedanceAxis_);
  }

  swrChart_ = new QChart;
  swrChart_->setTitle("SWR");
  swrSeries_ = NewSeries("SWR", "SwrSeries");
  swrFreqAxis_ = new QValueAxis;
  swrFreqAxis_->setTitleText("MHz");
  swrAxis_ = new QLogValueAxis;
  swrAxis_->setBase(10);
  swrAxis_->setLabelFormat("%g");
  swrChart_->addAxis(swrFreqAxis_, Qt::AlignBottom);
  swrChart_->addAxis(swrAxis_, Qt::AlignLeft);
  swrChart_->addSeries(swrSeries_);
  swrSeries_->attachAxis(swrFreqAxis_);
  swrSeries_->attachAxis(swrAxis_);
  swrChart_->legend()->hide();

  using analyzer::RowResult;
  connect(zSeries_, &QXYSeries::hovered, this,
          [this](const QPointF& p, bool on) { hoverPoint(p, on, &RowResult::zmag); });
  connect(rSeries_, &QXYSeries::hovered, this, [this](const QPointF& p, bool on) { hoverPoint(p, on, &RowResult::r); });
  connect(xSeries_, &QXYSeries::hovered, this, [this](const QPointF& p, bool on) { hoverPoint(p, on, &RowResult::x); });
  connect(swrSeries_, &QXYSeries::hovered, this,
          [this](const QPointF& p, bool on) { hoverPoint(p, on, &RowResult::swr); });

  auto* plots = new QWidget;
  auto* plotsLayout = new QVBoxLayout(plots);
  plotsLayout->setContentsMargins(0, 0, 0, 0);
  impedanceView_ = new ErrorBarView(impedanceChart_);
  SetUpView(impedanceView_, "ImpedancePlot",
            "|Z|, R and X of the evaluated rows against frequency, with their 95 % intervals as bars");
  plotsLayout->addWidget(impedanceView_, 3);
  plotsLayout->addWidget(NewView(swrChart_, "SwrPlot", "SWR of the evaluated rows against frequency"), 2);

  auto* splitter = new QSplitter(Qt::Horizontal);
  splitter->addWidget(smith_);
  splitter->addWidget(plots);
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(splitter);

  setRows({});
}

QLineSeries& ResultsWindow::series(const char* name) const {
  for (QLineSeries* s : {zSeries_, rSeries_, xSeries_, swrSeries_}) {
    if (s->objectName() == name) return *s;
  }
  throw std::invalid_argument(std::string("no series ") + name);
}

void ResultsWindow::setRows(const std::vector<analyzer::RowResult>& rows) {
  rows_ = EvaluatedByFrequency(rows);
  smith_->setRows(rows_);

  double fLo = std::numeric_limits<double>::infinity(), fHi = -fLo;
  double zLo = fLo, zHi = -fLo;
  double swrHi = 1;
  QList<QPointF> z, r, x, swr;
  for (QList<QPointF>* list : {&z, &r, &x, &swr}) list->reserve(static_cast<qsizetype>(rows_.size()));
  std::vector<ErrorBar> bars;
  for (const auto& row : rows_) {
    if (!std::isfinite(row.freq)) continue;
    auto add = [&](QList<QPointF>& list, double v) {
      if (!std::isfinite(v)) return;
      list.append({row.freq, v});
      zLo = std::min(zLo, v);
      zHi = std::max(zHi, v);
    };
    fLo = std::min(fLo, row.freq);
    fHi = std::max(fHi, row.freq);
    add(z, row.zmag);
    add(r, row.r);
    add(x, row.x);
    if (row.uncertainty) {
      for (const auto& [series, interval, value] :
           {std::tuple{zSeries_, row.uncertainty->z, row.zmag}, std::tuple{rSeries_, row.uncertainty->r, row.r},
            std::tuple{xSeries_, row.uncertainty->x, row.x}}) {
        if (!std::isfinite(value) || !std::isfinite(interval.lo) || !std::isfinite(interval.hi)) continue;
        bars.push_back({series, row.freq, interval.lo, interval.hi});
        zLo = std::min(zLo, interval.lo);
        zHi = std::max(zHi, interval.hi);
      }
    }
    // A logarithmic axis shows positive values only; an SWR is never below 1.
    if (std::isfinite(row.swr) && row.swr > 0) {
      swr.append({row.freq, row.swr});
      swrHi = std::max(swrHi, row.swr);
    }
  }
  // A Calc All on unchanged readings gives the same points: the charts' relayout is
  // the costly part of a refresh, so what has not changed is not handed to them again.
  auto sameBar = [](const ErrorBar& a, const ErrorBar& b) {
    return a.series == b.series && SameBits(a.freq, b.freq) && SameBits(a.lo, b.lo) && SameBits(a.hi, b.hi);
  };
  if (!std::equal(bars.begin(), bars.end(), impedanceView_->bars.begin(), impedanceView_->bars.end(), sameBar)) {
    impedanceView_->bars = std::move(bars);
    impedanceView_->viewport()->update();
  }
  ReplaceIfChanged(*zSeries_, z);
  ReplaceIfChanged(*rSeries_, r);
  ReplaceIfChanged(*xSeries_, x);
  ReplaceIfChanged(*swrSeries_, swr);

  const auto freqRange = Padded(fLo, fHi);
  const auto zRange = Padded(std::min(zLo, 0.0), zHi);
  const double swrTop = std::pow(10.0, std::max(1.0, std::ceil(std::log10(swrHi * 1.05))));
  if (!SameBits(freqRange, freqRange_)) {
    freqRange_ = freqRange;
    for (QValueAxis* axis : {impedanceFreqAxis_, swrFreqAxis_}) SetNiceRange(*axis, freqRange.first, freqRange.second);
  }
  if (!SameBits(zRange, zRange_)) {
    zRange_ = zRange;
    SetNiceRange(*impedanceAxis_, zRange.first, zRange.second);
  }
  if (!SameBits(swrTop, swrTop_)) {
    swrTop_ = swrTop;
    swrAxis_->setRange(1, swrTop);
  }
}

const std::vector<ResultsWindow::ErrorBar>& ResultsWindow::errorBars() const { return impedanceView_->bars; }

void ResultsWindow::hoverPoint(const QPointF& point, bool entered, double analyzer::RowResult::*value) {
  if (!entered) {
    QToolTip::hideText();
    return;
  }
  // The row nearest in frequency; of rows at one frequency, the one nearest in value.
  const analyzer::RowResult* nearest = nullptr;
  std::pair<double, double> best{std::numeric_limits<double>::infinity(), 0};
  for (const auto& row : rows_) {
    const std::pair<double, double> d{std::fabs(row.freq - point.x()), std::fabs(row.*value - point.y())};
    if (d < best) {
      best = d;
      nearest = &row;
    }
  }
  if (nearest != nullptr) QToolTip::showText(QCursor::pos(), QString::fromStdString(MarkerText(*nearest)), this);
}

}  // namespace tav::results::qt
