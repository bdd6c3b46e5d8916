// The renderer as a person meets it: what a box shows after the program writes it, edits
// that do not come from the keyboard, the keyboard itself, and cells too narrow for
// their value.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "qt/control_widgets.hpp"
#include "qt/qt_renderer.hpp"
#include "qt/qt_style.hpp"
#include "tests/qt/sample_window.hpp"
#include "toolkit/design.hpp"

namespace tav::qt {
namespace {

using sample::processEvents;
using sample::RendererTest;

// Keys go to the active window, through its shortcuts, as the window system delivers them.
class KeyboardTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
  }
  void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(window()->windowHandle(), key, mods);
  }
  QMenu* openMenu() const { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
  void closeMenus() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }
};

// ---- what a box shows ----

TEST_F(RendererTest, ABoxTheProgramWritesShowsItsBeginning) {
  auto* freq = find<QLineEdit>("Freq1");
  auto& box = model<toolkit::TextBox>("Freq1");
  const QString wide = "0.00299164170593036";
  box.setText(wide.toStdString());
  processEvents();
  EXPECT_EQ(freq->text(), wide);
  EXPECT_EQ(freq->cursorPosition(), 0);
  // The first digits are the ones in view: the cursor is at the box's left.
  EXPECT_LT(freq->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(), freq->width() / 4);

  // Typed to the end and left: a write of the same text shows the beginning again.
  freq->setFocus();
  freq->end(false);
  find<QLineEdit>("Uppertxt")->setFocus();
  box.setText(wide.toStdString());
  processEvents();
  EXPECT_EQ(freq->cursorPosition(), 0);
}

// A box whose text has a warning: a red frame, the warning as tooltip and in the
// accessible description, all gone with the warning; typed and written texts alike.
TEST_F(RendererTest, ABoxWithAWarningIsFramedInRedAndSaysWhy) {
  auto* freq = find<BoxEdit>("Freq1");
  auto& box = model<toolkit::TextBox>("Freq1");
  box.setTextWarning([](std::string_view text) { return text == "bad" ? std::string("read as 0") : std::string(); });
  auto frameColour = [freq] {
    const QImage shot = freq->grab().toImage();
    return shot.pixelColor(1, shot.height() / 2);
  };
  const QColor red = QColor::fromRgb(BoxEdit::kWarningFrame);
  for (const bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "typed" : "written");
    if (typed) {
      freq->setText("bad");
    } else {
      box.setText("bad");
    }
    processEvents();
    EXPECT_TRUE(freq->warned());
    EXPECT_EQ(freq->toolTip(), "read as 0");
    EXPECT_TRUE(freq->accessibleDescription().contains("read as 0"));
    EXPECT_EQ(frameColour(), red);

    if (typed) {
      freq->setText("1");
    } else {
      box.setText("1");
    }
    processEvents();
    EXPECT_FALSE(freq->warned());
    EXPECT_TRUE(freq->toolTip().isEmpty());
    EXPECT_FALSE(freq->accessibleDescription().contains("read as"));
    EXPECT_NE(frameColour(), red);
  }
}

TEST_F(RendererTest, ABoxTheUserIsInKeepsTheCursorWhenTheProgramWritesIt) {
  auto* freq = find<QLineEdit>("Freq1");
  freq->setFocus();
  freq->setCursorPosition(3);
  model<toolkit::TextBox>("Freq1").setText("Freq1");
  processEvents();
  EXPECT_EQ(freq->cursorPosition(), 3);
}

// ---- edits from outside the keyboard ----

