#include "qt/qt_renderer.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <string>
#include <vector>

#include "qt/message_box.hpp"
#include "qt/screenshot.hpp"
#include "tests/qt/sample_window.hpp"
#include "toolkit/design.hpp"

namespace tav::qt {
namespace {

using namespace std::chrono_literals;
using sample::processEvents;
using sample::RendererTest;
using sample::sampleDesign;
using sample::SampleWindow;
using toolkit::Align;
using toolkit::Border;
using toolkit::Color;
using toolkit::ControlDesign;
using toolkit::ControlKind;
using toolkit::makeControl;
using toolkit::SystemColor;

TEST_F(RendererTest, EveryControlIsAWidgetNamedAfterItAtItsPixelPlace) {
  ASSERT_NE(window(), nullptr);
  EXPECT_EQ(window()->objectName(), "Sample");
  EXPECT_EQ(window()->windowTitle(), "Sample window");
  EXPECT_TRUE(window()->isVisible());

  struct Case {
    const char* name;
    const char* widgetClass;
    QRect geometry;
  };
  const Case cases[] = {
      {"Freq1", "QLineEdit", {32, 48, 65, 23}},
      {"Uppertxt", "QLineEdit", {96, 48, 57, 23}},
      {"Notes", "QPlainTextEdit", {8, 160, 160, 32}},
      {"Label3", "QLabel", {32, 24, 65, 25}},
      {"Z1", "QLabel", {160, 48, 65, 23}},
      {"Label40", "QLabel", {8, 128, 41, 17}},
      {"Command1", "QPushButton", {232, 48, 49, 23}},
      {"btnClose", "QPushButton", {240, 168, 57, 25}},
      {"opt1", "QRadioButton", {8, 80, 73, 25}},
      {"opt2", "QRadioButton", {8, 104, 73, 25}},
      {"ProgressBar1", "QProgressBar", {96, 80, 73, 17}},
      {"Line1", "QWidget", {7, 151, 307, 3}},  // a pixel around the line, see LineWidget
      {"Text1", "QLineEdit", {168, 0, 73, 20}},
  };
  for (const Case& c : cases) {
    auto* w = find<QWidget>(c.name);
    ASSERT_NE(w, nullptr) << c.name;
    // The check accepts subclasses, so the renderer is free to use its own widget derived from the
    // Qt class.
    EXPECT_TRUE(w->inherits(c.widgetClass)) << c.name;
    EXPECT_EQ(w->geometry(), c.geometry) << c.name;
    // Lookup by object name and lookup through the renderer must lead to the same widget; other
    // tests here use either one.
    EXPECT_EQ(renderer.widget(*sample.form.find(c.name)), w) << c.name;
  }
  // The client area is the design's size; the menu bar sits above it.
  auto* main = qobject_cast<QMainWindow*>(window());
  ASSERT_NE(main, nullptr);
  // The central widget is measured rather than the window, because the window's own height also
  // includes the menu bar.
  EXPECT_EQ(main->centralWidget()->size(), QSize(320, 200));
}

TEST_F(RendererTest, WidgetsShowTheModelAsLoadLeftIt) {
  EXPECT_EQ(find<QLineEdit>("Freq1")->text(), "Freq1");
  EXPECT_EQ(find<QLineEdit>("Uppertxt")->text(), "LOADED");  // written by Load, not the design text
  EXPECT_EQ(find<QPlainTextEdit>("Notes")->toPlainText(), "one\ntwo");
  EXPECT_EQ(find<QLabel>("Label3")->text(), " MHz");
  EXPECT_EQ(find<QLabel>("Z1")->text(), "- - - ");
  EXPECT_EQ(find<QPushButton>("Command1")->text(), "Ls");
  EXPECT_EQ(find<QRadioButton>("opt2")->text(), " 2");
  EXPECT_FALSE(find<QRadioButton>("opt1")->isChecked());
  EXPECT_FALSE(find<QRadioButton>("opt2")->isChecked());
  // This box is invisible at this point, yet it already holds its text, so making it visible later
  // needs no separate fill.
  EXPECT_EQ(find<QLineEdit>("Text1")->text(), "TotalErr");
}

TEST_F(RendererTest, LooksFollowTheDesign) {
  auto* freq = find<QLineEdit>("Freq1");
  // An edit box paints its background from the palette's Base role, while a label uses Window, so
  // the role asked for depends on the widget.
  EXPECT_EQ(freq->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xC0));
  EXPECT_TRUE(freq->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(freq->hasFrame());
  EXPECT_FALSE(find<QLineEdit>("Uppertxt")->hasFrame());

  auto* cell = find<QLabel>("Z1");
  EXPECT_EQ(cell->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xFF));
  // A label leaves its background unpainted unless this flag is set; the Window colour in its
  // palette would then have no effect.
  EXPECT_TRUE(cell->autoFillBackground());
  EXPECT_EQ(cell->frameShape(), QFrame::Box);
  EXPECT_TRUE(cell->alignment() & Qt::AlignRight);
  EXPECT_EQ(find<QLabel>("Label3")->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));

