#include "qt/qt_style.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

namespace tav::qt {
namespace {

using toolkit::Color;
using toolkit::ControlDesign;
using toolkit::ControlKind;
using toolkit::SystemColor;

TEST(TwipsToPixels, FifteenTwipsToThePixelRounded) {
  struct Case {
    int twips;
    int pixels;
  };
  for (const Case& c : {Case{0, 0}, Case{7, 0}, Case{8, 1}, Case{15, 1}, Case{345, 23}, Case{14160, 944},
                        Case{4815, 321}, Case{-15, -1}}) {
    EXPECT_EQ(twipsToPixels(c.twips), c.pixels) << c.twips << " twips";
  }
}

ControlDesign placed(ControlKind kind, int left, int top, int width, int height) {
  ControlDesign d;
  d.kind = kind;
  d.left = left;
  d.top = top;
  d.width = width;
  d.height = height;
  return d;
}

toolkit::Font font(double points, bool italic = false, bool bold = false, bool platformDefault = false) {
  toolkit::Font f;
  f.points = points;
  f.italic = italic;
  f.bold = bold;
  f.platformDefault = platformDefault;
  return f;
}

TEST(PixelRect, ControlBoxAndLineEnds) {
  EXPECT_EQ(pixelRect(placed(ControlKind::Label, 6480, 720, 975, 345)), QRect(432, 48, 65, 23));

  // A line's box holds both ends, whichever way it runs, and is at least a pixel thick.
  const ControlDesign flat = placed(ControlKind::Line, 120, 3960, 13800, 0);
  EXPECT_EQ(pixelRect(flat), QRect(8, 264, 921, 1));
  EXPECT_EQ(lineStart(flat), QPoint(0, 0));
  EXPECT_EQ(lineEnd(flat), QPoint(920, 0));

  const ControlDesign rising = placed(ControlKind::Line, 1500, 1500, -1500, 300);
  EXPECT_EQ(pixelRect(rising), QRect(0, 100, 101, 21));
  EXPECT_EQ(lineStart(rising), QPoint(100, 0));
  EXPECT_EQ(lineEnd(rising), QPoint(0, 20));
}

TEST(ColorFor, FixedRgbAndPaletteRoles) {
  QPalette pal;
  pal.setColor(QPalette::Light, QColor(1, 2, 3));
  pal.setColor(QPalette::Base, QColor(4, 5, 6));
  pal.setColor(QPalette::WindowText, QColor(7, 8, 9));
  pal.setColor(QPalette::Button, QColor(10, 11, 12));
  EXPECT_EQ(colorFor(Color::fromRgb(0xFFFFC0), pal), QColor(0xFF, 0xFF, 0xC0));
  EXPECT_EQ(colorFor(Color::fromRgb(0xE0E0E0), pal), QColor(0xE0, 0xE0, 0xE0));
  EXPECT_EQ(colorFor(Color::system(SystemColor::ThreeDLight), pal), QColor(1, 2, 3));
  EXPECT_EQ(colorFor(Color::system(SystemColor::WindowBackground), pal), QColor(4, 5, 6));
  EXPECT_EQ(colorFor(Color::system(SystemColor::WindowText), pal), QColor(7, 8, 9));
  EXPECT_EQ(colorFor(Color::system(SystemColor::ButtonFace), pal), QColor(10, 11, 12));
}

TEST(FontFor, DesignFontBecomesTheSansSerifAtNinetySixDpi) {
  const QFont app = QApplication::font();
  const QFont regular = fontFor(toolkit::Font{});
  EXPECT_EQ(regular.styleHint(), QFont::SansSerif);
  EXPECT_EQ(regular.pixelSize(), 14);  // 12 point, a narrower face's size
  EXPECT_FALSE(regular.italic());
  // A reading as start-up shows it fits the reading boxes (57 pixels less the frame).
  EXPECT_LE(QFontMetrics(regular).horizontalAdvance("4.0000"), 57 - 8);

  const QFont small = fontFor(font(9.75, false, true));
  EXPECT_EQ(small.pixelSize(), 11);
  EXPECT_TRUE(small.bold());

  const QFont other = fontFor(toolkit::Font{"Monospace", 10.0});
  EXPECT_EQ(other.family(), "Monospace");
  EXPECT_EQ(other.pixelSize(), 13);

  const QFont window = fontFor(font(12.0, true));
  EXPECT_TRUE(window.italic());

  // The platform's default font is taken as it is, whatever the rest says.
  EXPECT_EQ(fontFor(font(30.0, false, false, true)), app);
}

TEST(Texts, CaptionsShowAmpersandsAndMultiLineTextUsesLineFeeds) {
  EXPECT_EQ(captionText("Save & Recall"), QString("Save && Recall"));
  EXPECT_EQ(captionText(" 512"), QString(" 512"));
  EXPECT_EQ(plainText("one\r\ntwo\rthree\nfour"), QString("one\ntwo\nthree\nfour"));
  EXPECT_EQ(toQString("\xC2\xB5H"), QString::fromUtf8("\xC2\xB5H"));
}

}  // namespace
}  // namespace tav::qt
