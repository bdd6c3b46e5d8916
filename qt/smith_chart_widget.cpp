#include "qt/smith_chart_widget.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "qt/qt_style.hpp"
#include "results/smith.hpp"
#include "results/uncertainty_region.hpp"
#include "toolkit/toolkit.hpp"

namespace tav::results::qt {
namespace {

constexpr double kMarkerRadius = 5;
constexpr double kGridValues[] = {0.2, 0.5, 1, 2, 5};

}  // namespace

SmithChartWidget::SmithChartWidget(QWidget* parent) : QWidget(parent) {
  setObjectName("SmithChart");
  setAccessibleName("Smith chart");
  setAccessibleDescription(QString::fromStdString(
      toolkit::AccessibleText("SmithChart", "impedance of each evaluated row, normalised to its Rm")));
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QColor SmithChartWidget::markerColor() { return {0xC0, 0x20, 0x20}; }

void SmithChartWidget::setRows(std::vector<analyzer::RowResult> rows) {
  std::vector<Marker> markers;
  markers.reserve(rows.size());
  for (auto& r : rows) {
    // The point and the region are both taken from r before it is moved into the marker. A row
    // without a point is skipped, so markers_ can be shorter than rows.
    const auto g = SmithPoint(r);
    if (!g) continue;
    std::vector<std::complex<double>> region = UncertaintyRegion(r);
    markers.push_back({std::move(r), g->real(), g->imag(), std::move(region)});
  }
  // The rows always, for the tooltips; a repaint only when the picture changes.
  const bool redraw = !std::equal(markers.begin(), markers.end(), markers_.begin(), markers_.end(), SameDrawing);
  markers_ = std::move(markers);
  if (redraw) update();
}

bool SmithChartWidget::SameDrawing(const Marker& a, const Marker& b) {
  // Everything paintEvent draws of a marker, compared bit for bit.
  return a.row.row == b.row.row && std::memcmp(&a.gammaRe, &b.gammaRe, sizeof a.gammaRe) == 0 &&
         std::memcmp(&a.gammaIm, &b.gammaIm, sizeof a.gammaIm) == 0 && a.region.size() == b.region.size() &&
         (a.region.empty() ||
          std::memcmp(a.region.data(), b.region.data(), a.region.size() * sizeof a.region.front()) == 0);
}

QPointF SmithChartWidget::centre() const { return {width() / 2.0, height() / 2.0}; }

// Half the shorter side less a margin of 24: 420 by 420 gives 210 - 24 = 186. The floor of 10
// keeps the radius positive in a tiny widget.
double SmithChartWidget::radius() const { return std::max(10.0, std::min(width(), height()) / 2.0 - 24); }

// Widget y grows downwards, hence the minus: at 420 by 420, the point 0 + 1i lands at (210, 210 -
// 186) = (210, 24).
QPointF SmithChartWidget::toWidget(double re, double im) const {
  return centre() + QPointF(re * radius(), -im * radius());
}

std::optional<QPointF> SmithChartWidget::markerCentre(int row) const {
  for (const auto& m : markers_) {
    if (m.row.row == row) return toWidget(m.gammaRe, m.gammaIm);
  }
  return std::nullopt;
}

// Finds the nearest marker centre within kMarkerRadius + 3 = 8 pixels. The limit shrinks to the
// distance of each hit, and <= lets a later marker win a tie. The result 0 means no hit, and event
// relies on that.
int SmithChartWidget::rowAt(QPointF pos) const {
  int best = 0;
  double bestDistance = kMarkerRadius + 3;
  // The marker drawn last is on top.
  for (const auto& m : markers_) {
    const QPointF d = toWidget(m.gammaRe, m.gammaIm) - pos;
    const double distance = std::hypot(d.x(), d.y());
    if (distance <= bestDistance) {
      best = m.row.row;
      bestDistance = distance;
    }
  }
  return best;
}

QFont SmithChartWidget::labelFont() const {
  QFont bold = font();
  bold.setBold(true);
  return bold;
}

std::vector<LabelPlace> SmithChartWidget::labelPlaces() const {
  const QFontMetricsF metrics(labelFont());
  std::vector<std::complex<double>> centres;
  std::vector<Box> sizes;
  for (const auto& m : markers_) {
    const QPointF at = toWidget(m.gammaRe, m.gammaIm);
    centres.emplace_back(at.x(), at.y());
    sizes.push_back({0, 0, metrics.horizontalAdvance(QString::number(m.row.row)) + 2, metrics.height()});
  }
  std::vector<Box> gridTexts;
  for (const auto& [text, r] : gridLabels()) gridTexts.push_back({r.left(), r.top(), r.width(), r.height()});
  return PlaceLabels(centres, sizes, kMarkerRadius, {0, 0, double(width()), double(height())}, gridTexts);
}

QFont SmithChartWidget::gridFont() const {
  QFont small = font();
  small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
  return small;
}

std::vector<std::pair<QString, QRectF>> SmithChartWidget::gridLabels() const {
  const QFontMetricsF metrics(gridFont());
  std::vector<std::pair<QString, QRectF>> labels;
  for (const double r : kGridValues) {
    // Above right of the point, beyond a marker sitting on it: a matched load's marker
    // sits on the centre's "1".
    const QPointF at = toWidget((r - 1) / (r + 1), 0);
    const QString text = QString::number(r);
    const QSizeF size(metrics.horizontalAdvance(text) + 1, metrics.height());
    labels.emplace_back(text, QRectF(QPointF(at.x() + kMarkerRadius + 1, at.y() - 1 - size.height()), size));
  }
  return labels;
}

std::optional<std::pair<QRectF, bool>> SmithChartWidget::labelPlace(int row) const {
  const auto places = labelPlaces();
  for (std::size_t i = 0; i < markers_.size(); ++i) {
    if (markers_[i].row.row != row) continue;
    const Box& b = places[i].box;
    return std::pair{QRectF(b.left, b.top, b.width, b.height), places[i].leader};
  }
  return std::nullopt;
}

// The grid depends on nothing but the widget's size, palette, font and pixel ratio:
// it is drawn once into a pixmap, and every paint after that, one for each Calc All,
// only copies it under the markers.
const QPixmap& SmithChartWidget::grid() const {
  const qreal ratio = devicePixelRatioF();
  const GridKey key{size(), ratio, palette().cacheKey(), font().key()};
  if (!grid_.isNull() && key == gridKey_) return grid_;
  gridKey_ = key;
  grid_ = QPixmap((QSizeF(size()) * ratio).toSize());
  grid_.setDevicePixelRatio(ratio);
  QPainter p(&grid_);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), palette().base());
  const QPointF c = centre();
  const double rad = radius();