  auto* small = find<QLabel>("Label40");
  EXPECT_EQ(small->frameShape(), QFrame::NoFrame);
  // The expected colour is taken from the application palette rather than written as numbers,
  // because a system colour differs between styles and platforms.
  EXPECT_EQ(small->palette().color(QPalette::Window), QApplication::palette(small).color(QPalette::Light));
  // Qt reports a pixel size of -1 for a font set in points, so this also shows that the font was
  // sized in pixels.
  EXPECT_EQ(small->font().pixelSize(), 11);
  EXPECT_EQ(find<QPushButton>("Command1")->font().pixelSize(), 14);
}

TEST_F(RendererTest, FixedWindowHasNoMaximizeButtonAndOpensCentred) {
  QWidget* w = window();
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  EXPECT_EQ(w->minimumSize(), w->maximumSize());
  EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint offset = w->frameGeometry().center() - screen.center();
  EXPECT_LE(std::abs(offset.x()), 16);
  EXPECT_LE(std::abs(offset.y()), 16);
}

TEST_F(RendererTest, InvisibleControlsAreHiddenAndFollowTheModel) {
  auto* hidden = find<QLineEdit>("Text1");
  EXPECT_FALSE(hidden->isVisible());
  // Qt reports a child as visible only when its window is shown too, so this confirms that the
  // hidden box is hidden by its own state.
  EXPECT_TRUE(find<QLineEdit>("Freq1")->isVisible());

  model<toolkit::TextBox>("Text1").setVisible(true);
  model<toolkit::Label>("Z1").setVisible(false);
  processEvents();
  EXPECT_TRUE(hidden->isVisible());
  EXPECT_FALSE(find<QLabel>("Z1")->isVisible());
}

TEST_F(RendererTest, TypingRunsTheChangeEventAndLeavesTheEditedBoxAlone) {
  auto* freq = find<QLineEdit>("Freq1");
  freq->setFocus();
  // With everything selected, the first key replaces the old text instead of adding to it.
  freq->selectAll();
  QTest::keyClicks(freq, "3.6");
  EXPECT_EQ(model<toolkit::TextBox>("Freq1").text(), "3.6");
  EXPECT_EQ(sample.freqChanges, 3);  // one per keystroke
  EXPECT_EQ(sample.freqSeen, "3.6");

  // Typing in the middle: a write back would move the cursor to the end.
  QTest::keyClick(freq, Qt::Key_Left);
  QTest::keyClicks(freq, "5");
  // This lets any pending write to the box happen before the cursor is checked; without it the
  // check would pass too early.
  processEvents();
  EXPECT_EQ(freq->text(), "3.56");
  // After "3.6" the cursor is at 3, Left moves it to 2, and typing "5" gives "3.56" with the
  // cursor at 3. A setText on the widget would have left it at 4.
  EXPECT_EQ(freq->cursorPosition(), 3);
  EXPECT_EQ(model<toolkit::TextBox>("Freq1").text(), "3.56");
  // What the change event wrote elsewhere is shown.
  EXPECT_EQ(find<QLabel>("Z1")->text(), "Z 3.56");
}

