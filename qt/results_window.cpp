#include "qt/results_window.hpp"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPushButton>
#include <QScatterSeries>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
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
#include "results/table_text.hpp"
#include "toolkit/toolkit.hpp"

namespace tav::results::qt {
namespace {

QScatterSeries* NewSeries(const QString& name, const QString& objectName) {
  auto* s = new QScatterSeries;
  s->setName(name);
  s->setObjectName(objectName);
  s->setMarkerSize(8);
  return s;
}

// The line through a series' points, in its colour and out of the legend.
QLineSeries* NewLine(QChart* chart, QScatterSeries* points, const QString& objectName) {
  auto* line = new QLineSeries;
  line->setObjectName(objectName);
  chart->addSeries(line);
  for (QAbstractAxis* axis : points->attachedAxes()) line->attachAxis(axis);
  line->setColor(points->color());
  for (QLegendMarker* m : chart->legend()->markers(line)) m->setVisible(false);
  return line;
}

// The labels a value axis of `ticks` ticks writes for lo..hi without a label format.
QStringList ValueLabels(double lo, double hi, int ticks) {
  QStringList labels;
  if (ticks < 2 || !(hi > lo)) return labels;
  const double step = (hi - lo) / (ticks - 1);
  const int decimals = std::max(int(-std::floor(std::log10(step))), 0) + 1;
  for (int i = 0; i < ticks; ++i) labels << QString::number(lo + i * step, 'f', decimals);
  return labels;
}

constexpr int kMostTicks = 5;

void SetUpView(QChartView* view, const QString& objectName, const QString& description) {
  QChart* chart = view->chart();
  view->setObjectName(objectName);
  view->setAccessibleName(chart->title());
  view->setAccessibleDescription(
      QString::fromStdString(toolkit::AccessibleText(objectName.toStdString(), description.toStdString())));
  view->setRenderHint(QPainter::Antialiasing);
  // Room for the title, the legend and axis labels of two ticks whatever the values.
  view->setMinimumSize(300, 170);
}

QChartView* NewView(QChart* chart, const QString& objectName, const QString& description) {
  auto* view = new QChartView(chart);
  SetUpView(view, objectName, description);
  return view;
}

// A range that shows every value with a margin, and something sensible for none.
std::pair<double, double> Padded(double lo, double hi) {
  // Written as a negation so that the untouched start values of setRows(), +infinity and
  // -infinity, land here, and a NaN too.
  if (!(lo <= hi)) return {0, 1};
  const double span = hi - lo;
  // 10 to 20 gets a margin of 0.5 at each end. A single value has no span, so its size sets the
  // margin: 14 alone gives 1.4, hence 12.6 to 15.4, and a value near 0 still gets 1.
  const double pad = span > 0 ? span * 0.05 : std::max(1.0, std::fabs(hi) * 0.1);
  return {lo - pad, hi + pad};
}

// Bit for bit: QPointF's == is fuzzy, and a NaN never equals itself.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Gives the axis lo..hi made nice, as setRange() and applyNiceNumbers() do, with the most
// ticks, up to kMostTicks, whose labels each fit their share of `room` pixels along the
// axis (a chart cuts a label that does not to "..."). The range is worked out on a
// detached axis: on an axis in a chart each of those calls lays the whole chart out
// again, and new readings seldom move the nice range of the axis.
void SetNiceRange(QValueAxis& axis, double lo, double hi, double room) {
  QValueAxis scratch;
  const QFontMetricsF metrics(axis.labelsFont());
  const bool across = axis.orientation() == Qt::Horizontal;
  for (int ticks = kMostTicks; ticks >= 2; --ticks) {
    scratch.setTickCount(ticks);
    scratch.setRange(lo, hi);
    scratch.applyNiceNumbers();
    // What a label needs besides its text: the chart's padding on both sides, and a
    // margin for its rounding.
    constexpr double kPadding = 14;
    double widest = 0;
    for (const QString& label : ValueLabels(scratch.min(), scratch.max(), scratch.tickCount())) {
      widest = std::max(widest, across ? metrics.horizontalAdvance(label) : metrics.height());
    }
    if (widest + kPadding <= room / scratch.tickCount()) break;
  }
  if (SameBits(scratch.min(), axis.min()) && SameBits(scratch.max(), axis.max()) &&
      scratch.tickCount() == axis.tickCount()) {
    return;
  }
  axis.setTickCount(scratch.tickCount());
  axis.setRange(scratch.min(), scratch.max());
}

void ReplaceIfChanged(QXYSeries& series, const QList<QPointF>& points) {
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
      // mapToPosition() answers in the chart's own coordinates, while the foreground is painted in
      // the scene's, hence the second mapping. Mapping at each paint keeps the bars on their
      // points when the axes or the size change.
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
      QString::fromStdString(toolkit::AccessibleText("Results", "Smith chart, plots and table of the evaluated rows")));
  const QSize screen = this->screen() != nullptr ? this->screen()->availableGeometry().size() : kDesignedSize;
  setMinimumSize(kLeastSize.boundedTo(screen));
  resize(kDesignedSize.boundedTo(screen));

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
  for (QScatterSeries* s : {zSeries_, rSeries_, xSeries_}) {
    impedanceChart_->addSeries(s);
    s->attachAxis(impedanceFreqAxis_);
    s->attachAxis(impedanceAxis_);
  }
  zLine_ = NewLine(impedanceChart_, zSeries_, "ZLine");
  rLine_ = NewLine(impedanceChart_, rSeries_, "RLine");
  xLine_ = NewLine(impedanceChart_, xSeries_, "XLine");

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
  swrLine_ = NewLine(swrChart_, swrSeries_, "SwrLine");
  swrChart_->legend()->hide();