  QPainterPath unit;
  unit.addEllipse(c, rad, rad);
  const QColor gridColor = tav::qt::gridColorFor(palette());
  p.setPen(QPen(gridColor, 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(unit);
  p.drawLine(QPointF(c.x() - rad, c.y()), QPointF(c.x() + rad, c.y()));

  // Constant-R circles touch the right edge; constant-X circles are centred on the
  // vertical line through it and are cut to the unit circle.
  p.save();
  p.setClipPath(unit);
  for (const double r : kGridValues) {
    const double cr = 1 / (r + 1);
    p.drawEllipse(toWidget(r / (r + 1), 0), cr * rad, cr * rad);
  }
  for (const double x : kGridValues) {
    for (const double sx : {x, -x}) {
      p.drawEllipse(toWidget(1, 1 / sx), rad / x, rad / x);
    }
  }
  p.restore();

  p.setPen(palette().color(QPalette::Text));
  p.setFont(gridFont());
  for (const auto& [text, box] : gridLabels()) p.drawText(box, Qt::AlignLeft | Qt::AlignBottom, text);
  return grid_;
}

void SmithChartWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(QPointF(0, 0), grid());
  p.setRenderHint(QPainter::Antialiasing);
  paintUncertaintyRegions(p);

  const std::vector<LabelPlace> places = labelPlaces();
  p.setPen(QPen(palette().color(QPalette::Text), 1));
  for (std::size_t i = 0; i < markers_.size(); ++i) {
    if (!places[i].leader) continue;
    const QPointF at = toWidget(markers_[i].gammaRe, markers_[i].gammaIm);
    const Box& b = places[i].box;
    // To the nearest point of the label.
    const QPointF to(std::clamp(at.x(), b.left, b.right()), std::clamp(at.y(), b.top, b.bottom()));
    p.drawLine(at, to);
  }
  for (const auto& m : markers_) {
    p.setPen(QPen(palette().color(QPalette::Text), 1));
    p.setBrush(markerColor());
    p.drawEllipse(toWidget(m.gammaRe, m.gammaIm), kMarkerRadius, kMarkerRadius);
  }
  p.setFont(labelFont());
  p.setPen(palette().color(QPalette::Text));
  for (std::size_t i = 0; i < markers_.size(); ++i) {
    const Box& b = places[i].box;
    p.drawText(QRectF(b.left, b.top, b.width, b.height), Qt::AlignCenter, QString::number(markers_[i].row.row));
  }
}

QPolygonF SmithChartWidget::uncertaintyRegion(int row) const {
  QPolygonF outline;
  for (const auto& m : markers_) {
    if (m.row.row != row) continue;
    for (const auto& g : m.region) outline << toWidget(g.real(), g.imag());
  }
  return outline;
}

// Under the markers: each row's region, in the marker's colour, seen through.
void SmithChartWidget::paintUncertaintyRegions(QPainter& p) const {
  p.save();
  QColor fill = markerColor();
  fill.setAlpha(50);
  QColor edge = markerColor();
  edge.setAlpha(150);
  p.setPen(QPen(edge, 1));
  p.setBrush(fill);
  for (const auto& m : markers_) {
    if (!m.region.empty()) p.drawPolygon(uncertaintyRegion(m.row.row));
  }
  p.restore();
}

bool SmithChartWidget::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int row = rowAt(help->pos());
    for (const auto& m : markers_) {
      if (row != 0 && m.row.row == row) {
        QToolTip::showText(help->globalPos(), QString::fromStdString(MarkerText(m.row)), this);
        return true;
      }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  return QWidget::event(event);
}

}  // namespace tav::results::qt
