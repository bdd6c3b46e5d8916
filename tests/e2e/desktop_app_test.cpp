// The desktop program assembled in-process on the offscreen platform, used through its
// widgets as a person would: menus, windows, their lifetime.
#include "app/desktop/desktop_app.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/module1.hpp"
#include "store/state_file.hpp"
#include "tavrelle/version.hpp"
#include "tests/support/temp_dir.hpp"
#include "windows/calibration/calibration_window.hpp"

namespace tav::desktop {
namespace {

using tav::testing::ReadBytes;
using tav::testing::TempDir;

// Sets environment variables for one test and puts back what was there.
class ScopedEnvironment {
 public:
  // Needed because declaring the copy constructor, even as deleted, takes away the implicit
  // default one.
  ScopedEnvironment() = default;
  // A copy would hold the same saved values and put them back a second time, at the wrong moment.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    // Goes backwards so that the oldest value wins when a name was changed twice: from a to b to
    // c, the list holds a and b, and restoring b and then a ends at a.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }
  void set(const char* name, const std::string& value) {
    // The old value must be saved before the change, or the destructor would put back the new one.
    save(name);
    ::setenv(name, value.c_str(), 1);
  }
  void unset(const char* name) {
    save(name);
    ::unsetenv(name);
  }

 private:
  void save(const char* name) {
    // The text is copied because a later setenv or unsetenv may invalidate the pointer from
    // getenv. A null pointer becomes nullopt, which keeps an unset variable apart from an empty
    // one.
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Each test gets a fresh program with its own directory and environment. Members are destroyed in
// reverse order, so the directory, declared first, outlasts the restored environment and the
// program.
class DesktopAppTest : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedEnvironment env;
  std::unique_ptr<DesktopApp> app;
  // The program directory is no build folder: the program counts as installed.
  std::filesystem::path stateFile() const { return dir / "xdg" / "tavrelle" / "RFinit"; }

  void SetUp() override {
    // The environment and the help file must be ready before the program is built and started; the
    // state file then lands in the temporary directory and not in the user's own.
    env.set("XDG_DATA_HOME", (dir / "xdg").string());
    env.unset("TAVRELLE_STATE_DIR");
    dir.write("MyHelp.txt", "How to use the bridge.\nSecond line.\n");
    app = std::make_unique<DesktopApp>(dir.path());
    app->start();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The program goes first, while its directory and environment still exist; events left in the
    // queue then run before the next test.
    app.reset();
    QApplication::processEvents();
  }

  // Maps a form of the program to the Qt widget that shows it, which is how the tests reach its
  // controls.
  QWidget* windowOf(toolkit::Form& form) { return app->renderer().window(form); }
  QWidget* mainWindow() { return windowOf(app->program().baseForm()); }
  // Triggers the action by its object name. The assertion leaves only this function, so after a
  // failure the calling test still runs on.
  void choose(const char* menuItem) {
    auto* action = mainWindow()->findChild<QAction*>(menuItem);
    ASSERT_NE(action, nullptr) << menuItem;
    action->trigger();
    QApplication::processEvents();
  }
  int topLevelsNamed(const char* name) {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // Hidden windows do not count, since Qt may still list a closed one among the top-level
      // widgets.
      if (w->objectName() == name && w->isVisible()) ++n;
    }
    return n;
  }
  QString helpText() {
    auto* box = windowOf(app->program().help().form())->findChild<QPlainTextEdit*>("Text1");
    // A missing box gives a text that no test expects, so the comparison fails readably instead of
    // crashing on a null pointer.
    return box != nullptr ? box->toPlainText() : QString("<no Text1>");
  }
};

TEST_F(DesktopAppTest, CalibrationWindowOpensOnceHoweverOftenItIsChosen) {
  choose("menuCalibrate");
  ASSERT_NE(windowOf(app->program().calibrateForm()), nullptr);
  // A value typed in survives choosing the menu again: no second load.
  auto* req = windowOf(app->program().calibrateForm())->findChild<QLineEdit*>("Reqtxt");
  ASSERT_NE(req, nullptr);
  req->setText("47000");
  // setText does not emit textEdited, which Qt keeps for edits by the user, so the test emits it
  // to make the entry count as typed.
  emit req->textEdited("47000");
  choose("menuCalibrate");
  choose("menuCalibrate");
  EXPECT_EQ(topLevelsNamed("CalibrateForm"), 1);
  EXPECT_EQ(windowOf(app->program().calibrateForm())->findChild<QLineEdit*>("Reqtxt")->text(), "47000");
}

TEST_F(DesktopAppTest, HelpShowsTheFileAndReadsItAgainAfterAClose) {
  choose("menuHelp");
  EXPECT_EQ(helpText(), "How to use the bridge.\nSecond line.\n");
  dir.write("MyHelp.txt", "Changed.\n");
  choose("menuHelp");  // open already: brought to the front, not read again
  EXPECT_EQ(helpText(), "How to use the bridge.\nSecond line.\n");
  // Closing the window is what makes the next choice read the file again; the changed text appears
  // only after it.
  windowOf(app->program().help().form())->close();
  QApplication::processEvents();
  choose("menuHelp");
  EXPECT_EQ(helpText(), "Changed.\n");
}

TEST_F(DesktopAppTest, ClosingTheMainWindowWritesTheStateFileAndTheRunEndsWithTheLastWindow) {
  choose("menuHelp");
  // Nothing is written at start or while the program runs; the file must come from closing the
  // main window.
  ASSERT_FALSE(std::filesystem::exists(stateFile()));
  mainWindow()->close();
  QApplication::processEvents();
  EXPECT_TRUE(std::filesystem::exists(stateFile()));
  // The program's own directory must stay untouched, since the state belongs in the user's data
  // directory.
  EXPECT_FALSE(std::filesystem::exists(dir / "RFinit"));
  EXPECT_EQ(app->program().exitStatus(), 0);
  EXPECT_TRUE(app->program().messageBoxes().empty());
  EXPECT_FALSE(app->program().baseForm().isOpen());
  // The help window keeps the run alive after the main window has closed; only closing it as well
  // finishes the program.
  EXPECT_TRUE(app->program().help().form().isOpen());
  EXPECT_FALSE(app->program().finished());
  windowOf(app->program().help().form())->close();
  QApplication::processEvents();
  EXPECT_TRUE(app->program().finished());
}

TEST_F(DesktopAppTest, AStateFileThatCannotBeWrittenIsNamedWithTheReasonInAMessageBox) {
  std::filesystem::create_directories(stateFile());  // a directory in its place
  app->program().setAttended(true);                  // as with a display and a person
  // Answers the modal box as a person would, once it is up.
  QString shownTitle, shownText;
  // The close below does not return while the modal box is open, so the answer has to come from a
  // timer that the box's own event loop serves. It is started beforehand and tries again every 10
  // ms until the box is up.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shownTitle = box->windowTitle();
      shownText = box->text();
      // Stopped before the box is accepted, so it cannot fire again and overwrite the captured
      // texts.
      answer.stop();
      box->accept();
    }
  });
  answer.start(10);
  mainWindow()->close();
  QApplication::processEvents();

  // The reason is the system's own text for EISDIR, the error for opening a directory as a file to
  // write.
  const std::string expected =
      std::string(frame::kNotSavedText) + "\r\ncannot write " + stateFile().string() + ": " + std::strerror(EISDIR);
  ASSERT_EQ(app->program().messageBoxes().size(), 1u);
  EXPECT_EQ(app->program().messageBoxes()[0].title, "Tavrelle");
  EXPECT_EQ(app->program().messageBoxes()[0].text, expected);
  EXPECT_EQ(shownTitle, "Tavrelle");
  // The recorded message is compared in full, the box on screen only for the path and the reason.
  EXPECT_TRUE(shownText.contains(QString::fromStdString(stateFile().string()))) << shownText.toStdString();
  EXPECT_TRUE(shownText.contains(std::strerror(EISDIR))) << shownText.toStdString();
  // The failure is reported once: a message box for a person means no error line as well.
  EXPECT_TRUE(app->program().errorLines().empty());
  EXPECT_FALSE(app->program().baseForm().isOpen());
  EXPECT_TRUE(app->program().finished());
  EXPECT_EQ(app->program().exitStatus(), 1);
  EXPECT_TRUE(std::filesystem::is_directory(stateFile()));
}

