#include "qt/control_widgets.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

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

void BoxEdit::setWarned(bool warned) {
  if (warned == warned_) return;
  warned_ = warned;
  update();
}

void BoxEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (!warned_) return;
  QPainter painter(this);
  const int w = kWarningFrameWidth;
  QPen pen{QColor::fromRgb(kWarningFrame)};
  pen.setWidth(w);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.drawRect(rect().adjusted(w / 2, w / 2, -(w + 1) / 2, -(w + 1) / 2));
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

// The widths of texts at one font and resolution, shared by every label drawn in it:
// shaping a text is the dearest part of fitting it, and cells show the same values again.
struct CellLabel::FontWidths {
  static constexpr qsizetype kMaxTexts = 1024;

  FontWidths(const QFont& f, const QWidget* widget) : font(f), dpi(widget->logicalDpiY()), metrics(f, widget) {}

  qreal width(const QString& text) {
    if (const auto it = widths.constFind(text); it != widths.constEnd()) return *it;
    if (widths.size() >= kMaxTexts) widths.clear();
    const qreal w = metrics.horizontalAdvance(text);
    widths.insert(text, w);
    return w;
  }

  // True when the text is plainly narrower than `room`: printable ASCII at no extra
  // spacing whose glyphs, laid side by side, leave a tenth of the room to spare. Kerning
  // moves such a text by far less; nearer the edge the text is measured.
  bool plainlyWithin(const QString& text, qreal room) {
    if (!plainSpacing) return false;
    qreal sum = 0;
    for (const QChar c : text) {
      const char16_t u = c.unicode();
      if (u < 0x20 || u > 0x7E) return false;
      qreal& advance = ascii[u - 0x20];
      if (advance < 0) advance = metrics.horizontalAdvance(c);
      sum += advance;
    }
    return sum + std::max<qreal>(1.0, 0.1 * sum) <= room;
  }

  QFont font;
  int dpi;
  QFontMetricsF metrics;
  bool plainSpacing = font.letterSpacing() == 0 && font.wordSpacing() == 0;
  std::array<qreal, 0x7F - 0x20> ascii = filled(-1);
  QHash<QString, qreal> widths;

 private:
  static std::array<qreal, 0x7F - 0x20> filled(qreal v) {
    std::array<qreal, 0x7F - 0x20> a{};
    a.fill(v);
    return a;
  }
};

CellLabel::FontWidths& CellLabel::widthsFor(const QFont& font, const QWidget* widget) {
  // Never destroyed: fonts must not outlive the application, and a program has few of them.
  static auto* known = new std::vector<std::unique_ptr<FontWidths>>;
  const int dpi = widget->logicalDpiY();
  for (const auto& k : *known) {
    if (k->dpi == dpi && k->font == font) return *k;
  }
  known->push_back(std::make_unique<FontWidths>(font, widget));
  return *known->back();
}

CellLabel::FontWidths& CellLabel::ownFont() const {
  if (ownFont_ == nullptr || ownFont_->dpi != logicalDpiY()) {
    ownFont_ = &widthsFor(font(), this);
    smallerKnown_ = false;
  }
  return *ownFont_;
}

const std::vector<CellLabel::FontWidths*>& CellLabel::smallerFonts() const {
  ownFont();
  if (smallerKnown_) return smallerFonts_;
  smallerFonts_.clear();
  QFont f = font();
  const bool pixels = f.pixelSize() > 0;
  const double size = pixels ? f.pixelSize() : f.pointSizeF();
  const double step = pixels ? 1.0 : 0.5;
  for (double s = size - step; s >= size * 0.75 - 1e-9 && s > 0; s -= step) {
    if (pixels) {
      f.setPixelSize(static_cast<int>(s));
    } else {
      f.setPointSizeF(s);
    }
    smallerFonts_.push_back(&widthsFor(f, this));
  }
  smallerKnown_ = true;
  return smallerFonts_;
}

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

bool CellLabel::fitsWith(FontWidths& font) const {
  const QRect r = textRect();
  const QString t = text();
  if (font.plainlyWithin(t, r.width()) || font.width(t) <= r.width()) return true;
  const QFontMetricsF& fm = font.metrics;
  if (!wordWrap()) return false;
  const QRectF wrapped = fm.boundingRect(QRectF(0, 0, r.width(), 1e6), textFlags(), t);
  // One line is always shown whole, even where the label is lower than the font.
  return wrapped.width() <= r.width() && wrapped.height() <= std::max<qreal>(r.height(), fm.height());
}

QSize CellLabel::oneLineSize() const {
  FontWidths& own = ownFont();
  const QRect r = textRect();
  return {static_cast<int>(std::ceil(own.width(text()))) + width() - r.width(),
          static_cast<int>(std::ceil(own.metrics.height())) + height() - r.height()};
}

void CellLabel::refit() {
  const std::optional<QFont> oldFont = std::move(fitFont_);
  const bool wasElided = elided_;
  fitFont_.reset();
  elided_ = false;
  if (!text().isEmpty() && !fitsWith(ownFont())) {
    for (FontWidths* smaller : smallerFonts()) {
      if (fitsWith(*smaller)) {
        fitFont_ = smaller->font;
        break;
      }
    }
    elided_ = !fitFont_;
  }
  showTip();
  // A new text has asked for its paint already; only a new way of drawing it needs one.
  if (elided_ != wasElided || fitFont_ != oldFont) update();
}

void CellLabel::setCaption(const QString& text) {
  if (text == this->text()) return;
  setText(text);
  refit();
}

void CellLabel::setNote(const QString& note) {
  note_ = note;
  showTip();
}

void CellLabel::showTip() {
  QString tip = elided_ ? text() : QString();
  if (!note_.isEmpty()) tip = tip.isEmpty() ? note_ : tip + "\n" + note_;
  if (toolTip() != tip) setToolTip(tip);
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
  if (event->type() == QEvent::FontChange) {
    ownFont_ = nullptr;
    smallerKnown_ = false;
    refit();
  }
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