TEST_F(RendererTest, TextSetFromOutsideTheModelRunsTheChangeHandlerAsTypingDoes) {
  auto* freq = find<QLineEdit>("Freq1");
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(freq);
  ASSERT_NE(iface, nullptr);
  QAccessibleEditableTextInterface* editable = iface->editableTextInterface();
  ASSERT_NE(editable, nullptr);

  struct Step {
    const char* what;
    std::function<void()> act;
    const char* text;
  };
  const std::vector<Step> steps = {
      // What a screen reader does through EditableText.
      {"replace", [&] { editable->replaceText(0, static_cast<int>(freq->text().size()), "14.000"); }, "14.000"},
      {"insert", [&] { editable->insertText(2, "5"); }, "145.000"},
      {"delete", [&] { editable->deleteText(0, 1); }, "45.000"},
      // What another program or a test harness does with the widget itself.
      {"setText", [&] { freq->setText("3.6"); }, "3.6"},
      {"clear", [&] { freq->clear(); }, ""},
  };
  int changes = sample.freqChanges;
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(model<toolkit::TextBox>("Freq1").text(), step.text) << step.what;
    EXPECT_EQ(sample.freqChanges, ++changes) << step.what;
    EXPECT_EQ(sample.freqSeen, step.text) << step.what;
    processEvents();
    EXPECT_EQ(freq->text(), step.text) << step.what;
    // What the handler wrote elsewhere is shown.
    EXPECT_EQ(find<QLabel>("Z1")->text(), QString("Z ") + step.text) << step.what;
  }
}

TEST_F(RendererTest, TheModelsOwnWritesDoNotComeBackAsEdits) {
  model<toolkit::TextBox>("Freq1").setText("7");
  EXPECT_EQ(sample.freqChanges, 1);
  processEvents();
  EXPECT_EQ(find<QLineEdit>("Freq1")->text(), "7");
  EXPECT_EQ(sample.freqChanges, 1);

  // A handler that writes its own box back: the outside edit runs it once, and the
  // widget ends with what the handler wrote.
  auto* upper = find<QLineEdit>("Uppertxt");
  upper->setText("k1");
  EXPECT_EQ(model<toolkit::TextBox>("Uppertxt").text(), "K1");
  processEvents();
  EXPECT_EQ(upper->text(), "K1");
  EXPECT_EQ(model<toolkit::TextBox>("Uppertxt").text(), "K1");

  // Multi-line boxes too.
  auto* notes = find<QPlainTextEdit>("Notes");
  notes->setPlainText("new notes");
  EXPECT_EQ(model<toolkit::TextBox>("Notes").text(), "new notes");
}

TEST_F(RendererTest, AnOutsideEditWhileAHandlerRunsIsTakenBack) {
  auto* freq = find<QLineEdit>("Freq1");
  sample.run = [&] { freq->setText("9"); };
  find<QPushButton>("btnRun")->click();
  EXPECT_EQ(sample.freqChanges, 0);
  EXPECT_EQ(model<toolkit::TextBox>("Freq1").text(), "Freq1");
  processEvents();
  EXPECT_EQ(freq->text(), "Freq1");
}

// ---- the keyboard ----

TEST_F(KeyboardTest, AltWithAKeyNeverTypesIntoABox) {
  model<toolkit::TextBox>("Freq1").setText("14.000");
  processEvents();
  auto* freq = find<QLineEdit>("Freq1");
  freq->setFocus();
  freq->setCursorPosition(3);
  const int changes = sample.freqChanges;
  // A key that no menu takes, one that a menu item of a closed menu has, a digit, a capital.
  press(Qt::Key_X, Qt::AltModifier);
  press(Qt::Key_A, Qt::AltModifier);
  press(Qt::Key_1, Qt::AltModifier);
  press(Qt::Key_R, Qt::AltModifier | Qt::ShiftModifier);
  closeMenus();
  EXPECT_EQ(freq->text(), "14.000");
  EXPECT_EQ(model<toolkit::TextBox>("Freq1").text(), "14.000");
  EXPECT_EQ(sample.freqChanges, changes);
  // Without Alt the key types.
  freq->setFocus();
  press(Qt::Key_X);
  EXPECT_EQ(model<toolkit::TextBox>("Freq1").text(), "14.x000");

  auto* notes = find<QPlainTextEdit>("Notes");
  notes->setFocus();
  press(Qt::Key_X, Qt::AltModifier);
  EXPECT_EQ(notes->toPlainText(), "one\ntwo");
}