  using analyzer::RowResult;
  connect(zSeries_, &QXYSeries::hovered, this,
          [this](const QPointF& p, bool on) { hoverPoint(p, on, &RowResult::zmag); });
  connect(rSeries_, &QXYSeries::hovered, this, [this](const QPointF& p, bool on) { hoverPoint(p, on, &RowResult::r); });
  connect(xSeries_, &QXYSeries::hovered, this, [this](const QPointF& p, bool on) { hoverPoint(p, on, &RowResult::x); });
  connect(swrSeries_, &QXYSeries::hovered, this,
          [this](const QPointF& p, bool on) { hoverPoint(p, on, &RowResult::swr); });
  // A chart's plot area follows its size and its labels: the ticks follow the plot area.
  for (QChart* chart : {impedanceChart_, swrChart_}) {
    connect(chart, &QChart::plotAreaChanged, this, [this] { fitTicks(); });
  }

  auto* plots = new QWidget;
  auto* plotsLayout = new QVBoxLayout(plots);
  plotsLayout->setContentsMargins(0, 0, 0, 0);
  impedanceView_ = new ErrorBarView(impedanceChart_);
  SetUpView(impedanceView_, "ImpedancePlot",
            "|Z|, R and X of the evaluated rows against frequency, with their 95 % intervals as bars");
  plotsLayout->addWidget(impedanceView_, 3);
  swrView_ = NewView(swrChart_, "SwrPlot", "SWR of the evaluated rows against frequency");
  plotsLayout->addWidget(swrView_, 2);

  auto* splitter = new QSplitter(Qt::Horizontal);
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(smith_);
  splitter->addWidget(plots);
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);

  chartsNote_ = new QLabel;
  chartsNote_->setObjectName("ChartsNote");
  chartsNote_->setAccessibleName("Rows not charted");
  chartsNote_->setWordWrap(true);
  chartsNote_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  auto* charts = new QWidget;
  auto* chartsLayout = new QVBoxLayout(charts);
  chartsLayout->setContentsMargins(0, 0, 0, 0);
  chartsLayout->addWidget(splitter, 1);
  chartsLayout->addWidget(chartsNote_);