// A slot saved in the calibration window after the main window closed reaches the state
// file when the run ends.
TEST_F(DesktopAppTest, ASlotSavedAfterTheMainWindowClosedIsWrittenWhenTheRunEnds) {
  choose("menuCalibrate");
  mainWindow()->close();
  QApplication::processEvents();
  ASSERT_TRUE(std::filesystem::exists(stateFile()));
  const std::string atClose = ReadBytes(stateFile());
  QWidget* calibration = windowOf(app->program().calibrateForm());
  ASSERT_NE(calibration, nullptr);
  auto* r1 = calibration->findChild<QLineEdit*>("R1txt");
  ASSERT_NE(r1, nullptr);
  r1->setText("47.5");
  calibration->findChild<QPushButton*>("btnSave3")->click();
  QApplication::processEvents();
  EXPECT_EQ(ReadBytes(stateFile()), atClose) << "nothing is written while a window is open";
  calibration->close();
  QApplication::processEvents();
  EXPECT_TRUE(app->program().finished());
  EXPECT_EQ(app->program().exitStatus(), 0);
  store::StateFileValues values;
  store::Module1 saved;
  store::LoadStateFile(stateFile(), values, saved);
  EXPECT_EQ(saved.CalR1[3], 47.5);
  EXPECT_NE(ReadBytes(stateFile()), atClose);
}