TEST_F(KeyboardTest, AltWithAMenusAccessKeyOpensIt) {
  auto* freq = find<QLineEdit>("Freq1");
  freq->setFocus();
  press(Qt::Key_H, Qt::AltModifier);
  QMenu* help = find<QMenu>("myHelp");
  EXPECT_EQ(openMenu(), help);
  EXPECT_EQ(sample.menuClicks, (std::vector<std::string>{"myHelp"}));
  // Inside the open menu the item's key alone chooses it.
  press(Qt::Key_A);
  EXPECT_EQ(openMenu(), nullptr);
  EXPECT_EQ(sample.menuClicks, (std::vector<std::string>{"myHelp", "menuAbout"}));

  // A top-level command runs at once.
  freq->setFocus();
  press(Qt::Key_C, Qt::AltModifier);
  EXPECT_EQ(sample.menuClicks.back(), "menuCalibrate");
  EXPECT_EQ(freq->text(), "Freq1");
}

TEST_F(KeyboardTest, F10OpensTheFirstMenuWithItsFirstItemChosen) {
  find<QLineEdit>("Freq1")->setFocus();
  press(Qt::Key_F10);
  QMenu* help = find<QMenu>("myHelp");
  ASSERT_EQ(openMenu(), help);  // the first entry that is a menu: "Calibrate" is a command
  EXPECT_EQ(help->activeAction(), help->actions().front());
  press(Qt::Key_Return);
  EXPECT_EQ(sample.menuClicks, (std::vector<std::string>{"myHelp", "menuHelp"}));
  EXPECT_EQ(find<QLineEdit>("Freq1")->text(), "Freq1");
}

// F1, F9, Escape, Ctrl+W and Enter reach the window's model with the control that has
// the focus; what the model leaves alone stays with the widget.
TEST_F(KeyboardTest, WindowKeysReachTheModelWithTheFocusedControl) {
  std::vector<std::string> heard;
  sample.form.onKey = [&heard](toolkit::Key key, toolkit::Control* focus) {
    const char* names[] = {"F1", "F9", "Escape", "CtrlW", "Enter"};
    heard.push_back(std::string(names[static_cast<int>(key)]) + " " + (focus ? focus->name() : "-"));
    return key != toolkit::Key::Enter;
  };
  auto* freq = find<QLineEdit>("Freq1");
  freq->setFocus();
  press(Qt::Key_F1);
  press(Qt::Key_F9);
  press(Qt::Key_Escape);
  press(Qt::Key_W, Qt::ControlModifier);
  press(Qt::Key_Return);
  press(Qt::Key_Enter, Qt::KeypadModifier);
  find<QLineEdit>("Uppertxt")->setFocus();
  press(Qt::Key_F9);
  // Not with other modifiers, and a button keeps Enter for itself.
  press(Qt::Key_F9, Qt::ShiftModifier);
  press(Qt::Key_W, Qt::AltModifier | Qt::ControlModifier);
  find<QPushButton>("Command1")->setFocus();
  press(Qt::Key_Return);
  EXPECT_EQ(heard, (std::vector<std::string>{"F1 Freq1", "F9 Freq1", "Escape Freq1", "CtrlW Freq1", "Enter Freq1",
                                             "Enter Freq1", "F9 Uppertxt"}));
  EXPECT_EQ(sample.modeClicks, 1);
  EXPECT_EQ(freq->text(), "Freq1");
}

TEST_F(KeyboardTest, AKeyThatClosesTheWindowTakesItsWidgetsAway) {
  sample.form.onKey = [this](toolkit::Key key, toolkit::Control*) {
    if (key != toolkit::Key::Escape) return false;
    sample.form.close();
    return true;
  };
  find<QLineEdit>("Freq1")->setFocus();
  press(Qt::Key_Escape);
  EXPECT_FALSE(sample.form.isOpen());
  EXPECT_EQ(renderer.window(sample.form), nullptr);
  EXPECT_EQ(sample.unloads, 1);
}

