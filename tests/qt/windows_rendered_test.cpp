// The program's own windows drawn by the renderer, run once at each scale a desktop may
// use (QT_SCALE_FACTOR 1, 1.25, 1.5 and 2; see CMakeLists.txt): every text shown whole,
// controls apart that the design keeps apart, lines drawn, Tab in reading order.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "qt/control_widgets.hpp"
#include "qt/qt_renderer.hpp"
#include "qt/qt_style.hpp"
#include "store/module1.hpp"
#include "toolkit/design.hpp"
#include "windows/analyzer/analyzer_window.hpp"
#include "windows/calibration/calibration_window.hpp"
#include "windows/frame/help_window.hpp"
#include "windows/frame/options_window.hpp"

namespace tav::qt {
namespace {

using toolkit::ControlKind;

// The four windows, open and drawn.
class ProgramWindows : public ::testing::Test {
 protected:
  // One renderer serves all four forms. The events are handled before any test measures or grabs a
  // widget, so that pending layout and text updates are done.
  void SetUp() override {
    for (toolkit::Form* form : forms()) {
      renderer.attach(*form);
      form->show();
    }
    QCoreApplication::processEvents();
  }
  // Closes the forms while the renderer is still attached, then delivers the deferred deletions
  // that no event loop would run.
  void TearDown() override {
    for (toolkit::Form* form : forms()) form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::vector<toolkit::Form*> forms() { return {&analyzer.form(), &calibration.form(), &options.form(), &help.form()}; }
  QWidget* widget(const toolkit::Control& c) const { return renderer.widget(c); }

  // The analyzer and calibration windows are built from this one module, so it has to come before
  // them; the renderer comes last and is destroyed first.
  store::Module1 module;
  analyzer::AnalyzerWindow analyzer{module};
  calibration::CalibrationWindow calibration{module};
  frame::OptionForm options;
  frame::Help help;
  QtRenderer renderer;
};

// What counts as whole depends on the widget: a label may shrink its text but not elide it, an
// option button needs its size hint, a push button needs room for its text. Other kinds are only
// checked to have a widget.
TEST_F(ProgramWindows, EveryCaptionIsShownWhole) {
  for (toolkit::Form* form : forms()) {
    for (const auto& c : form->controls()) {
      QWidget* w = widget(*c);
      ASSERT_NE(w, nullptr) << c->name();
      SCOPED_TRACE(form->name() + " " + c->name());
      if (auto* label = dynamic_cast<CellLabel*>(w)) {
        EXPECT_FALSE(label->elided()) << label->text().toStdString();
        // pixelSize() is -1 for a font set in points, as the platform's default font may be, so
        // the point size stands in.
        const auto size = [](const QFont& f) { return f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF(); };
        // The sizes are doubles here: a 14 pixel font gives a limit of 10.5, so 11 passes and 10
        // fails.
        EXPECT_GE(size(label->shownFont()), size(label->font()) * 3 / 4);
      } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        EXPECT_GE(radio->width(), radio->sizeHint().width());
        EXPECT_GE(radio->height(), radio->sizeHint().height());
      } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        // Keeps 4 pixels of the width free for the button's edges.
        EXPECT_LE(QFontMetricsF(button->font(), button).horizontalAdvance(button->text()), button->width() - 4);
      }
    }
  }
}

TEST_F(ProgramWindows, ControlsApartInTheDesignStayApart) {
  for (toolkit::Form* form : forms()) {
    const auto& controls = form->controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
      // Starting after i compares each pair once and no control with itself.
      for (std::size_t k = i + 1; k < controls.size(); ++k) {
        const auto& a = *controls[i];
        const auto& b = *controls[k];
        // A line's widget has a margin around the line itself, so its geometry may reach over a
        // neighbour that the line does not touch.
        if (a.kind() == ControlKind::Line || b.kind() == ControlKind::Line) continue;
        // Pairs that already share a pixel in the design are exempt. Boxes that merely touch do
        // not intersect, so they are still checked.
        if (pixelRect(a.design()).intersects(pixelRect(b.design()))) continue;
        EXPECT_FALSE(widget(a)->geometry().intersects(widget(b)->geometry())) << a.name() << " and " << b.name();
      }
    }
  }
}