TEST_F(RendererTest, AChangeEventThatRewritesItsOwnBoxIsShownWithoutLosingTheCursor) {
  auto* upper = find<QLineEdit>("Uppertxt");
  upper->setFocus();
  upper->selectAll();
  QTest::keyClicks(upper, "k1");
  processEvents();
  // The change handler replaces the typed "k1" with "K1" in the model, so here the box must accept
  // a write while it has the focus.
  EXPECT_EQ(model<toolkit::TextBox>("Uppertxt").text(), "K1");
  EXPECT_EQ(upper->text(), "K1");

  // The handler writes the same text back: the widget already shows it, and the
  // user's cursor stays where it is.
  QTest::keyClick(upper, Qt::Key_Home);
  QTest::keyClicks(upper, "X");
  processEvents();
  EXPECT_EQ(upper->text(), "XK1");
  // Home puts the cursor at 0 and "X" moves it to 1. Rewriting the box with the same "XK1" would
  // have moved it to 3.
  EXPECT_EQ(upper->cursorPosition(), 1);
}

TEST_F(RendererTest, MultiLineBoxReportsEditsAndShowsWrites) {
  auto* notes = find<QPlainTextEdit>("Notes");
  notes->setFocus();
  notes->moveCursor(QTextCursor::End);
  QTest::keyClicks(notes, "!");
  EXPECT_EQ(model<toolkit::TextBox>("Notes").text(), "one\ntwo!");

  // The model may hold CR LF line ends, but the widget's plain text uses a bare LF, so the two
  // strings differ even when they show the same lines. Comparing them without converting would see
  // a change that isn't there.
  model<toolkit::TextBox>("Notes").setText("a\r\nb\r\nc");
  processEvents();
  EXPECT_EQ(notes->toPlainText(), "a\nb\nc");
}

TEST_F(RendererTest, ModelWritesReachTheWidgetsOnceAfterTheHandler) {
  auto* freq = find<QLineEdit>("Freq1");
  int widgetWrites = 0;
  // The signal fires when the widget's text really changes, so the counter measures how many of
  // the model's writes got through.
  QObject::connect(freq, &QLineEdit::textChanged, freq, [&widgetWrites] { ++widgetWrites; });

  auto& box = model<toolkit::TextBox>("Freq1");
  for (int i = 0; i <= 1000; ++i) box.setText(std::to_string(i));
  EXPECT_EQ(freq->text(), "Freq1");  // nothing is drawn inside the writes
  processEvents();
  EXPECT_EQ(freq->text(), "1000");
  EXPECT_EQ(widgetWrites, 1);
  // The label is written by the box's change handler, so it shows that the handler ran for the
  // last write although the widget had not been updated yet.
  EXPECT_EQ(find<QLabel>("Z1")->text(), "Z 1000");

  model<toolkit::Label>("Z1").setCaption("51.40");
  model<toolkit::Label>("Z1").setBackColor(Color::fromRgb(0xFFC0C0));
  model<toolkit::CommandButton>("Command1").setCaption("Cp & D");
  processEvents();
  EXPECT_EQ(find<QLabel>("Z1")->text(), "51.40");
  EXPECT_EQ(find<QLabel>("Z1")->palette().color(QPalette::Window), QColor(0xFF, 0xC0, 0xC0));
  // Qt reads a single ampersand in a button's text as the mark of an access key, so a caption that
  // contains one has to be doubled on its way to the widget.
  EXPECT_EQ(find<QPushButton>("Command1")->text(), "Cp && D");

  renderer.flush();  // nothing pending: no harm
  EXPECT_EQ(widgetWrites, 1);
}