// From the menu F10 opened, the arrow keys reach "Calibrate", a command of the bar
// itself, and Enter runs it there: the window's Enter does not get it.
TEST_F(KeyboardTest, F10ThenArrowsAndEnterRunACommandOfTheBar) {
  std::vector<toolkit::Key> keys;
  sample.form.onKey = [&keys](toolkit::Key key, toolkit::Control*) {
    keys.push_back(key);
    return true;
  };
  find<QLineEdit>("Freq1")->setFocus();
  for (const Qt::Key toCalibrate : {Qt::Key_Left, Qt::Key_Right}) {
    press(Qt::Key_F10);
    ASSERT_EQ(openMenu(), find<QMenu>("myHelp"));
    press(toCalibrate);
    EXPECT_EQ(openMenu(), nullptr);
    press(Qt::Key_Return);
    EXPECT_EQ(sample.menuClicks.back(), "menuCalibrate");
    EXPECT_TRUE(keys.empty());
    // The focus is back where it was: typing goes into the box.
    press(Qt::Key_5);
    EXPECT_TRUE(find<QLineEdit>("Freq1")->text().contains('5'));
    model<toolkit::TextBox>("Freq1").setText("Freq1");
  }
}

TEST_F(KeyboardTest, EnterOnAFocusedButtonPressesItAsSpaceDoes) {
  auto* mode = find<QPushButton>("Command1");
  mode->setFocus();
  press(Qt::Key_Return);
  EXPECT_EQ(sample.modeClicks, 1);
  press(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(sample.modeClicks, 2);
  press(Qt::Key_Space);
  EXPECT_EQ(sample.modeClicks, 3);
  // Not with a modifier, and not in a box.
  press(Qt::Key_Return, Qt::ControlModifier);
  find<QLineEdit>("Freq1")->setFocus();
  press(Qt::Key_Return);
  EXPECT_EQ(sample.modeClicks, 3);
  processEvents();
  EXPECT_EQ(mode->text(), "Ls");
}

// Two rows of two entry boxes and a result box that takes no Tab, then a button.
toolkit::FormDesign rowsDesign() {
  toolkit::FormDesign f;
  f.name = "Rows";
  f.caption = "Rows";
  f.clientWidth = 4800;
  f.clientHeight = 1800;
  f.resizable = false;
  using toolkit::ControlKind;
  using toolkit::makeControl;
  for (int i = 1; i <= 2; ++i) {
    const std::string n = std::to_string(i);
    const int top = 240 + 480 * (i - 1);
    f.controls.push_back(makeControl("R" + n + "txt", ControlKind::TextBox, 240, top, 855, 345, "R" + n));
    f.controls.push_back(makeControl("Vrv" + n + "txt", ControlKind::TextBox, 1200, top, 855, 345, "0." + n));
    auto z = makeControl("Z" + n + "txt", ControlKind::TextBox, 2160, top, 975, 345, "1.00" + n);
    z.tabStop = false;
    f.controls.push_back(z);
  }
  f.controls.push_back(makeControl("btnCalc", ControlKind::CommandButton, 3360, 1200, 1215, 375, "Calculate"));
  return f;
}

TEST(RendererTabs, TabFollowsTheRowsSelectsWhatItEntersAndPassesResultBoxesBy) {
  toolkit::Form form{rowsDesign()};
  QtRenderer renderer;
  renderer.attach(form);
  form.show();
  QWidget* win = renderer.window(form);
  win->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(win));
  auto widget = [&](const char* name) { return renderer.widget(*form.find(name)); };
  widget("R1txt")->setFocus();

  QStringList order;
  for (int k = 0; k < 6; ++k) {
    QTest::keyClick(win->windowHandle(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    order << focus->objectName();
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
      EXPECT_EQ(edit->selectedText(), edit->text()) << edit->objectName().toStdString();
    }
  }
  EXPECT_EQ(order, QStringList({"Vrv1txt", "R2txt", "Vrv2txt", "btnCalc", "R1txt", "Vrv1txt"}));
  QTest::keyClick(win->windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "R1txt");

  // A result box still takes the focus by a click, and can be selected, copied and typed in.
  auto* z = qobject_cast<QLineEdit*>(widget("Z2txt"));
  QTest::mouseClick(z, Qt::LeftButton);
  EXPECT_EQ(QApplication::focusWidget(), z);
  EXPECT_FALSE(z->isReadOnly());
  z->selectAll();
  z->copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "1.002");
  QTest::keyClicks(z, "7");
  EXPECT_EQ(form.get<toolkit::TextBox>("Z2txt").text(), "7");
  form.close();
}

