/*
 * Gives the text boxes, the command button and the labels their key handling and text fitting, and
 * paints straight lines. A key press is first tested for the cases the widget treats in its own
 * way, and the rest goes on to the Qt base class. For a label, refit tries ever smaller fonts and
 * stores the outcome in fitFont_ and elided_, which painting and shownText then read. That outcome
 * goes stale when the text, size or font changes, so refit must run again after each of these;
 * resizeEvent and changeEvent see to the last two.
 */
#include "qt/control_widgets.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "qt/qt_style.hpp"

namespace tav::qt {

// Control rules a press out because AltGr characters can arrive as Ctrl+Alt, and those are text to
// be typed. A press without printable text, such as Alt with an arrow key, is not counted either.
bool isAltKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers mods = event.modifiers();
  if (!(mods & Qt::AltModifier) || (mods & Qt::ControlModifier)) return false;
  const QString text = event.text();
  return !text.isEmpty() && text.front().isPrint();
}

void BoxEdit::keyPressEvent(QKeyEvent* event) {
  if (isAltKey(*event)) {
    // An ignored key event goes on to the parent widget, and the box inserts nothing.
    event->ignore();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void BoxText::keyPressEvent(QKeyEvent* event) {
  if (isAltKey(*event)) {
    event->ignore();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void CommandWidget::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Enter on the number pad carries KeypadModifier, so that bit is masked out before the test for
  // no modifiers.
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    event->accept();
    // Repeats of a held key are swallowed without a click, so holding Enter runs the command once.
    if (!event->isAutoRepeat()) click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

// ---- CellLabel ----

QRect CellLabel::textRect() const {
  // As QLabel places its text: inside the frame and the margin, the indent on the sides
  // that the text is aligned to.
  QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  // QLabel reports an unset indent as a negative number, which would widen the rectangle here.
  const int m = std::max(0, indent());
  const Qt::Alignment a = QStyle::visualAlignment(layoutDirection(), alignment());
  if (a & Qt::AlignLeft) r.setLeft(r.left() + m);
  if (a & Qt::AlignRight) r.setRight(r.right() - m);
  if (a & Qt::AlignTop) r.setTop(r.top() + m);
  if (a & Qt::AlignBottom) r.setBottom(r.bottom() - m);
  return r;
}

int CellLabel::textFlags() const {
  return static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())) |
         (wordWrap() ? Qt::TextWordWrap : 0);
}

bool CellLabel::fitsWith(const QFont& f) const {
  const QRect r = textRect();
  const QFontMetricsF fm(f, this);
  const QString t = text();
  if (fm.horizontalAdvance(t) <= r.width()) return true;
  if (!wordWrap()) return false;
  // The height of 1e6 leaves wrapping free to run down; a single word wider than the label still
  // shows up as too great a width.
  const QRectF wrapped = fm.boundingRect(QRectF(0, 0, r.width(), 1e6), textFlags(), t);
  // One line is always shown whole, even where the label is lower than the font.
  return wrapped.width() <= r.width() && wrapped.height() <= std::max<qreal>(r.height(), fm.height());
}

QSize CellLabel::oneLineSize() const {
  const QFontMetricsF fm(font(), this);
  const QRect r = textRect();
  return {static_cast<int>(std::ceil(fm.horizontalAdvance(text()))) + width() - r.width(),
          static_cast<int>(std::ceil(fm.height())) + height() - r.height()};
}

void CellLabel::refit() {
  fitFont_.reset();
  elided_ = false;
  if (!text().isEmpty() && !fitsWith(font())) {
    QFont f = font();
    const bool pixels = f.pixelSize() > 0;
    const double size = pixels ? f.pixelSize() : f.pointSizeF();
    const double step = pixels ? 1.0 : 0.5;
    // With a 10 point font this tries 9.5, 9, 8.5, 8 and 7.5; with 12 pixels it tries 11, 10 and
    // 9. The 1e-9 keeps rounding from losing the last size.
    for (double s = size - step; s >= size * 0.75 - 1e-9 && s > 0; s -= step) {
      if (pixels) {
        f.setPixelSize(static_cast<int>(s));
      } else {
        f.setPointSizeF(s);
      }
      if (fitsWith(f)) {
        fitFont_ = f;
        break;
      }
    }
    elided_ = !fitFont_;
  }
  const QString tip = elided_ ? text() : QString();
  if (toolTip() != tip) setToolTip(tip);
  update();
}

QString CellLabel::shownText() const {
  return elided_ ? QFontMetrics(shownFont(), this).elidedText(text(), Qt::ElideRight, textRect().width()) : text();
}

void CellLabel::paintEvent(QPaintEvent* event) {
  if (fits()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  painter.setFont(shownFont());
  // Cut text is a single line already, so wrapping is turned off for it.
  const int flags = elided_ ? textFlags() & ~Qt::TextWordWrap : textFlags();
  style()->drawItemText(&painter, textRect(), flags, palette(), isEnabled(), shownText(), foregroundRole());
}

void CellLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  refit();
}

void CellLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // refit keeps the smaller font in fitFont_ and does not call setFont, which would lead back
  // here.
  if (event->type() == QEvent::FontChange) refit();
}

// ---- LineWidget ----

LineWidget::LineWidget(QPoint from, QPoint to, toolkit::Color color, QWidget* parent)
    : QWidget(parent), from_(from), to_(to), color_(color) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor color = colorFor(color_, palette());
  // Whole device pixels: one where a logical pixel is less than two of them.
  const double dpr = devicePixelRatioF();
  // At a scale of 1.5 this is 1 / 1.5, one device pixel; at 2 it is 2 / 2, two of them.
  const double thickness = std::max(1.0, std::floor(dpr)) / dpr;
  const QPointF a = QPointF(from_) + QPointF(kMargin, kMargin);
  const QPointF b = QPointF(to_) + QPointF(kMargin, kMargin);
  if (a.y() == b.y()) {
    // The extra thickness covers the pixel at the far end, and min and abs let the ends come in
    // either order.
    painter.fillRect(QRectF(std::min(a.x(), b.x()), a.y(), std::abs(b.x() - a.x()) + thickness, thickness), color);
  } else if (a.x() == b.x()) {
    painter.fillRect(QRectF(a.x(), std::min(a.y(), b.y()), thickness, std::abs(b.y() - a.y()) + thickness), color);
  } else {
    painter.setPen(QPen(color, thickness, Qt::SolidLine, Qt::SquareCap));
    painter.drawLine(a, b);
  }
}

}  // namespace tav::qt
