// How the toolkit's design values look in Qt: twips to pixels, fonts, colours, texts.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QString>
#include <string>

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
QPalette::ColorRole roleFor(toolkit::SystemColor role);

Qt::Alignment alignmentFor(toolkit::Align align);

QString toQString(const std::string& text);
// Text for a multi-line view: CR LF and lone CR become line feeds.
QString plainText(const std::string& text);
// Button and menu captions are shown as written: '&' marks no access key.
QString captionText(const std::string& caption);

}  // namespace tav::qt