// ---- cells too narrow for their value ----

// The columns with ink inside a label's frame, in device pixels.
std::pair<int, int> inkColumns(const QImage& image) {
  int left = image.width();
  int right = -1;
  const int frame = static_cast<int>(std::ceil(image.devicePixelRatio()));
  for (int y = frame; y < image.height() - frame; ++y) {
    for (int x = frame; x < image.width() - frame; ++x) {
      if (qGray(image.pixel(x, y)) < 140) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  return {left, right};
}

// The width of the ink of `text` drawn alone in `font`, in device pixels at `dpr`.
int inkWidth(const QString& text, const QFont& font, double dpr) {
  QImage image(QSize(600, 80) * dpr, QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(20, 50), text);
  }
  const auto [left, right] = inkColumns(image);
  return right - left + 1;
}

// A fixed-size window larger than the screen (the test platform's is 800 x 600): it fits
// the screen and scrolls, and wherever the focus goes the control comes into view.
TEST(RendererScreen, AWindowLargerThanTheScreenFitsItAndScrollsToTheFocus) {
  toolkit::FormDesign design;
  design.name = "Wide";
  design.caption = "Wide";
  design.clientWidth = 18000;  // 1200 x 800 px
  design.clientHeight = 12000;
  design.resizable = false;
  design.controls.push_back(
      toolkit::makeControl("Near", toolkit::ControlKind::TextBox, 120, 120, 975, 345, "", "near"));
  design.controls.push_back(
      toolkit::makeControl("Far", toolkit::ControlKind::TextBox, 16800, 11400, 975, 345, "", "far"));
  design.controls.push_back(
      toolkit::makeControl("btnLast", toolkit::ControlKind::CommandButton, 16800, 120, 975, 345, "Last"));
  toolkit::Form form{design};
  QtRenderer renderer;
  renderer.attach(form);
  form.show();
  QWidget* win = renderer.window(form);
  win->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(win));
  const QRect screen = win->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(win->geometry())) << win->geometry().width() << "x" << win->geometry().height();

  const auto inView = [&](const char* name) {
    QWidget* w = renderer.widget(*form.find(name));
    return win->rect().contains(QRect(w->mapTo(win, QPoint(0, 0)), w->size()));
  };
  EXPECT_TRUE(inView("Near"));
  EXPECT_FALSE(inView("Far"));
  // By Tab, and as a screen reader or an access key moves the focus.
  renderer.widget(*form.find("Near"))->setFocus();
  QTest::keyClick(win->windowHandle(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), renderer.widget(*form.find("Far")));
  EXPECT_TRUE(inView("Far"));
  renderer.widget(*form.find("btnLast"))->setFocus();
  EXPECT_TRUE(inView("btnLast"));
  renderer.widget(*form.find("Near"))->setFocus();
  EXPECT_TRUE(inView("Near"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(RendererTest, AWindowTheScreenHoldsKeepsItsDesignedSizeAndNoScrolling) {
  QWidget* win = window();
  EXPECT_EQ(win->findChild<QScrollArea*>(), nullptr);
  EXPECT_EQ(qobject_cast<QMainWindow*>(win)->centralWidget()->size(), QSize(twipsToPixels(4800), twipsToPixels(3000)));
  EXPECT_EQ(win->minimumSize(), win->maximumSize());  // not resizable, as designed
}

TEST(RendererCells, AWideValueIsNeverShownWithItsLeadingDigitsCut) {
  toolkit::FormDesign d;
  d.name = "Cells";
  d.caption = "Cells";
  d.clientWidth = 6000;
  d.clientHeight = 1200;
  d.resizable = false;
  auto z = toolkit::makeControl("Z1", toolkit::ControlKind::Label, 240, 240, 975, 345, "- - - ", "impedance");
  z.align = toolkit::Align::Right;
  z.border = toolkit::Border::Single;
  z.back = toolkit::Color::fromRgb(0xFFFFFF);
  d.controls.push_back(z);
  auto swr = z;
  swr.name = "SWL1";
  swr.left = 1200;  // touches Z1: no room to grow on either side
  swr.width = 735;
  swr.align = toolkit::Align::Center;
  d.controls.push_back(swr);
  toolkit::Form form{d};
  QtRenderer renderer;
  renderer.attach(form);
  form.show();

  const char* values[] = {"51.40", "9413190.87", "-83.9", "1234567890123.45", "1.79769313486232E+308", ">100"};
  for (const char* name : {"Z1", "SWL1"}) {
    auto* cell = dynamic_cast<CellLabel*>(renderer.widget(*form.find(name)));
    ASSERT_NE(cell, nullptr);
    const QRect designed = cell->geometry();
    const int designPixels = cell->font().pixelSize();
    for (const char* value : values) {
      const QString text = value;
      SCOPED_TRACE(std::string(name) + " " + value);
      form.get<toolkit::Label>(name).setCaption(value);
      processEvents();
      EXPECT_EQ(cell->geometry(), designed);
      EXPECT_EQ(cell->text(), text);
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(cell);
      ASSERT_NE(iface, nullptr);
      EXPECT_EQ(iface->text(QAccessible::Name), text);

      const QString shown = cell->shownText();
      const QFont font = cell->shownFont();
      EXPECT_GE(font.pixelSize(), designPixels * 3 / 4);
      EXPECT_LE(QFontMetricsF(font, cell).horizontalAdvance(shown), cell->textRect().width());
      if (cell->elided()) {
        ASSERT_TRUE(shown.endsWith(QChar(0x2026)));
        EXPECT_TRUE(text.startsWith(shown.chopped(1)));
        EXPECT_GE(shown.size(), 3);
        EXPECT_EQ(cell->toolTip(), text);
      } else {
        EXPECT_EQ(shown, text);
        EXPECT_TRUE(cell->toolTip().isEmpty());
      }
      if (text == "51.40" || text == ">100" || text == "-83.9") {
        EXPECT_TRUE(cell->fits());
      }

      // What is drawn is all of what is shown: as wide as the same text drawn alone,
      // and inside the frame.
      const QImage image = cell->grab().toImage();
      const auto [left, right] = inkColumns(image);
      ASSERT_LE(left, right);
      EXPECT_GE(right - left + 1, inkWidth(shown, font, image.devicePixelRatio()) - 1);
    }
  }
  form.close();
}

// A cell written again and again: a value the cell shows already costs no paint, and a
// text shown before fits as it did the first time.
class CellUpdates : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    cell = dynamic_cast<CellLabel*>(find<QWidget>("Z1"));
    ASSERT_NE(cell, nullptr);
  }
  void write(const char* caption) {
    model<toolkit::Label>("Z1").setCaption(caption);
    settle();
  }
  // The model's writes, then the paints they asked for.
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents();
      processEvents();
    }
  }

  CellLabel* cell = nullptr;
};