TEST_F(ProgramWindows, LinesAreDrawnAtAnyScale) {
  int lines = 0;
  for (toolkit::Form* form : forms()) {
    QWidget* win = renderer.window(*form);
    // The image is in device pixels while widget positions are logical, hence the factor dpr on
    // every coordinate below.
    const QImage image = win->grab().toImage();
    const double dpr = image.devicePixelRatio();
    for (const auto& c : form->controls()) {
      if (c->kind() != ControlKind::Line || !c->visible()) continue;
      ++lines;
      const toolkit::ControlDesign& d = c->design();
      ASSERT_EQ(d.height, 0) << c->name();  // the designs' lines are level
      QWidget* w = widget(*c);
      // The line starts kMargin inside its widget, so the margin is added before mapping to the
      // window.
      const QPoint from = w->mapTo(win, lineStart(d) + QPoint(LineWidget::kMargin, LineWidget::kMargin));
      // Takes the line's logical row plus a device pixel of slack on both sides. At scale 1.25 a
      // line at y = 264 covers 330 to 331.25, so rows 329 to 333 are searched.
      const int y0 = static_cast<int>(std::floor(from.y() * dpr)) - 1;
      const int y1 = static_cast<int>(std::ceil((from.y() + 1) * dpr)) + 1;
      // The ends round inwards, so a device pixel that the line covers only in part is not asked
      // for: x = 9 at 1.25 is 11.25 and starts at 12.
      const int x0 = static_cast<int>(std::ceil(from.x() * dpr));
      const int x1 = static_cast<int>(std::floor((from.x() + twipsToPixels(d.width)) * dpr));
      int inked = 0;
      for (int x = x0; x < x1; ++x) {
        bool ink = false;
        for (int y = std::max(0, y0); y <= std::min(image.height() - 1, y1) && !ink; ++y) {
          ink = qGray(image.pixel(x, y)) < 100;
        }
        inked += ink ? 1 : 0;
      }
      // A few columns may miss: of 1150 at least 1092 must hold ink.
      EXPECT_GE(inked, (x1 - x0) * 95 / 100) << form->name() << " " << c->name() << " at " << dpr;
    }
  }
  // Without this count the test would pass if the loop had met no line at all.
  EXPECT_EQ(lines, 2 + 3);  // the analyzer window's and the calibration window's
}

// Lines at every pixel offset that a fractional scale can put between device pixels.
TEST(RenderedLines, ALineAtAnyPlaceIsDrawnAtLeastOneDevicePixelThick) {
  toolkit::FormDesign d;
  d.name = "Lines";
  d.caption = "Lines";
  d.clientWidth = 3000;
  d.clientHeight = 3000;
  d.resizable = false;
  for (int k = 0; k < 8; ++k) {
    // Each level line is 17 pixels below the last, starting at y = 21. At scale 1.25 they fall on
    // 26.25, 47.5, 68.75 and 90, so every quarter offset occurs.
    d.controls.push_back(toolkit::makeControl("Line" + std::to_string(k), ControlKind::Line, 300 + 15 * k,
                                              300 + 15 * (17 * k + 1), 1500, 0, ""));
    // The upright lines start at x = 160, clear of the level ones, which end by x = 127, and each
    // moves one pixel right to change its offset.
    d.controls.push_back(
        toolkit::makeControl("Rise" + std::to_string(k), ControlKind::Line, 2400 + 15 * k, 300 + 15 * k, 0, 2400, ""));
  }
  toolkit::Form form{d};
  QtRenderer renderer;
  renderer.attach(form);
  form.show();
  QWidget* win = renderer.window(form);
  const QImage image = win->grab().toImage();
  const double dpr = image.devicePixelRatio();
  for (const auto& c : form.controls()) {
    const toolkit::ControlDesign& cd = c->design();
    // One loop serves both directions: "along" runs with the line and "across" over its thickness,
    // so x and y trade places for an upright line.
    const bool level = cd.height == 0;
    const QPoint from =
        renderer.widget(*c)->mapTo(win, lineStart(cd) + QPoint(LineWidget::kMargin, LineWidget::kMargin));
    const int across0 = static_cast<int>(std::floor((level ? from.y() : from.x()) * dpr)) - 1;
    const int across1 = static_cast<int>(std::ceil(((level ? from.y() : from.x()) + 1) * dpr)) + 1;
    const int along0 = static_cast<int>(std::ceil((level ? from.x() : from.y()) * dpr));
    const int along1 = static_cast<int>(
        std::floor(((level ? from.x() : from.y()) + twipsToPixels(level ? cd.width : cd.height)) * dpr));
    int inked = 0;
    for (int a = along0; a < along1; ++a) {
      bool ink = false;
      // Needs no clamping to the image: the lines lie between 20 and 187 in a window of 200 by 200
      // pixels.
      for (int b = across0; b <= across1 && !ink; ++b) ink = qGray(level ? image.pixel(a, b) : image.pixel(b, a)) < 100;
      inked += ink ? 1 : 0;
    }
    EXPECT_GE(inked, (along1 - along0) * 95 / 100) << c->name() << " at " << dpr;
  }
  form.close();
}