// The message about a state file not written offers Retry, Save As... and Discard: a
// Retry that fails again says so, Save As... writes the whole state to the file chosen
// (the state file itself stays unwritten: status 1), and a Retry once the cause is gone
// writes the state file.
class NotSavedBoxTest : public DesktopAppTest {
 protected:
  std::vector<QStringList> buttonsSeen;
  std::vector<QString> texts;
  // Presses these buttons in turn, one per message box; `beforeLast` runs before the
  // last press.
  void answerWith(std::vector<QString> presses, std::function<void()> beforeLast = {}) {
    pressed_ = std::move(presses);
    beforeLast_ = std::move(beforeLast);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || pressed_.empty()) return;
      QStringList names;
      QAbstractButton* press = nullptr;
      for (QAbstractButton* b : box->buttons()) {
        const QString name = b->text().remove('&');
        names << name;
        if (name == pressed_.front()) press = b;
      }
      buttonsSeen.push_back(names);
      texts.push_back(box->text());
      pressed_.erase(pressed_.begin());
      if (pressed_.empty() && beforeLast_) beforeLast_();
      if (press != nullptr) press->click();
    });
    timer_.start(10);
  }
  void closeMainWindowWithRm(const char* rm) {
    std::filesystem::create_directories(stateFile());  // a directory in its place
    app->program().setAttended(true);
    mainWindow()->findChild<QLineEdit*>("Rline")->setText(rm);
    mainWindow()->close();
    QApplication::processEvents();
    timer_.stop();
  }
  static double RmIn(const std::filesystem::path& file) {
    store::StateFileValues values;
    store::Module1 module;
    store::LoadStateFile(file, values, module);
    return values.Rm;
  }

 private:
  QTimer timer_;
  std::vector<QString> pressed_;
  std::function<void()> beforeLast_;
};

TEST_F(NotSavedBoxTest, ARetryThatFailsAsksAgainAndSaveAsKeepsTheStateElsewhere) {
  const std::filesystem::path elsewhere = dir / "usb" / "RFinit";
  std::filesystem::create_directories(elsewhere.parent_path());
  app->saveAsDialog() = [&](QWidget*, const QString&, const QString&, const QString&) {
    return QString::fromStdString(elsewhere.string());
  };
  answerWith({"Retry", "Save As..."});
  closeMainWindowWithRm("50");
  ASSERT_EQ(buttonsSeen.size(), 2u);
  EXPECT_EQ(buttonsSeen[0], (QStringList{"Retry", "Save As...", "Discard"}));
  EXPECT_TRUE(texts[1].contains(std::strerror(EISDIR))) << texts[1].toStdString();
  EXPECT_EQ(RmIn(elsewhere), 50);
  EXPECT_TRUE(std::filesystem::is_directory(stateFile()));
  EXPECT_TRUE(app->program().finished());
  EXPECT_EQ(app->program().exitStatus(), 1);
}

TEST_F(NotSavedBoxTest, ARetryOnceTheCauseIsGoneWritesTheStateFile) {
  answerWith({"Retry"}, [this] { std::filesystem::remove(stateFile()); });
  closeMainWindowWithRm("50");
  ASSERT_EQ(buttonsSeen.size(), 1u);
  EXPECT_EQ(RmIn(stateFile()), 50);
  EXPECT_TRUE(app->program().finished());
  EXPECT_EQ(app->program().exitStatus(), 0);
}

