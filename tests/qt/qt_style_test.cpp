#include "qt/qt_style.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <string>
#include <vector>

#include "windows/analyzer/analyzer_design.hpp"
#include "windows/analyzer/uncertainty_notes.hpp"
#include "windows/calibration/calibration_design.hpp"
#include "windows/frame/help_window.hpp"
#include "windows/frame/options_window.hpp"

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

TEST(Mnemonics, EachCaptionOfALevelGetsAKeyOfItsOwn) {
  struct Case {
    std::vector<std::string> captions;
    QStringList shown;
  };
  const Case cases[] = {
      {{"Calibrate", "Results", "Help"}, {"&Calibrate", "&Results", "&Help"}},
      // A taken first letter passes to the next word, then to any free letter.
      {{"Smith Chart and Plots...", "Export Touchstone...", "Export CSV...", "Copy Table"},
       {"&Smith Chart and Plots...", "&Export Touchstone...", "Export &CSV...", "Copy &Table"}},
      {{"Help", "Help", "About"}, {"&Help", "H&elp", "&About"}},
      // Case does not make a second key; a written '&' stays a character.
      {{"calc", "Calc", "Save & Go"}, {"&calc", "C&alc", "&Save && Go"}},
      // Nothing left to take: shown without a key.
      {{"ab", "ba", "ab"}, {"&ab", "&ba", "ab"}},
      {{" 512", "..."}, {" &512", "..."}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withMnemonics(c.captions), c.shown) << c.captions.front();
  }
}

TEST(GrownRect, GrowsAlongItsAlignmentIntoFreeRoomOnly) {
  const QRect bounds(0, 0, 300, 200);
  const QRect label(16, 192 - 100, 169, 17);  // a prompt of 169 pixels that needs 204
  const QSize needed(204, 17);
  struct Case {
    const char* what;
    Qt::Alignment align;
    std::vector<QRect> others;
    QRect expected;
  };
  const Case cases[] = {
      {"nothing in the way", Qt::AlignLeft | Qt::AlignTop, {}, QRect(16, 92, 204, 17)},
      // A button to the right, level with it: up to the pixel before it.
      {"button beside", Qt::AlignLeft, {QRect(208, 84, 49, 25)}, QRect(16, 92, 192, 17)},
      // Above or below it, the button is not in the way.
      {"button above", Qt::AlignLeft, {QRect(208, 40, 49, 25)}, QRect(16, 92, 204, 17)},
      {"right aligned grows left", Qt::AlignRight, {}, QRect(0, 92, 185, 17)},
      {"centred grows both ways", Qt::AlignHCenter, {}, QRect(0, 92, 204, 17)},
      // A background it lies on already is no obstacle.
      {"on a background", Qt::AlignLeft, {QRect(0, 80, 300, 40)}, QRect(16, 92, 204, 17)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grownRect(label, needed, c.align, bounds, c.others), c.expected) << c.what;
  }

  // Centred between two neighbours, it takes what each side leaves.
  const QRect cell(100, 10, 40, 20);
  EXPECT_EQ(grownRect(cell, QSize(60, 20), Qt::AlignHCenter, bounds, {QRect(80, 10, 15, 20), QRect(160, 10, 20, 20)}),
            QRect(95, 10, 60, 20));
  // Wedged between two neighbours: it stays as designed.
  EXPECT_EQ(grownRect(cell, QSize(60, 20), Qt::AlignHCenter, bounds, {QRect(90, 10, 10, 20), QRect(140, 10, 9, 20)}),
            cell);
  // An option button grows up and down alike, never past the window's edge.
  const QRect radio(24, 8, 73, 13);
  EXPECT_EQ(grownRect(radio, QSize(40, 22), Qt::AlignLeft | Qt::AlignVCenter, bounds, {QRect(24, 32, 73, 25)}),
            QRect(24, 4, 73, 22));
  EXPECT_EQ(grownRect(radio, QSize(40, 30), Qt::AlignLeft | Qt::AlignVCenter, bounds, {QRect(24, 24, 73, 25)}),
            QRect(24, 0, 73, 24));
  // Never smaller than designed.
  EXPECT_EQ(grownRect(radio, QSize(10, 10), Qt::AlignLeft, bounds, {}), radio);
}

// ---- text colours in light and dark palettes ----

// The desktop's light palette, and the dark one Qt's gtk3 platform theme gives under
// GTK_THEME=Adwaita:dark, role by role.
QPalette lightPalette() { return QApplication::style()->standardPalette(); }
QPalette darkPalette() {
  QPalette p;
  const std::pair<QPalette::ColorRole, const char*> roles[] = {
      {QPalette::WindowText, "#f0f0f0"}, {QPalette::Button, "#323232"},     {QPalette::Light, "#4b4b4b"},
      {QPalette::Midlight, "#2a2a2a"},   {QPalette::Dark, "#212121"},       {QPalette::Mid, "#262626"},
      {QPalette::Text, "#f0f0f0"},       {QPalette::ButtonText, "#f0f0f0"}, {QPalette::Base, "#242424"},
      {QPalette::Window, "#323232"},     {QPalette::Shadow, "#191919"}};
  for (const auto& [role, color] : roles) p.setColor(role, QColor(color));
  return p;
}

