#include "qt/qt_style.hpp"

#include <QApplication>
#include <algorithm>
#include <cmath>

namespace tav::qt {

// Divides as double and rounds to the nearest pixel, halves away from zero; integer division would
// cut towards zero.
int twipsToPixels(int twips) { return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel)); }

namespace {
QPoint firstEnd(const toolkit::ControlDesign& d) { return {twipsToPixels(d.left), twipsToPixels(d.top)}; }
// Sums in twips and rounds once. A left and width of 1.4 pixels each end at 3 (2.8), where
// rounding them apart would give 2.
QPoint secondEnd(const toolkit::ControlDesign& d) {
  return {twipsToPixels(d.left + d.width), twipsToPixels(d.top + d.height)};
}
}  // namespace

QRect pixelRect(const toolkit::ControlDesign& d) {
  if (d.kind == toolkit::ControlKind::Line) {
    // A line's width or height may be negative, so the corners are sorted. QRect includes both
    // corners: ends (10,5) and (40,5) give 31 by 1, so a flat line still has a pixel of height.
    const QPoint a = firstEnd(d);
    const QPoint b = secondEnd(d);
    return {QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
            QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y()))};
  }
  return {twipsToPixels(d.left), twipsToPixels(d.top), twipsToPixels(d.width), twipsToPixels(d.height)};
}

// Relative to the line's own rectangle, which has lost the direction: ends (40,5) and (10,20)
// become (30,0) and (0,15).
QPoint lineStart(const toolkit::ControlDesign& d) { return firstEnd(d) - pixelRect(d).topLeft(); }
QPoint lineEnd(const toolkit::ControlDesign& d) { return secondEnd(d) - pixelRect(d).topLeft(); }

QFont fontFor(const toolkit::Font& font) {
  QFont f = QApplication::font();
  // Every property is the control's own, not inherited from the window's font.
  f.setResolveMask(QFont::AllPropertiesResolved);
  // Leaves before size, italic and bold are read, so those settings have no effect on a platform
  // default font.
  if (font.platformDefault) return f;
  // Points at 96 dpi, as the design was drawn.
  double pixels = font.points * 96.0 / 72.0;
  if (font.family == "MS Sans Serif") {
    // The design's face is a narrow one whose nominal size includes generous leading:
    // a Helvetica-like face a little smaller keeps the texts inside their boxes.
    f.setFamilies({"Liberation Sans", "Arimo", "Nimbus Sans", "Helvetica", "Arial", "DejaVu Sans Condensed"});
    f.setStyleHint(QFont::SansSerif);
    // At 8 points: 10.67 pixels, times 0.875 is 9.33, so 9 rather than 11.
    pixels *= 0.875;
  } else {
    f.setFamily(toQString(font.family));
    f.setStyleHint(QFont::SansSerif);
  }
  // Qt rejects a pixel size of zero or less, hence the floor of 1.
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
  // Reads the Active group, so the colour stays the same when the window loses focus.
  if (color.isSystem) return palette.color(QPalette::Active, roleFor(color.role));
  // Keeps the low 24 bits as red, green, blue and makes the colour opaque.
  return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | (color.rgb & 0xFFFFFFu)));
}

namespace {
double linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}
double luminance(const QColor& c) {
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
// The text role a palette pairs with one of its background roles.
QPalette::ColorRole textRoleOn(toolkit::SystemColor back) {
  switch (back) {
    case toolkit::SystemColor::WindowBackground:
      return QPalette::Text;
    case toolkit::SystemColor::ButtonFace:
      return QPalette::ButtonText;
    case toolkit::SystemColor::ThreeDLight:
    case toolkit::SystemColor::WindowText:
      return QPalette::WindowText;
  }
  return QPalette::WindowText;
}
}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor textColorFor(const toolkit::Color& fore, const toolkit::Color& back, const QPalette& palette) {
  const QColor background = colorFor(back, palette);
  const QColor black(Qt::black);
  const QColor white(Qt::white);
  const QColor legible = contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
  QColor text;
  if (!fore.isSystem) {
    text = colorFor(fore, palette);
  } else if (back.isSystem) {
    text = palette.color(QPalette::Active, textRoleOn(back.role));
  } else {
    text = legible;
  }
  return contrastRatio(text, background) >= kMinimumTextContrast ? text : legible;
}

