// A Smith chart of the evaluated rows: a grid of constant-resistance and
// constant-reactance circles, and a marker labelled with its row number for each row
// at the reflection coefficient of its Z against the Rm it was solved with.
#pragma once

#include <QPixmap>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>
#include <complex>
#include <optional>
#include <utility>
#include <vector>

#include "results/smith.hpp"
#include "windows/analyzer/row_result.hpp"

namespace tav::results::qt {

class SmithChartWidget final : public QWidget {
 public:
  explicit SmithChartWidget(QWidget* parent = nullptr);

  // The rows to mark; rows never evaluated or without a point are left out.
  void setRows(std::vector<analyzer::RowResult> rows);

  // Where row `row`'s marker is drawn, in widget coordinates; nothing when it isn't.
  std::optional<QPointF> markerCentre(int row) const;
  // The row whose marker is under `pos`, or 0.
  int rowAt(QPointF pos) const;
  // Where row `row`'s number is drawn, and whether a leader line joins it to its
  // marker; nothing when the row has no marker.
  std::optional<std::pair<QRectF, bool>> labelPlace(int row) const;
  // The outline of row `row`'s uncertainty region in widget coordinates; empty when the
  // row has none drawn.
  QPolygonF uncertaintyRegion(int row) const;

  // The grid's value labels ("0.2" ... "5" along the real axis) and where they are drawn:
  // clear of a marker on their grid point, and of every row's label.
  std::vector<std::pair<QString, QRectF>> gridLabels() const;

  static QColor markerColor();

  QSize sizeHint() const override { return {420, 420}; }
  QSize minimumSizeHint() const override { return {160, 160}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Marker {
    analyzer::RowResult row;
    double gammaRe = 0;
    double gammaIm = 0;
    std::vector<std::complex<double>> region;  // reflection coefficients
  };
  static bool SameDrawing(const Marker& a, const Marker& b);
  void paintUncertaintyRegions(QPainter& p) const;
  QPointF centre() const;
  double radius() const;
  QPointF toWidget(double re, double im) const;
  QFont labelFont() const;
  QFont gridFont() const;
  // One per marker, in marker order.
  std::vector<LabelPlace> labelPlaces() const;

  const QPixmap& grid() const;

  std::vector<Marker> markers_;
  struct GridKey {
    QSize size;
    qreal ratio = 0;
    qint64 palette = 0;
    QString font;
    bool operator==(const GridKey&) const = default;
  };
  mutable GridKey gridKey_;
  mutable QPixmap grid_;
};

}  // namespace tav::results::qt