TEST(ContrastRatio, FollowsTheDefinition) {
  EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(QColor("#777777"), QColor("#777777")), 1.0, 1e-9);
  // #767676 on white is the lightest grey that reaches 4.5.
  EXPECT_NEAR(contrastRatio(QColor("#767676"), Qt::white), 4.54, 0.01);
  EXPECT_NEAR(contrastRatio(QColor("#FFFFC0"), QColor("#f0f0f0")), 1.10,
              0.01);  // the reading boxes as a dark palette drew them
}

struct TextColorCase {
  const char* what;
  Color fore;
  Color back;
  bool dark;
  QColor expected;
};

class TextColor : public ::testing::TestWithParam<TextColorCase> {};

TEST_P(TextColor, ReadsOnItsBackground) {
  const TextColorCase& c = GetParam();
  const QPalette palette = c.dark ? darkPalette() : lightPalette();
  EXPECT_EQ(textColorFor(c.fore, c.back, palette).name(), c.expected.name());
}

const Color kText = Color::system(SystemColor::WindowText);
INSTANTIATE_TEST_SUITE_P(
    Cases, TextColor,
    ::testing::Values(
        TextColorCase{"yellow_box_dark", kText, Color::fromRgb(0xFFFFC0), true, Qt::black},
        TextColorCase{"grey_heading_dark", kText, Color::fromRgb(0xE0E0E0), true, Qt::black},
        TextColorCase{"white_cell_light", kText, Color::fromRgb(0xFFFFFF), false, Qt::black},
        TextColorCase{"dark_fixed_back", kText, Color::fromRgb(0x202020), false, Qt::white},
        TextColorCase{"box_on_base_dark", kText, Color::system(SystemColor::WindowBackground), true, QColor("#f0f0f0")},
        TextColorCase{"label_on_light_dark", kText, Color::system(SystemColor::ThreeDLight), true, QColor("#f0f0f0")},
        TextColorCase{"fixed_red_kept", Color::fromRgb(0xC00000), Color::fromRgb(0xFFFFFF), true, QColor("#c00000")},
        TextColorCase{"fixed_yellow_unreadable", Color::fromRgb(0xFFFF00), Color::fromRgb(0xFFFFFF), false, Qt::black},
        TextColorCase{"fixed_grey_on_dark_base", Color::fromRgb(0x404040), Color::system(SystemColor::WindowBackground),
                      true, Qt::white}),
    [](const ::testing::TestParamInfo<TextColorCase>& info) { return std::string(info.param.what); });

// Every text of every window, on each background it can have, in both palettes.
TEST(TextColor, EveryControlOfEveryWindowReadsInLightAndDarkPalettes) {
  const std::vector<toolkit::FormDesign> windows = {analyzer::AnalyzerDesign(), calibration::CalibrationDesign(),
                                                    frame::Help::Design(), frame::OptionForm::Design()};
  // What the program paints a label with beyond its design: a folded angle, an
  // ill-conditioned row, and the white that clears them.
  const Color marks[] = {Color::fromRgb(analyzer::kFoldedRgb), Color::fromRgb(analyzer::kIllConditionedRgb),
                         Color::fromRgb(analyzer::kWhiteRgb)};
  for (const bool dark : {false, true}) {
    const QPalette palette = dark ? darkPalette() : lightPalette();
    for (const toolkit::FormDesign& window : windows) {
      for (const ControlDesign& d : window.controls) {
        if (d.kind != ControlKind::TextBox && d.kind != ControlKind::Label) continue;
        std::vector<Color> backs = {d.back};
        if (d.kind == ControlKind::Label) backs.insert(backs.end(), std::begin(marks), std::end(marks));
        for (const Color& back : backs) {
          const QColor text = textColorFor(d.fore, back, palette);
          const QColor under = colorFor(back, palette);
          EXPECT_GE(contrastRatio(text, under), kMinimumTextContrast)
              << window.name << "." << d.name << (dark ? " dark: " : " light: ") << text.name().toStdString() << " on "
              << under.name().toStdString();
          if (!back.isSystem) {
            EXPECT_EQ(under.rgb() & 0xFFFFFFu, back.rgb) << d.name;  // the colours keep their meaning
          }
        }
      }
    }
  }
}

TEST(GridColor, StandsOutOnTheChartInBothPalettes) {
  const QPalette light = lightPalette();
  EXPECT_EQ(gridColorFor(light), light.color(QPalette::Mid));  // as it always looked
  for (const QPalette& palette : {light, darkPalette()}) {
    const QColor grid = gridColorFor(palette);
    EXPECT_GE(contrastRatio(grid, palette.color(QPalette::Base)), kMinimumGridContrast) << grid.name().toStdString();
    // Still a grid, not a text: fainter than the labels over it.
    EXPECT_LT(contrastRatio(grid, palette.color(QPalette::Base)),
              contrastRatio(palette.color(QPalette::Text), palette.color(QPalette::Base)));
  }
}

}  // namespace
}  // namespace tav::qt