TEST_F(RendererTest, ClickRunsTheModelsClickAndShowsTheNewCaption) {
  auto* mode = find<QPushButton>("Command1");
  QTest::mouseClick(mode, Qt::LeftButton);
  EXPECT_EQ(sample.modeClicks, 1);
  // The model has the new caption as soon as the click returns; the button itself follows after
  // the events are processed.
  EXPECT_EQ(model<toolkit::CommandButton>("Command1").caption(), "Cs");
  processEvents();
  EXPECT_EQ(mode->text(), "Cs");
  mode->click();
  processEvents();
  EXPECT_EQ(mode->text(), "Cp");
}

TEST_F(RendererTest, MenuCommandsRunTheirItemsClick) {
  auto* bar = qobject_cast<QMainWindow*>(window())->menuBar();
  ASSERT_NE(bar, nullptr);
  QStringList captions;
  // QAction keeps the ampersand in its text, so the access key can be compared directly.
  for (QAction* a : bar->actions()) captions << a->text();
  // As written, with an access key each.
  EXPECT_EQ(captions, QStringList({"&Calibrate", "&Help"}));

  find<QAction>("menuCalibrate")->trigger();
  find<QAction>("menuAbout")->trigger();
  auto* help = find<QMenu>("myHelp");
  ASSERT_NE(help, nullptr);
  ASSERT_EQ(help->actions().size(), 2);
  EXPECT_EQ(help->actions()[0]->objectName(), "menuHelp");
  EXPECT_EQ(help->actions()[1]->text(), "&About");
  help->actions()[0]->trigger();
  // A title's Click runs when its submenu opens.
  help->popup(QPoint(0, 0));
  help->hide();
  // Triggering an action does not open its menu, so the title's own entry is missing until the
  // popup and comes last. The list follows the order of the calls above, not the order in the
  // menu.
  EXPECT_EQ(sample.menuClicks, (std::vector<std::string>{"menuCalibrate", "menuAbout", "menuHelp", "myHelp"}));
}

TEST_F(RendererTest, OptionButtonsAreOneGroupBothWays) {
  auto* opt1 = find<QRadioButton>("opt1");
  auto* opt2 = find<QRadioButton>("opt2");
  // Clicks land on the indicator, which the caption may not reach past.
  QTest::mouseClick(opt2, Qt::LeftButton, {}, QPoint(6, opt2->height() / 2));
  EXPECT_TRUE(model<toolkit::OptionButton>("opt2").checked());
  EXPECT_FALSE(model<toolkit::OptionButton>("opt1").checked());

  // The model clears the other option itself, so one write has to change two widgets.
  model<toolkit::OptionButton>("opt1").setChecked(true);
  processEvents();
  EXPECT_TRUE(opt1->isChecked());
  EXPECT_FALSE(opt2->isChecked());

  // The model may leave none selected; the widgets follow.
  model<toolkit::OptionButton>("opt1").setChecked(false);
  processEvents();
  EXPECT_FALSE(opt1->isChecked());
  // An exclusive group in Qt refuses to uncheck its checked button, so a plain setChecked(false)
  // on the widget is not enough to reach this state.
  EXPECT_FALSE(opt2->isChecked());
  QTest::mouseClick(opt1, Qt::LeftButton, {}, QPoint(6, opt1->height() / 2));
  // Clicking must still select after the group was left empty, so exclusive behaviour and the link
  // to the model have to survive the clearing.
  EXPECT_TRUE(model<toolkit::OptionButton>("opt1").checked());
}