  table_ = new QTableWidget;
  table_->setObjectName("ResultsTable");
  table_->setAccessibleName("Evaluated rows");
  table_->setAccessibleDescription(QString::fromStdString(toolkit::AccessibleText(
      "ResultsTable",
      "every value of the evaluated rows by frequency, with the low and high bounds of its 95 % interval once "
      "computed; Ctrl+C copies the selected cells")));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setTabKeyNavigation(false);  // Tab leaves the table, arrows move in it
  table_->verticalHeader()->hide();
  table_->setWordWrap(false);
  auto* copy = new QAction("Copy", table_);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, [this] { copyTable(); });
  table_->addAction(copy);
  auto* copyButton = new QPushButton("&Copy");
  copyButton->setObjectName("btnCopyResults");
  copyButton->setAccessibleName("Copy the table");
  copyButton->setAccessibleDescription(QString::fromStdString(
      toolkit::AccessibleText("btnCopyResults", "the selected cells, or the whole table, to the clipboard")));
  connect(copyButton, &QPushButton::clicked, this, [this] { copyTable(); });
  tablePage_ = new QWidget;
  auto* tableLayout = new QVBoxLayout(tablePage_);
  tableLayout->addWidget(table_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(copyButton);
  tableLayout->addLayout(buttons);

  tabs_ = new QTabWidget;
  tabs_->setObjectName("ResultsTabs");
  tabs_->setAccessibleName("Views");
  tabs_->addTab(charts, "C&harts");
  tabs_->addTab(tablePage_, "&Table");
  connect(tabs_, &QTabWidget::currentChanged, this, [this] {
    if (tableStale_ && tabs_->currentWidget() == tablePage_) fillTable();
  });

  emptyNote_ = new QLabel;
  emptyNote_->setObjectName("ResultsEmptyNote");
  emptyNote_->setAccessibleName("No results yet");
  emptyNote_->setWordWrap(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(emptyNote_);
  layout->addWidget(tabs_, 1);

  followPalette();
  setRows({});
}

QXYSeries& ResultsWindow::series(const char* name) const {
  for (QXYSeries* s : std::initializer_list<QXYSeries*>{zSeries_, rSeries_, xSeries_, swrSeries_}) {
    if (s->objectName() == name) return *s;
  }
  throw std::invalid_argument(std::string("no series ") + name);
}

QLineSeries& ResultsWindow::line(const char* name) const {
  for (QLineSeries* s : {zLine_, rLine_, xLine_, swrLine_}) {
    if (s->objectName() == name) return *s;
  }
  throw std::invalid_argument(std::string("no line ") + name);
}

QString ResultsWindow::chartsNote() const { return chartsNote_->isHidden() ? QString() : chartsNote_->text(); }

QString ResultsWindow::emptyNote() const { return emptyNote_->isHidden() ? QString() : emptyNote_->text(); }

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
  // The lines join the points of successive frequencies; points that share a frequency
  // stand alone, as a segment between them would look like an error bar.
  auto alone = [](const QList<QPointF>& points) {
    QList<QPointF> out;
    for (qsizetype i = 0; i < points.size(); ++i) {
      const bool shared = (i > 0 && points[i - 1].x() == points[i].x()) ||
                          (i + 1 < points.size() && points[i + 1].x() == points[i].x());
      if (!shared) out.append(points[i]);
    }
    return out;
  };
  for (const auto& [points, line, list] : {std::tuple{zSeries_, zLine_, &z}, std::tuple{rSeries_, rLine_, &r},
                                           std::tuple{xSeries_, xLine_, &x}, std::tuple{swrSeries_, swrLine_, &swr}}) {
    ReplaceIfChanged(*points, *list);
    ReplaceIfChanged(*line, alone(*list));
  }

  const auto freqRange = Padded(fLo, fHi);
  const auto zRange = Padded(std::min(zLo, 0.0), zHi);
  const double swrTop = std::pow(10.0, std::max(1.0, std::ceil(std::log10(swrHi * 1.05))));
  if (!SameBits(freqRange, freqRange_) || !SameBits(zRange, zRange_)) {
    freqRange_ = freqRange;
    zRange_ = zRange;
    fitTicks();
  }
  if (!SameBits(swrTop, swrTop_)) {
    swrTop_ = swrTop;
    swrAxis_->setRange(1, swrTop);
  }

  const QString note = QString::fromStdString(NotChartedNote(rows_));
  chartsNote_->setText(note);
  chartsNote_->setHidden(note.isEmpty());
  emptyNote_->setText(rows_.empty() ? "No row has been evaluated yet. Click a row's mode button or Calc All in the "
                                      "main window, and its results appear here."
                                    : QString());
  emptyNote_->setHidden(!rows_.empty());
  tableStale_ = true;
  if (tabs_->currentWidget() == tablePage_) fillTable();
}

QTableWidget& ResultsWindow::table() {
  if (tableStale_) fillTable();
  return *table_;
}

void ResultsWindow::fitTicks() {
  // Changing the ticks changes the labels, and so the plot area: once round is enough.
  if (fitting_ || std::isnan(freqRange_.first)) return;
  fitting_ = true;
  SetNiceRange(*impedanceAxis_, zRange_.first, zRange_.second, impedanceChart_->plotArea().height());
  SetNiceRange(*impedanceFreqAxis_, freqRange_.first, freqRange_.second, impedanceChart_->plotArea().width());
  SetNiceRange(*swrFreqAxis_, freqRange_.first, freqRange_.second, swrChart_->plotArea().width());
  fitting_ = false;
}