TEST_F(CellUpdates, AValueShownBeforeIsFittedAsTheFirstTime) {
  // Each value fitted first by itself, in a fresh window, then again after the others.
  const char* values[] = {"1", "1234567890123.45", "9413190.87", "1.79769313486232E+308", "-83.9"};
  struct Fit {
    QFont font;
    QString shown;
    bool elided;
  };
  std::vector<Fit> first;
  for (const char* v : values) {
    write(v);
    first.push_back({cell->shownFont(), cell->shownText(), cell->elided()});
  }
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < std::size(values); ++i) {
      SCOPED_TRACE(values[i]);
      write(values[i]);
      EXPECT_EQ(cell->shownFont(), first[i].font);
      EXPECT_EQ(cell->shownText(), first[i].shown);
      EXPECT_EQ(cell->elided(), first[i].elided);
      // What a fresh measure says about the font the cell chose.
      EXPECT_LE(QFontMetricsF(cell->shownFont(), cell).horizontalAdvance(cell->shownText()), cell->textRect().width());
    }
  }
  // The same texts at another font are measured anew.
  QFont big = cell->font();
  big.setPixelSize(big.pixelSize() * 2);
  cell->setFont(big);
  write("51.40");
  EXPECT_FALSE(cell->fits());
  EXPECT_LE(QFontMetricsF(cell->shownFont(), cell).horizontalAdvance(cell->shownText()), cell->textRect().width());
}