QColor gridColorFor(const QPalette& palette) {
  const QColor base = palette.color(QPalette::Active, QPalette::Base);
  const QColor mid = palette.color(QPalette::Active, QPalette::Mid);
  if (contrastRatio(mid, base) >= kMinimumGridContrast) return mid;
  const QColor text = palette.color(QPalette::Active, QPalette::Text);
  QColor grey = mid;
  for (int step = 1; step <= 10 && contrastRatio(grey, base) < kMinimumGridContrast; ++step) {
    const double t = step / 10.0;
    grey = QColor::fromRgbF(static_cast<float>(base.redF() + (text.redF() - base.redF()) * t),
                            static_cast<float>(base.greenF() + (text.greenF() - base.greenF()) * t),
                            static_cast<float>(base.blueF() + (text.blueF() - base.blueF()) * t));
  }
  return grey;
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
  // Pairs go first; otherwise each "\r\n" would turn into two line breaks.
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

QString captionText(const std::string& caption) {
  QString s = toQString(caption);
  // Qt takes a single ampersand as a mnemonic mark, so "Save & Exit" must be passed as "Save &&
  // Exit".
  s.replace(QLatin1Char('&'), QLatin1String("&&"));
  return s;
}

// Earlier captions choose first, ignoring case: "File", "Find", "Fill" become "&File", "F&ind",
// "Fi&ll". A caption with no free letter or digit gets no mnemonic, and results keep the input
// order.
QStringList withMnemonics(const std::vector<std::string>& captions) {
  QString taken;
  QStringList out;
  for (const std::string& caption : captions) {
    const QString text = toQString(caption);
    auto free = [&](qsizetype i) { return text[i].isLetterOrNumber() && !taken.contains(text[i].toLower()); };
    qsizetype key = -1;
    for (qsizetype i = 0; i < text.size() && key < 0; ++i) {
      const bool wordStart = i == 0 || !text[i - 1].isLetterOrNumber();
      if (wordStart && free(i)) key = i;
    }
    for (qsizetype i = 0; i < text.size() && key < 0; ++i) {
      if (free(i)) key = i;
    }
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (i == key) shown += QLatin1Char('&');
      shown += text[i];
      // A literal ampersand is doubled, so "R&D" comes out as "&R&&D".
      if (text[i] == QLatin1Char('&')) shown += QLatin1Char('&');
    }
    if (key >= 0) taken += text[key].toLower();
    out << shown;
  }
  return out;
}

// Grows rect towards the needed size without shrinking it; where room runs out the result stays
// smaller than needed.
QRect grownRect(const QRect& rect, const QSize& needed, Qt::Alignment align, const QRect& bounds,
                const std::vector<QRect>& others) {
  std::vector<QRect> obstacles;
  for (const QRect& o : others) {
    // Controls that already overlap rect are ignored, or they would block growth that the design
    // itself allows.
    if (!o.intersects(rect)) obstacles.push_back(o);
  }
  // How far an edge may move before it meets the bounds or a control beside it.
  auto room = [&](int edge, int limit, bool forward, bool horizontal) {
    int free = forward ? limit - edge : edge - limit;
    for (const QRect& o : obstacles) {
      const bool beside = horizontal ? (o.top() <= rect.bottom() && o.bottom() >= rect.top())
                                     : (o.left() <= rect.right() && o.right() >= rect.left());
      if (!beside) continue;
      const int near = horizontal ? (forward ? o.left() : o.right()) : (forward ? o.top() : o.bottom());
      // Edges are inclusive, hence the 1: from right edge 59 to a neighbour at 75 there are 15
      // free pixels.
      if (forward && near > edge) free = std::min(free, near - edge - 1);
      if (!forward && near < edge) free = std::min(free, edge - near - 1);
    }
    // A rect already beyond the bounds would give negative room.
    return std::max(0, free);
  };
  // Splits `extra` between the two edges as the alignment asks; what one side cannot
  // take goes to the other.
  auto spread = [](int extra, int before, int after, bool toBefore, bool toAfter) -> std::pair<int, int> {
    if (extra <= 0) return {0, 0};
    if (toBefore && !toAfter) return {std::min(extra, before), 0};
    if (toAfter && !toBefore) return {0, std::min(extra, after)};
    int b = std::min(extra / 2, before);
    int a = std::min(extra - b, after);
    // Hands back what the far side could not take: extra 20 with room 30 before and 4 after goes
    // from 10 and 4 to 16 and 4.
    b = std::min(extra - a, before);
    return {b, a};
  };

  QRect out = rect;
  const auto [left, right] = spread(needed.width() - rect.width(), room(rect.left(), bounds.left(), false, true),
                                    room(rect.right(), bounds.right(), true, true), (align & Qt::AlignRight) != 0,
                                    (align & Qt::AlignLeft) != 0 || (align & Qt::AlignHorizontal_Mask) == 0);
  out.adjust(-left, 0, right, 0);
  // With neither top nor bottom set, the extra height is split between both edges.
  const auto [up, down] = spread(needed.height() - rect.height(), room(rect.top(), bounds.top(), false, false),
                                 room(rect.bottom(), bounds.bottom(), true, false), (align & Qt::AlignBottom) != 0,
                                 (align & Qt::AlignTop) != 0);
  out.adjust(0, -up, 0, down);
  // Room was measured along each axis from the original rect, so a diagonal neighbour was not
  // seen. If the combined growth reaches one, both directions are given up.
  for (const QRect& o : obstacles) {
    if (o.intersects(out)) return rect;  // grown both ways into a corner
  }
  return out;
}

}  // namespace tav::qt
