// How the toolkit's design values look in Qt: twips to pixels, fonts, colours, texts.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "toolkit/toolkit.hpp"

namespace tav::qt {

// Designs are laid out at 96 dpi, 15 twips to a pixel; Qt's device-independent pixels
// carry that to any screen.
inline constexpr int kTwipsPerPixel = 15;

int twipsToPixels(int twips);

// The widget rectangle of a control; for a Line, the box that holds both ends.
QRect pixelRect(const toolkit::ControlDesign& design);
// A Line's two ends, relative to pixelRect's top left corner.
QPoint lineStart(const toolkit::ControlDesign& design);
QPoint lineEnd(const toolkit::ControlDesign& design);

// "MS Sans Serif" becomes the application's sans serif; the size is kept in 96-dpi
// pixels, so a text keeps its proportion to the box it sits in on any desktop.
QFont fontFor(const toolkit::Font& font);

QColor colorFor(const toolkit::Color& color, const QPalette& palette);

// The contrast ratio of two colours as WCAG 2 defines it, from 1 (equal) to 21 (black
// on white); body text wants 4.5 or more.
double contrastRatio(const QColor& a, const QColor& b);
inline constexpr double kMinimumTextContrast = 4.5;

// The colour a control's text is drawn in over `back` (both from its design). A text in
// a colour of the palette over a fixed background, such as the light yellow of the
// reading boxes, is black or white, whichever reads on it, since a dark palette's text
// is light; over a palette background it takes the text role that goes with that
// background. A fixed text colour keeps its meaning unless it would not read, and no
// text ends below kMinimumTextContrast.
QColor textColorFor(const toolkit::Color& fore, const toolkit::Color& back, const QPalette& palette);
QPalette::ColorRole roleFor(toolkit::SystemColor role);

// The lines of a chart's grid and axes over the palette's Base: its Mid where that stands
// out (a light palette), else a grey between Base and Text that does (a dark palette's
// Mid is all but its Base).
QColor gridColorFor(const QPalette& palette);
inline constexpr double kMinimumGridContrast = 1.8;

Qt::Alignment alignmentFor(toolkit::Align align);

QString toQString(const std::string& text);
// Text for a multi-line view: CR LF and lone CR become line feeds.
QString plainText(const std::string& text);
// Button and menu captions are shown as written: '&' marks no access key.
QString captionText(const std::string& caption);

// The captions of one menu level with an access key each, marked by '&' as Qt reads it:
// the first letter or digit of a word that no earlier caption took, else any free one,
// else none. Only the underline differs from the captions as written.
QStringList withMnemonics(const std::vector<std::string>& captions);

// Where a control whose text needs `needed` grows to from `rect`: along the text's
// alignment, inside `bounds`, and never onto a control of `others` that it did not
// already overlap. Short of room it takes what there is; it never shrinks.
QRect grownRect(const QRect& rect, const QSize& needed, Qt::Alignment align, const QRect& bounds,
                const std::vector<QRect>& others);

}  // namespace tav::qt