TEST_F(CellUpdates, ACellFitsItsTextExactlyWhenItsWidthIsNearTheEdge) {
  // Widths swept across the edge of each text: the cell keeps its font exactly while the
  // text's own measure is within the room, and not a pixel beyond.
  for (const char* value : {"51.40", "9413190.87", "-83.9", ">100", "1.79769313486232E+308", "WWW.W"}) {
    const QString text = value;
    const qreal exact = QFontMetricsF(cell->font(), cell).horizontalAdvance(text);
    const int chrome = cell->width() - cell->textRect().width();
    for (int room = static_cast<int>(exact) - 3; room <= static_cast<int>(exact) + 6; ++room) {
      SCOPED_TRACE(std::string(value) + " in " + std::to_string(room));
      cell->resize(room + chrome, cell->height());
      write(value);
      ASSERT_EQ(cell->textRect().width(), room);
      // One line high, and no space to wrap at: the one-line measure decides.
      EXPECT_EQ(cell->fits(), exact <= room);
      EXPECT_EQ(cell->shownFont() == cell->font(), exact <= room);
    }
  }
}

TEST_F(CellUpdates, ANewValueRepaintsTheCellAndAnEqualOneDoesNot) {
  struct PaintCounter final : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  cell->installEventFilter(&counter);
  for (const char* caption : {"51.40", "1.79769313486232E+308", "9413190.87", "51.40"}) {
    SCOPED_TRACE(caption);
    counter.paints = 0;
    write(caption);
    EXPECT_GE(counter.paints, 1);
    counter.paints = 0;
    write(caption);
    cell->refit();
    settle();
    EXPECT_EQ(counter.paints, 0);
  }
  cell->removeEventFilter(&counter);
}

TEST(RendererCells, ALabelWithRoomBesideItGrowsInsteadOfShrinkingItsText) {
  toolkit::FormDesign d;
  d.name = "Prompt";
  d.caption = "Prompt";
  d.clientWidth = 4275;
  d.clientHeight = 3225;
  d.controls.push_back(
      toolkit::makeControl("Command1", toolkit::ControlKind::CommandButton, 3120, 2640, 735, 375, "close"));
  d.controls.push_back(toolkit::makeControl("Label1", toolkit::ControlKind::Label, 240, 2880, 2535, 255,
                                            "Select divider tap for your circuit."));
  d.controls.push_back(toolkit::makeControl("Label2", toolkit::ControlKind::Label, 240, 240, 2535, 255, "Short."));
  toolkit::Form form{d};
  QtRenderer renderer;
  renderer.attach(form);
  form.show();
  auto* prompt = dynamic_cast<CellLabel*>(renderer.widget(form.get<toolkit::Label>("Label1")));
  QWidget* close = renderer.widget(form.get<toolkit::CommandButton>("Command1"));
  ASSERT_NE(prompt, nullptr);
  EXPECT_FALSE(prompt->elided());
  EXPECT_EQ(prompt->geometry().topLeft(), QPoint(16, 192));
  EXPECT_GT(prompt->width(), 2535 / 15);
  EXPECT_FALSE(prompt->geometry().intersects(close->geometry()));
  // A text that fits keeps its place and size.
  EXPECT_EQ(renderer.widget(form.get<toolkit::Label>("Label2"))->geometry(), QRect(16, 16, 169, 17));
  form.close();
}

}  // namespace
}  // namespace tav::qt