TEST_F(RendererTest, ProgressBarShowsRangeAndPosition) {
  auto* bar = find<QProgressBar>("ProgressBar1");
  auto& progress = model<toolkit::ProgressBar>("ProgressBar1");
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 100);
  // The model keeps floats and QProgressBar keeps integers, so the range and the position are
  // converted on the way.
  progress.setMin(1.0f);
  progress.setMax(800.0f);
  progress.setValue(412.0f);
  processEvents();
  EXPECT_EQ(bar->minimum(), 1);
  EXPECT_EQ(bar->maximum(), 800);
  EXPECT_EQ(bar->value(), 412);

  // Positions outside the range, or not numbers at all, are shown at the nearest end.
  progress.setValue(5000.0f);
  processEvents();
  EXPECT_EQ(bar->value(), 800);
  // Every ordered comparison with NaN is false, so a plain clamp could let it through, and
  // converting NaN to an integer is undefined in C++. It has to be caught separately; the result
  // here is the minimum, 1.
  progress.setValue(std::nanf(""));
  processEvents();
  EXPECT_EQ(bar->value(), 1);
}

TEST_F(RendererTest, LongHandlerShowsOnlyProgressAndTakesNoInput) {
  auto* bar = find<QProgressBar>("ProgressBar1");
  auto* freq = find<QLineEdit>("Freq1");
  auto* mode = find<QPushButton>("Command1");
  auto& progress = model<toolkit::ProgressBar>("ProgressBar1");
  std::vector<int> shown;
  QString cellDuringRun;
  bool busyDuringRun = false;
  bool openAfterCloseBox = false;

  // An interval of zero lets every position through, so the values read inside the loop do not
  // depend on timing.
  renderer.setProgressInterval(0ms);
  // The handler captures the test's locals by reference. That works because the click below runs
  // it to the end before returning.
  sample.run = [&] {
    busyDuringRun = renderer.busy();
    progress.setMin(1.0f);
    progress.setMax(3.0f);
    for (int pass = 1; pass <= 3; ++pass) {
      // This ordinary write must stay pending during the run, unlike the progress position written
      // next.
      model<toolkit::Label>("Z1").setCaption("pass " + std::to_string(pass));
      progress.setValue(static_cast<float>(pass));
      shown.push_back(bar->value());
    }
    cellDuringRun = find<QLabel>("Z1")->text();
    // The user tries to type, click and close meanwhile.
    QTest::keyClicks(freq, "9");
    QTest::mouseClick(mode, Qt::LeftButton);
    // The close request arrives while the handler still uses the form, so it has to be refused
    // rather than postponed; the window is still there after the run.
    window()->close();
    openAfterCloseBox = sample.form.isOpen();
  };
  find<QPushButton>("btnRun")->click();

  EXPECT_TRUE(busyDuringRun);
  EXPECT_FALSE(renderer.busy());
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 3}));
  // The label still shows its starting text after three writes, so pushing progress did not flush
  // the other pending changes with it.
  EXPECT_EQ(cellDuringRun, "- - - ");
  EXPECT_EQ(sample.freqChanges, 0);
  EXPECT_EQ(sample.modeClicks, 0);
  EXPECT_TRUE(openAfterCloseBox);
  EXPECT_TRUE(window()->isVisible());

  processEvents();
  EXPECT_EQ(find<QLabel>("Z1")->text(), "pass 3");
  EXPECT_EQ(freq->text(), "Freq1");  // the refused keystroke is taken back
  EXPECT_EQ(model<toolkit::TextBox>("Freq1").text(), "Freq1");
}

TEST_F(RendererTest, ProgressIsPushedAtABoundedRate) {
  auto* bar = find<QProgressBar>("ProgressBar1");
  auto& progress = model<toolkit::ProgressBar>("ProgressBar1");
  std::vector<int> shown;
  // An hour cannot pass during the loop, so exactly one push is expected whatever the speed of the
  // machine.
  renderer.setProgressInterval(1h);
  sample.run = [&] {
    for (int pass = 1; pass <= 5; ++pass) {
      progress.setValue(static_cast<float>(pass * 10));
      shown.push_back(bar->value());
    }
  };
  find<QPushButton>("btnRun")->click();
  // The first position is shown at once, the next ones wait for the interval.
  EXPECT_EQ(shown, (std::vector<int>{10, 10, 10, 10, 10}));
  processEvents();
  // The last position must not be lost to the rate limit: 20 to 50 were held back, and the normal
  // update after the handler shows 50.
  EXPECT_EQ(bar->value(), 50);
}

