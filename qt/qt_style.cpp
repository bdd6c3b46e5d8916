#include "qt/qt_style.hpp"

#include <QApplication>
#include <algorithm>
#include <cmath>

namespace tav::qt {

int twipsToPixels(int twips) { return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel)); }

namespace {
QPoint firstEnd(const toolkit::ControlDesign& d) { return {twipsToPixels(d.left), twipsToPixels(d.top)}; }
QPoint secondEnd(const toolkit::ControlDesign& d) {
  return {twipsToPixels(d.left + d.width), twipsToPixels(d.top + d.height)};
}
}  // namespace

QRect pixelRect(const toolkit::ControlDesign& d) {
  if (d.kind == toolkit::ControlKind::Line) {
    const QPoint a = firstEnd(d);
    const QPoint b = secondEnd(d);
    return {QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
            QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y()))};
  }
  return {twipsToPixels(d.left), twipsToPixels(d.top), twipsToPixels(d.width), twipsToPixels(d.height)};
}

QPoint lineStart(const toolkit::ControlDesign& d) { return firstEnd(d) - pixelRect(d).topLeft(); }
QPoint lineEnd(const toolkit::ControlDesign& d) { return secondEnd(d) - pixelRect(d).topLeft(); }

QFont fontFor(const toolkit::Font& font) {
  QFont f = QApplication::font();
  // Every property is the control's own, not inherited from the window's font.
  f.setResolveMask(QFont::AllPropertiesResolved);
  if (font.platformDefault) return f;
  // Points at 96 dpi, as the design was drawn.
  double pixels = font.points * 96.0 / 72.0;
  if (font.family == "MS Sans Serif") {
    // The design's face is a narrow one whose nominal size includes generous leading:
    // a Helvetica-like face a little smaller keeps the texts inside their boxes.
    f.setFamilies({"Liberation Sans", "Arimo", "Nimbus Sans", "Helvetica", "Arial", "DejaVu Sans Condensed"});
    f.setStyleHint(QFont::SansSerif);
    pixels *= 0.875;
  } else {
    f.setFamily(toQString(font.family));
    f.setStyleHint(QFont::SansSerif);
  }
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
  f.setItalic(font.italic);
  f.setBold(font.bold);
  return f;
}

QPalette::ColorRole roleFor(toolkit::SystemColor role) {
  switch (role) {
    case toolkit::SystemColor::ThreeDLight:
      return QPalette::Light;
    case toolkit::SystemColor::WindowBackground:
      return QPalette::Base;
    case toolkit::SystemColor::WindowText:
      return QPalette::WindowText;
    case toolkit::SystemColor::ButtonFace:
      return QPalette::Button;
  }
  return QPalette::Base;
}

QColor colorFor(const toolkit::Color& color, const QPalette& palette) {
  if (color.isSystem) return palette.color(QPalette::Active, roleFor(color.role));
  return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | (color.rgb & 0xFFFFFFu)));
}

Qt::Alignment alignmentFor(toolkit::Align align) {
  switch (align) {
    case toolkit::Align::Left:
      return Qt::AlignLeft;
    case toolkit::Align::Center:
      return Qt::AlignHCenter;
    case toolkit::Align::Right:
      return Qt::AlignRight;
  }
  return Qt::AlignLeft;
}

QString toQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString plainText(const std::string& text) {
  QString s = toQString(text);
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

QString captionText(const std::string& caption) {
  QString s = toQString(caption);
  s.replace(QLatin1Char('&'), QLatin1String("&&"));
  return s;
}

}  // namespace tav::qt