TEST_F(DesktopAppTest, AtTheEndOfASessionOrWithoutAScreenTheFailureIsOneLine) {
  // Offscreen no one sees a window, let alone a message box.
  EXPECT_FALSE(app->program().attended());
  // Set to true on purpose, so that the false expected after closeAll shows that ending the
  // session switches it off, and no box waits for a person who is not there.
  app->program().setAttended(true);
  std::vector<std::string> printed;
  app->program().printError = [&](const std::string& line) { printed.push_back(line); };
  std::filesystem::create_directories(stateFile());
  app->closeAll();  // the session's end, as on SIGTERM
  QApplication::processEvents();
  EXPECT_FALSE(app->program().attended());
  EXPECT_TRUE(app->program().messageBoxes().empty());
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0],
            std::string(frame::kNotSavedLine) + "cannot write " + stateFile().string() + ": " + std::strerror(EISDIR));
  // The box puts the reason on a second line; the printed form must stay on one.
  EXPECT_EQ(printed[0].find('\n'), std::string::npos);
  EXPECT_EQ(app->program().exitStatus(), 1);
}

TEST_F(DesktopAppTest, AboutShowsTheTwoLinesUnderTheProgramsTitle) {
  // Headless the box is recorded; the modal box itself needs a person to press OK.
  app->program().showMessageBox = nullptr;
  choose("menuAbout");
  ASSERT_EQ(app->program().messageBoxes().size(), 1u);
  EXPECT_EQ(app->program().messageBoxes()[0].title, "Tavrelle");
  EXPECT_EQ(app->program().messageBoxes()[0].text.find(" Version " + std::string(tav::kVersionShort) + "   "), 0u);
}

TEST_F(DesktopAppTest, ARowEvaluatesFromItsModeButton) {
  QWidget* w = mainWindow();
  // Does what typing does: fills the box and emits textEdited, which setText alone leaves out.
  auto type = [&](const char* name, const char* text) {
    auto* box = w->findChild<QLineEdit*>(name);
    ASSERT_NE(box, nullptr) << name;
    box->setText(text);
    emit box->textEdited(text);
  };
  type("Rline", "51.4");
  type("ReqTxt", "95000");
  type("Kv1txt", "1");
  type("Kv2txt", "1");
  type("Kv3txt", "1");
  type("Freq3", "3.6");
  type("Vrv3txt", "0.3");
  type("Vrm3txt", "0.5");
  type("Vz3txt", "0.5");
  // Calls the click slot by name, so the test does not depend on the widget's class;
  // property("text") below does the same for reading.
  w->findChild<QWidget*>("Command3")->metaObject()->invokeMethod(w->findChild<QWidget*>("Command3"), "click");
  QApplication::processEvents();
  auto text = [&](const char* name) { return w->findChild<QWidget*>(name)->property("text").toString(); };
  EXPECT_EQ(text("Command3"), "Cs");
  // Follows from the reactance before rounding: 1 / (2 pi x 3.6 MHz x 51.104 ohms) = 865.09 pF. X3
  // shows the same reactance as -51.10.
  EXPECT_EQ(text("LC3"), "865.09pF");
  EXPECT_EQ(text("AngZ3"), "-83.9");
  EXPECT_EQ(text("X3"), "-51.10");
  // Row 2 was not filled in or clicked and must still show its placeholder: one button evaluates
  // only its own row.
  EXPECT_EQ(text("Z2"), "- - - ");
}

// A termination signal, delivered as the system delivers it, at chosen moments of a run.
class DesktopEndRequest : public DesktopAppTest {
 protected:
  // The handler goes in before anything else, since SIGTERM would otherwise end the whole test
  // process. Watching starts last because it needs the program.
  void SetUp() override {
    ASSERT_TRUE(InstallTerminationHandler());
    DesktopAppTest::SetUp();
    app->watchTerminationSignals();
  }
  static void terminate() { ASSERT_EQ(::kill(::getpid(), SIGTERM), 0); }

  // The state file as the unload step writes it: 64 lines, each ended by CR LF.
  void expectWholeStateFile() {
    const std::string bytes = tav::testing::ReadBytes(stateFile());
    std::size_t lines = 0;
    // Steps past both characters of each line end. The 64 lines are 3 values, 8 frequencies, 8
    // rows of 3 entries, 6 values, 1 number and 22 calibration lines.
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 64u);
    // A file cut off within its last line would lack this ending; the check on 51.4 covers the
    // beginning.
    EXPECT_TRUE(bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0);
    EXPECT_EQ(bytes.rfind("51.4\r\n", 0), 0u) << bytes.substr(0, 20);
  }
  // Looks at all the program's windows, opened by the test or not, so one left open cannot hide
  // behind finished().
  void expectEveryWindowClosed() {
    for (toolkit::Form* form : app->program().windows()) EXPECT_FALSE(form->isOpen()) << form->name();
    EXPECT_TRUE(app->program().finished());
  }
};