TEST_F(RendererTest, CloseBoxClosesTheFormAndShowingAgainRebuildsFromTheDesign) {
  QTest::keyClicks(find<QLineEdit>("Freq1"), "7");
  // QPointer turns null when the widget is destroyed, which tells a window that is merely hidden
  // from one that is gone.
  QPointer<QWidget> first = window();
  first->close();
  EXPECT_FALSE(sample.form.isOpen());
  EXPECT_EQ(sample.unloads, 1);
  EXPECT_EQ(window(), nullptr);
  // processEvents does not deliver deferred deletes, so they are sent explicitly here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());

  sample.form.show();
  // The first load belongs to the fixture's window, the second to this show.
  EXPECT_EQ(sample.loads, 2);
  ASSERT_NE(window(), nullptr);
  EXPECT_TRUE(window()->isVisible());
  EXPECT_EQ(find<QLineEdit>("Freq1")->text(), "Freq1");
  // The new widgets are bound to the new controls.
  QTest::keyClicks(find<QLineEdit>("Freq1"), "8");
  // The typed "7" is gone because the controls were rebuilt, and the "8" lands in front because
  // the new box has its cursor at the start.
  EXPECT_EQ(model<toolkit::TextBox>("Freq1").text(), "8Freq1");
}

TEST_F(RendererTest, CloseFromCodeRemovesTheWindow) {
  QPointer<QWidget> first = window();
  // The close starts inside the click of a button that belongs to the window. Destroying the
  // window at once would delete the button while its click is still being handled.
  QTest::mouseClick(find<QPushButton>("btnClose"), Qt::LeftButton);
  EXPECT_FALSE(sample.form.isOpen());
  EXPECT_EQ(sample.unloads, 1);
  EXPECT_EQ(window(), nullptr);
  // The widget still exists here, hidden, although the renderer no longer returns it; this
  // dereference relies on the deferred delete not having run yet.
  EXPECT_FALSE(first->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  // Writes while closed have nowhere to go.
  processEvents();
}

TEST_F(RendererTest, ShowingAnOpenFormRaisesTheSameWindow) {
  QWidget* first = window();
  // This hides the widget behind the model's back. The form still counts as open, so showing it
  // must bring the same window back without a second load.
  first->hide();
  sample.form.show();
  EXPECT_EQ(window(), first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(sample.loads, 1);
}

TEST_F(RendererTest, AccessibleTextsCarryTheControlNames) {
  for (const auto& c : sample.form.controls()) {
    QWidget* w = renderer.widget(*c);
    ASSERT_NE(w, nullptr) << c->name();
    EXPECT_EQ(w->accessibleDescription().toStdString(), c->accessibleDescription());
    if (!c->design().description.empty()) {
      EXPECT_TRUE(w->accessibleDescription().endsWith(QString::fromStdString(" [" + c->name() + "]"))) << c->name();
    }
  }
  EXPECT_EQ(find<QWidget>("Freq1")->accessibleDescription(), "row 1 frequency, MHz [Freq1]");

  auto nameOf = [this](const char* name) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(find<QWidget>(name));
    return iface == nullptr ? QString() : iface->text(QAccessible::Name);
  };
  auto descriptionOf = [this](const char* name) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(find<QWidget>(name));
    return iface == nullptr ? QString() : iface->text(QAccessible::Description);
  };
  // Boxes are named by what they hold; labels and buttons by what they show.
  EXPECT_EQ(nameOf("Freq1"), "row 1 frequency, MHz");
  EXPECT_EQ(nameOf("ProgressBar1"), "progress");
  EXPECT_EQ(nameOf("Z1"), "- - - ");
  EXPECT_EQ(nameOf("Command1"), "Ls");
  EXPECT_EQ(descriptionOf("Z1"), "row 1 impedance magnitude, ohms [Z1]");
  EXPECT_EQ(descriptionOf("Command1"), "row 1 mode [Command1]");

  model<toolkit::Label>("Z1").setCaption("51.40");
  processEvents();
  EXPECT_EQ(nameOf("Z1"), "51.40");
  EXPECT_EQ(window()->accessibleDescription(), "a window to try the renderer on");
}