void ResultsWindow::fillTable() {
  tableStale_ = false;
  const bool intervals = AnyIntervals(rows_);
  const std::vector<std::string> header = ResultsTableHeader(intervals);
  TextGrid lines;
  for (const auto& r : rows_) {
    lines.push_back(ResultsTableLine(r, intervals, UncertaintyNote(r)));
  }
  // A Calc All on unchanged readings changes no cell: nothing is laid out again then.
  bool changed =
      table_->columnCount() != static_cast<int>(header.size()) || table_->rowCount() != static_cast<int>(lines.size());
  table_->setUpdatesEnabled(false);
  table_->setColumnCount(static_cast<int>(header.size()));
  table_->setRowCount(static_cast<int>(lines.size()));
  for (std::size_t c = 0; c < header.size(); ++c) {
    const QString heading = QString::fromStdString(header[c]);
    QTableWidgetItem* item = table_->horizontalHeaderItem(static_cast<int>(c));
    if (item != nullptr && item->text() == heading) continue;
    changed = true;
    table_->setHorizontalHeaderItem(static_cast<int>(c), new QTableWidgetItem(heading));
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (std::size_t c = 0; c < lines[i].size(); ++c) {
      const QString text = QString::fromStdString(lines[i][c]);
      QTableWidgetItem* item = table_->item(static_cast<int>(i), static_cast<int>(c));
      if (item == nullptr) {
        item = new QTableWidgetItem;
        table_->setItem(static_cast<int>(i), static_cast<int>(c), item);
      }
      // A screen reader hears each cell under its heading.
      const QString heard = QString::fromStdString(header[c]) + " " + (text.isEmpty() ? "none" : text);
      if (item->text() == text && item->data(Qt::AccessibleTextRole).toString() == heard) continue;
      changed = true;
      item->setText(text);
      item->setData(Qt::AccessibleTextRole, heard);
      if (c > 0 && c + 1 < lines[i].size()) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
  }
  if (changed) table_->resizeColumnsToContents();
  table_->setUpdatesEnabled(true);
}

void ResultsWindow::copyTable() {
  if (tableStale_) fillTable();
  const auto selected = table_->selectedRanges();
  int top = 0, bottom = table_->rowCount() - 1, left = 0, right = table_->columnCount() - 1;
  if (!selected.isEmpty()) {
    top = table_->rowCount();
    bottom = -1;
    left = table_->columnCount();
    right = -1;
    for (const auto& range : selected) {
      top = std::min(top, range.topRow());
      bottom = std::max(bottom, range.bottomRow());
      left = std::min(left, range.leftColumn());
      right = std::max(right, range.rightColumn());
    }
  }
  TextGrid grid;
  auto& header = grid.emplace_back();
  for (int c = left; c <= right; ++c) header.push_back(table_->horizontalHeaderItem(c)->text().toStdString());
  for (int i = top; i <= bottom; ++i) {
    auto& line = grid.emplace_back();
    for (int c = left; c <= right; ++c) {
      const QTableWidgetItem* item = table_->item(i, c);
      line.push_back(item != nullptr && (selected.isEmpty() || item->isSelected()) ? item->text().toStdString() : "");
    }
  }
  QGuiApplication::clipboard()->setText(QString::fromStdString(TabSeparated(grid)));
}

void ResultsWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) followPalette();
}

// The charts take the window's colours, as its other views do, light or dark.
void ResultsWindow::followPalette() {
  const QPalette p = palette();
  for (QChart* chart : {impedanceChart_, swrChart_}) {
    chart->setBackgroundBrush(p.base());
    chart->setPlotAreaBackgroundVisible(false);
    chart->setTitleBrush(p.text());
    chart->legend()->setLabelColor(p.color(QPalette::Text));
    for (QAbstractAxis* axis : chart->axes()) {
      axis->setLabelsBrush(p.text());
      axis->setTitleBrush(p.text());
      axis->setLinePenColor(p.color(QPalette::Text));
      axis->setGridLineColor(p.color(QPalette::Mid));
    }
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
  // Pairs compare by frequency distance first, then by value distance. With the pointer at 14.1
  // MHz and 52, rows at 14.0 with values 50 and 80 tie on the first, and 50 wins by 2 against 28.
  // A row at infinite distance cannot beat the start value.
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