// The controls in the order that Tab visits them, those whose focus policy has `kind`.
std::vector<std::string> TabChain(QWidget* win, Qt::FocusPolicy kind = Qt::TabFocus) {
  std::vector<std::string> chain;
  // The policy is tested by bits, so a strong focus policy matches both TabFocus and ClickFocus.
  // Widgets without an object name are left out, since they stand for no control.
  auto takesTab = [win, kind](QWidget* w) {
    return (w->focusPolicy() & kind) && w->isVisibleTo(win) && w->isEnabled() && w->window() == win &&
           !w->objectName().isEmpty();
  };
  // The focus chain is a ring. This walks from the window to the first widget that qualifies and
  // stops back at the window if there is none.
  QWidget* first = win;
  do {
    first = first->nextInFocusChain();
  } while (first != win && !takesTab(first));
  // Goes round once from there and ends on meeting `first` again, so each widget is listed at most
  // once.
  QWidget* w = first;
  do {
    if (takesTab(w)) chain.push_back(w->objectName().toStdString());
    w = w->nextInFocusChain();
  } while (w != first);
  return chain;
}

// Works from the design alone, independently of the renderer: rows by top, then left to right.
// Controls share a row only if their tops are equal to the twip.
std::vector<std::string> ReadingOrder(const toolkit::Form& form) {
  std::vector<const toolkit::ControlDesign*> takers;
  for (const auto& c : form.controls()) {
    const bool focusable = c->kind() == ControlKind::TextBox || c->kind() == ControlKind::CommandButton ||
                           c->kind() == ControlKind::OptionButton;
    if (focusable && c->visible() && c->design().tabStop) takers.push_back(&c->design());
  }
  // The sort is stable, so controls at the same place keep the design's order.
  std::stable_sort(takers.begin(), takers.end(),
                   [](auto* a, auto* b) { return a->top != b->top ? a->top < b->top : a->left < b->left; });
  std::vector<std::string> names;
  names.reserve(takers.size());
  for (auto* d : takers) names.push_back(d->name);
  return names;
}

TEST_F(ProgramWindows, TabFollowsTheReadingOrder) {
  for (toolkit::Form* form : {&analyzer.form(), &calibration.form()}) {
    EXPECT_EQ(TabChain(renderer.window(*form)), ReadingOrder(*form)) << form->name();
  }
  // The Options window's order is its design's: the left column, then the right one.
  // (Tab enters the option buttons once, as one group; the arrow keys move inside it.)
  EXPECT_EQ(TabChain(renderer.window(options.form()), Qt::ClickFocus),
            (std::vector<std::string>{"opt1", "opt2", "opt4", "opt8", "opt16", "opt32", "opt64", "opt128", "opt256",
                                      "opt512", "opt1024", "Command1"}));
  // The policy must be exactly ClickFocus: Tab passes these result boxes by, while a click still
  // enters them.
  for (const char* result : {"Z1txt", "Cos2txt", "Ang4txt", "Errortxt", "Text6"}) {
    EXPECT_EQ(widget(calibration.form().get<toolkit::TextBox>(result))->focusPolicy(), Qt::ClickFocus) << result;
  }
}

// Checks that the text adapts to the cell and not the cell to the text: nothing is elided, the
// shown text equals the caption, and the geometry stays the designed one.
TEST_F(ProgramWindows, LargeResultsAreShownWholeInTheirCells) {
  auto& z = analyzer.form().get<toolkit::Label>("Z1");
  auto& x = analyzer.form().get<toolkit::Label>("X1");
  z.setCaption("9413190.87");
  x.setCaption("-2130417.33");
  QCoreApplication::processEvents();
  for (const toolkit::Label* cell : {&z, &x}) {
    auto* label = dynamic_cast<CellLabel*>(widget(*cell));
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->elided()) << cell->name();
    EXPECT_EQ(label->shownText(), QString::fromStdString(cell->caption()));
    EXPECT_EQ(label->geometry(), pixelRect(cell->design()));
  }
}

}  // namespace
}  // namespace tav::qt