TEST_F(RendererTest, DetachedFormKeepsRunningWithoutWidgets) {
  QPointer<QWidget> first = window();
  renderer.detach(sample.form);
  EXPECT_EQ(sample.form.observer(), nullptr);
  // Detaching drops the window without closing the form, so no unload is involved and the model's
  // handlers keep working.
  EXPECT_EQ(window(), nullptr);
  EXPECT_TRUE(sample.form.isOpen());
  model<toolkit::TextBox>("Freq1").setText("1");
  EXPECT_EQ(sample.freqChanges, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());

  // Attaching an open form builds its widgets from the model as it is.
  renderer.attach(sample.form);
  ASSERT_NE(window(), nullptr);
  // The box shows "1", written while there was no widget, and not the design text: attaching reads
  // the current state and does not load again.
  EXPECT_EQ(find<QLineEdit>("Freq1")->text(), "1");
}

TEST_F(RendererTest, MessageBoxIsModalWithOneOkAndShowsPendingChangesFirst) {
  model<toolkit::Label>("Z1").setCaption("before the box");
  QString title, text, cellWhileOpen;
  // These starting values differ from the expected ones, so the test also fails if the timer's
  // function never ran.
  int buttons = -1;
  QMessageBox::Icon icon = QMessageBox::Warning;
  bool modal = false;
  // The message box blocks in its own event loop, so the inspection is queued first and runs from
  // inside that loop.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = static_cast<int>(box->buttons().size());
    modal = box->windowModality() == Qt::ApplicationModal;
    cellWhileOpen = find<QLabel>("Z1")->text();
    // Without this click the box would stay open and showMessageBox would not return.
    box->buttons().front()->click();
  });
  renderer.showMessageBox(&sample.form, "Tavrelle", " Version 1.0\r\n      credit");
  EXPECT_EQ(title, "Tavrelle");
  EXPECT_EQ(text, " Version 1.0\n      credit");
  EXPECT_EQ(icon, QMessageBox::NoIcon);
  EXPECT_EQ(buttons, 1);
  EXPECT_TRUE(modal);
  EXPECT_EQ(cellWhileOpen, "before the box");
}

TEST_F(RendererTest, ScreenshotIsAPngOfTheWindow) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("sample.png");
  ASSERT_TRUE(saveScreenshot(renderer, sample.form, path));
  QImage image(path);
  ASSERT_FALSE(image.isNull());
  // The image is measured in device pixels and the window in logical ones. At a ratio of 2, a
  // window 320 wide gives an image 640 wide, and the division brings it back to 320.
  EXPECT_EQ(image.size() / image.devicePixelRatio(), window()->size());

  sample.form.close();
  // A closed form has no window to capture, so the call reports failure.
  EXPECT_FALSE(saveScreenshot(renderer, sample.form, dir.filePath("closed.png")));
}