TEST_F(DesktopEndRequest, DuringTheConstantSearchWaitsForItsEndThenClosesEverything) {
  choose("menuCalibrate");
  QWidget* cal = windowOf(app->program().calibrateForm());
  ASSERT_NE(cal, nullptr);
  // The bar's first move comes from inside the search, which then shows it on screen.
  bool sent = false;
  QObject::connect(cal->findChild<QProgressBar*>("ProgressBar1"), &QProgressBar::valueChanged, [&] {
    // The bar moves many times in a search; only the first move sends the signal.
    if (sent) return;
    sent = true;
    // Shows that the signal really arrives in the middle of the search; otherwise the test would
    // pass without covering that case.
    EXPECT_TRUE(app->renderer().busy());
    terminate();
  });
  // The click waits for exec to start, so the search runs inside the event loop, as it does for a
  // user.
  QTimer::singleShot(0, cal->findChild<QPushButton*>("btnCalibrate"), &QPushButton::click);
  EXPECT_EQ(QApplication::exec(), 0);
  ASSERT_TRUE(sent);
  EXPECT_TRUE(app->endRequested());
  expectEveryWindowClosed();
  expectWholeStateFile();

  // The search ran its whole course: the same constants as a search nobody interrupted.
  store::Module1 module;
  // The reference needs the same line resistance; everything else stays at the defaults in both,
  // as the test types nothing into the window.
  module.Rline = app->program().module().Rline;
  calibration::CalibrationWindow reference(module);
  reference.show();
  reference.SearchConstants();
  const auto& got = app->program().calibrate().get<calibration::CalibrationWindow>()->state();
  // Both searches do the same arithmetic on the same input, so the constants must match exactly;
  // any difference would mean that the signal cut the search short.
  EXPECT_EQ(got.RefReq, reference.state().RefReq);
  EXPECT_EQ(got.K1, reference.state().K1);
  EXPECT_EQ(got.K2, reference.state().K2);
  EXPECT_EQ(got.K3, reference.state().K3);
  EXPECT_EQ(got.LastError, reference.state().LastError);
}

TEST_F(DesktopEndRequest, WithTheAboutBoxOpenDismissesItAndEnds) {
  // Choosing About blocks until the box closes, so it is started from the event loop, and a second
  // timer can still fire while it waits.
  QTimer::singleShot(0, [this] { choose("menuAbout"); });
  // Once the box is up, its own event loop takes the signal.
  QTimer::singleShot(50, [] {
    EXPECT_NE(QApplication::activeModalWidget(), nullptr);
    terminate();
  });
  EXPECT_EQ(QApplication::exec(), 0);
  // No one pressed OK, so only the end request can have closed the box. Had it stayed open, exec
  // would not have returned.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  expectEveryWindowClosed();
  expectWholeStateFile();
}

TEST_F(DesktopEndRequest, WhileIdleClosesEveryOpenWindowAtOnce) {
  choose("menuCalibrate");
  choose("menuHelp");
  // Sent from within the loop with no search or box active, so the request has nothing to wait
  // for.
  QTimer::singleShot(0, [] { terminate(); });
  EXPECT_EQ(QApplication::exec(), 0);
  expectEveryWindowClosed();
  expectWholeStateFile();
}

// GTK's accessibility bridge stays out of the process, unless the user asked otherwise.
TEST(DesktopEnvironment, NoAtBridgeIsSetUnlessTheUserSetIt) {
  const char* before = std::getenv("NO_AT_BRIDGE");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  const std::pair<const char*, const char*> cases[] = {{nullptr, "1"}, {"0", "0"}, {"", ""}};
  for (const auto& [set, expected] : cases) {
    if (set == nullptr) {
      ::unsetenv("NO_AT_BRIDGE");
    } else {
      ::setenv("NO_AT_BRIDGE", set, 1);
    }
    PrepareEnvironment();
    const char* now = std::getenv("NO_AT_BRIDGE");
    ASSERT_NE(now, nullptr);
    EXPECT_STREQ(now, expected);
  }
  if (saved) {
    ::setenv("NO_AT_BRIDGE", saved->c_str(), 1);
  } else {
    ::unsetenv("NO_AT_BRIDGE");
  }
}

}  // namespace
}  // namespace tav::desktop