TEST(RendererWindow, ResizableWindowGetsMaximizeButtonAndRoomForTheMenuBar) {
  auto design = sampleDesign();
  design.resizable = true;
  design.maximizeButton = true;
  design.centred = false;
  toolkit::Form form(design);
  QtRenderer renderer;
  renderer.attach(form);
  form.show();
  auto* w = qobject_cast<QMainWindow*>(renderer.window(form));
  ASSERT_NE(w, nullptr);
  EXPECT_NE(w->minimumSize(), w->maximumSize());
  EXPECT_TRUE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
  processEvents();
  // The whole 320 by 200 client area must remain although the menu bar takes height of its own, so
  // the window has to open taller than the design's client size.
  EXPECT_EQ(w->centralWidget()->size(), QSize(320, 200));
  form.close();
  // The window is destroyed here, before the renderer and then the form leave scope in reverse
  // order of declaration.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(RendererWindow, OneRendererServesSeveralForms) {
  auto design = sampleDesign();
  // Both forms have the same control names, so a renderer that looked widgets up by name alone
  // would mix them up.
  design.name = "Other";
  toolkit::Form other(design);
  SampleWindow sample;
  QtRenderer renderer;
  renderer.attach(sample.form);
  renderer.attach(other);
  sample.form.show();
  other.show();
  ASSERT_NE(renderer.window(other), nullptr);
  EXPECT_NE(renderer.window(other), renderer.window(sample.form));
  EXPECT_EQ(renderer.window(other)->objectName(), "Other");

  other.get<toolkit::Label>("Z1").setCaption("other");
  sample.form.get<toolkit::Label>("Z1").setCaption("sample");
  processEvents();
  // The search starts from one form's window, because "Z1" exists in both.
  EXPECT_EQ(renderer.window(other)->findChild<QLabel*>("Z1")->text(), "other");
  EXPECT_EQ(renderer.window(sample.form)->findChild<QLabel*>("Z1")->text(), "sample");
}

TEST(MessageBox, FreeFunctionHasTitleTextAndOk) {
  QString text;
  // As the call below blocks until the box is closed, the check has to be queued beforehand;
  // accept then ends the box's loop.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    text = box->windowTitle() + "|" + box->text();
    box->accept();
  });
  showMessageBox(nullptr, "Title", "a\r\nb");
  EXPECT_EQ(text, "Title|a\nb");
}

}  // namespace
}  // namespace tav::qt

namespace tav::qt {
namespace {

TEST(RendererFill, AControlThatFillsItsWindowFollowsTheResize) {
  toolkit::FormDesign d;
  d.name = "Reader";
  d.caption = "Reader";
  d.clientWidth = 3000;
  d.clientHeight = 1500;
  auto text = toolkit::makeControl("Text1", toolkit::ControlKind::TextBox, 0, 0, 3000, 1500, "a\nb", "text");
  text.multiline = true;
  // This flag ties the box to the client area; the label below lacks it and must keep its size.
  text.fillsWindow = true;
  d.controls.push_back(text);
  d.controls.push_back(toolkit::makeControl("Label1", toolkit::ControlKind::Label, 0, 0, 600, 300, "fixed"));
  toolkit::Form form{d};
  QtRenderer renderer;
  renderer.attach(form);
  form.show();
  QWidget* win = renderer.window(form);
  ASSERT_NE(win, nullptr);
  // The design's 3000 by 1500 units are 200 by 100 pixels at 15 units a pixel, so this size forces
  // the box to grow both ways.
  win->resize(500, 400);
  QCoreApplication::processEvents();
  QWidget* box = renderer.widget(form.get<toolkit::TextBox>("Text1"));
  // The box is compared with its parent's rectangle rather than with 500 by 400, so the check
  // holds whatever else takes room in the window.
  EXPECT_EQ(box->geometry(), box->parentWidget()->rect());
  EXPECT_GT(box->width(), 3000 / 15);
  // The label stays at its design size: 600 / 15 = 40 wide and 300 / 15 = 20 high.
  EXPECT_EQ(renderer.widget(form.get<toolkit::Label>("Label1"))->size(), QSize(40, 20));
  form.close();
}

}  // namespace
}  // namespace tav::qt
