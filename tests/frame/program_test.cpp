#include "windows/frame/program.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"
#include "windows/frame/about_box.hpp"

namespace tav::frame {
namespace {

using tav::testing::TempDir;

// Stand-ins for the analyzer and calibration windows: what the program relies on.
struct FakeWindow {
  // The handlers capture this, so the object must stay where it was built; a copied or moved
  // window would count into the old one. They are set before the program sees the form, and it
  // must keep them running beside its own.
  FakeWindow(store::Module1& m, toolkit::FormDesign design) : module(m), form_(std::move(design)) {
    form_.onCreate = [this] { ++creates; };
    form_.onLoad = [this] { ++loads; };
    form_.onUnload = [this] { ++unloads; };
    form_.onClosed = [this] { ++closedEvents; };
  }
  toolkit::Form& form() { return form_; }

  store::Module1& module;
  int creates = 0, loads = 0, unloads = 0, closedEvents = 0;

 private:
  toolkit::Form form_;
};

// Holds the menu names the tests click. "myHelp" is only the parent of "menuHelp" and "menuAbout".
toolkit::FormDesign BaseDesign() {
  toolkit::FormDesign d;
  d.name = "Base";
  d.caption = "Tavrelle";
  d.menus = {{"menuCalibrate", "Calibrate", {}, ""},
             {"myHelp", "Help", {{"menuHelp", "Help", {}, ""}, {"menuAbout", "About", {}, ""}}, ""}};
  return d;
}

struct FakeBase : FakeWindow {
  explicit FakeBase(store::Module1& m) : FakeWindow(m, BaseDesign()) {
    // The analyzer writes its state file on unload; here it leaves a mark in the module.
    form().onUnload = [this] {
      // Assigning onUnload replaces the handler set by FakeWindow, so the count has to be made
      // here again.
      ++unloads;
      module.Rline = 99;
    };
  }
};

struct FakeCalibration : FakeWindow {
  explicit FakeCalibration(store::Module1& m)
      : FakeWindow(m, [] {
          // The lambda is called on the spot, because the base class needs a finished design
          // before this constructor's body can run.
          toolkit::FormDesign d;
          d.name = "CalibrateForm";
          d.caption = "Calibrate";
          return d;
        }()) {}
};

struct CountingObserver : toolkit::FormObserver {
  void controlChanged(toolkit::Control&) override {}
  void formOpened(toolkit::Form&) override { ++opened; }
  void formClosed(toolkit::Form&) override {}
  void formRaised(toolkit::Form&) override { ++raised; }
  int opened = 0, raised = 0;
};

// Gives each test its own directory, program and count of quits. No window is open until a test
// calls start().
class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    // program is already built when this body runs, so the help file appears only afterwards. That
    // works as long as the file is read when the help window opens.
    dir.write("bin/MyHelp.txt", "How to use the bridge.\n");
    program.onQuit = [this] { ++quits; };
  }
  // Gets the fake back out of the program's window holder, to reach the counters that a plain Form
  // does not have.
  FakeBase& base() { return *program.base().get<FakeBase>(); }
  FakeCalibration& calibration() { return *program.calibrate().get<FakeCalibration>(); }
  void click(const char* menu) { program.baseForm().menu(menu).click(); }
  // A set, so that comparisons do not depend on the order of the windows.
  std::set<std::string> openWindows() {
    std::set<std::string> names;
    for (toolkit::Form* f : program.windows()) {
      if (f->isOpen()) names.insert(f->name());
    }
    return names;
  }

  TempDir dir;
  // Declared after dir, whose path it needs. The two factories put the fakes in the place of the
  // analyzer and calibration windows.
  Program program{dir.path() / "bin", WindowOf<FakeBase>(), WindowOf<FakeCalibration>()};
  int quits = 0;
};

TEST_F(ProgramTest, OneWindowOfEachClassSharingOneModule) {
  const std::vector<toolkit::Form*> windows = program.windows();
  ASSERT_EQ(windows.size(), 4u);
  EXPECT_EQ(windows[0], &program.baseForm());
  std::set<std::string> names;
  for (toolkit::Form* f : windows) names.insert(f->name());
  EXPECT_EQ(names, (std::set<std::string>{"Base", "CalibrateForm", "Help", "OptionForm"}));
  // Addresses are compared, since equal contents would not prove that the windows share one
  // module.
  EXPECT_EQ(&base().module, &program.module());
  EXPECT_EQ(&calibration().module, &program.module());
}

// The windows all exist from the start, but a load count of 0 shows that the calibration window is
// not loaded before someone opens it.
TEST_F(ProgramTest, StartOpensOnlyTheMainWindowAndLoadsItOnce) {
  CountingObserver observer;
  program.baseForm().setObserver(&observer);
  program.start();
  EXPECT_EQ(openWindows(), std::set<std::string>{"Base"});
  EXPECT_EQ(base().loads, 1);
  EXPECT_EQ(base().creates, 1);
  EXPECT_EQ(observer.opened, 1);
  EXPECT_EQ(calibration().loads, 0);
}

// Two clicks give one load, one opening and one raise. After closing, the same object is opened
// again and loads a second time, so closing does not destroy a window.
TEST_F(ProgramTest, CalibrateMenuShowsOneCalibrationWindowAndRaisesItWhenOpen) {
  CountingObserver observer;
  program.calibrateForm().setObserver(&observer);
  program.start();
  click("menuCalibrate");
  click("menuCalibrate");
  EXPECT_TRUE(program.calibrateForm().isOpen());
  EXPECT_EQ(calibration().loads, 1);
  EXPECT_EQ(observer.opened, 1);
  EXPECT_EQ(observer.raised, 1);

  FakeCalibration* before = &calibration();
  program.calibrateForm().close();
  click("menuCalibrate");
  EXPECT_EQ(&calibration(), before);
  EXPECT_EQ(calibration().loads, 2);
}

TEST_F(ProgramTest, HelpMenuShowsTheHelpFileBesideTheExecutable) {
  program.start();
  click("menuHelp");
  ASSERT_TRUE(program.help().form().isOpen());
  EXPECT_EQ(program.help().form().get<toolkit::TextBox>("Text1").text(), "How to use the bridge.\n");

  // A click while the window is open only raises it, so the edited file appears after closing and
  // reopening.
  dir.write("bin/MyHelp.txt", "Edited help.\n");
  click("menuHelp");
  EXPECT_EQ(program.help().form().get<toolkit::TextBox>("Text1").text(), "How to use the bridge.\n");
  program.help().form().close();
  click("menuHelp");
  EXPECT_EQ(program.help().form().get<toolkit::TextBox>("Text1").text(), "Edited help.\n");
}

// Does not use the fixture, which writes a help file beside the executable; that file would be
// preferred to the installed one.
TEST(ProgramInstalled, HelpComesFromTheDataDirectory) {
  TempDir prefix;
  prefix.write("share/tavrelle/MyHelp.txt", "Installed help.");
  std::filesystem::create_directories(prefix.path() / "bin");
  Program program(prefix.path() / "bin", WindowOf<FakeBase>(), WindowOf<FakeCalibration>());
  program.start();
  program.baseForm().menu("menuHelp").click();
  EXPECT_EQ(program.help().form().get<toolkit::TextBox>("Text1").text(), "Installed help.");
}

TEST(ProgramWithoutHelp, TheWindowNamesWhereItLookedForTheFile) {
  TempDir prefix;
  std::filesystem::create_directories(prefix.path() / "bin");
  Program program(prefix.path() / "bin", WindowOf<FakeBase>(), WindowOf<FakeCalibration>());
  program.start();
  program.baseForm().menu("menuHelp").click();
  const std::string beside = (prefix.path() / "bin" / "MyHelp.txt").string();
  const std::string installed = (prefix.path() / "share" / "tavrelle" / "MyHelp.txt").string();
  EXPECT_EQ(program.help().form().get<toolkit::TextBox>("Text1").text(),
            "no help text found\n\nLooked for:\n  " + beside + "\n  " + installed + "\n");
  // Once installed, the next opening reads it.
  prefix.write("share/tavrelle/MyHelp.txt", "Installed help.");
  program.help().form().close();
  program.baseForm().menu("menuHelp").click();
  EXPECT_EQ(program.help().form().get<toolkit::TextBox>("Text1").text(), "Installed help.");
}

TEST_F(ProgramTest, HelpSubmenuItselfOpensNothing) {
  program.start();
  click("myHelp");
  EXPECT_EQ(openWindows(), std::set<std::string>{"Base"});
  EXPECT_TRUE(program.messageBoxes().empty());
}

// The box goes to showMessageBox and is recorded in messageBoxes() as well, and it does not count
// as an open window.
TEST_F(ProgramTest, AboutMenuShowsTheAboutBox) {
  std::vector<MessageBoxCall> shown;
  program.showMessageBox = [&](const std::string& title, const std::string& text) { shown.push_back({title, text}); };
  program.start();
  click("menuAbout");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Tavrelle");
  EXPECT_EQ(shown[0].text, AboutMessage());
  ASSERT_EQ(program.messageBoxes().size(), 1u);
  EXPECT_EQ(program.messageBoxes()[0].text, AboutMessage());
  EXPECT_EQ(openWindows(), std::set<std::string>{"Base"});
}

// With no showMessageBox set, the call must do no harm and still be recorded, once for each click.
TEST_F(ProgramTest, AboutWithoutDisplayIsRecorded) {
  program.start();
  click("menuAbout");
  click("menuAbout");
  ASSERT_EQ(program.messageBoxes().size(), 2u);
  EXPECT_EQ(program.messageBoxes()[1].title, "Tavrelle");
}

// The mark 99 is still in the module after the window has closed. Two other windows are open, so
// the run goes on and onQuit is not called.
TEST_F(ProgramTest, ClosingTheMainWindowSavesAndLeavesTheOthersOpen) {
  program.start();
  click("menuHelp");
  click("menuCalibrate");
  program.baseForm().close();
  EXPECT_EQ(base().unloads, 1);
  EXPECT_EQ(program.module().Rline, 99);
  EXPECT_EQ(base().closedEvents, 1) << "the window's own onClosed still runs";
  EXPECT_EQ(openWindows(), (std::set<std::string>{"CalibrateForm", "Help"}));
  EXPECT_FALSE(program.finished());
  EXPECT_EQ(quits, 0);
}

// The analyzer window hands on a state file it could not write while it unloads.
class NotSavedTest : public ProgramTest {
 protected:
  const std::string problem = "cannot write /home/me/.local/share/tavrelle/RFinit: No space left on device";
  void SetUp() override {
    // Replaces FakeBase's handler, so in these tests the unload reports a problem in place of
    // counting and setting Rline.
    program.baseForm().onUnload = [this] { program.reportNotSaved(problem); };
  }
};

TEST_F(NotSavedTest, APersonIsToldInAMessageBoxOnceTheWindowHasGone) {
  // Keeps the state at the moment the box appears; once close() has returned, it would be too late
  // to tell the order of events.
  struct Shown {
    MessageBoxCall call;
    bool baseOpen;
    int quitsBefore;
  };
  std::vector<Shown> shown;
  program.showMessageBox = [&](const std::string& title, const std::string& text) {
    // Read inside the callback: the window must already be closed and quits still 0.
    shown.push_back({{title, text}, program.baseForm().isOpen(), quits});
  };
  std::vector<std::string> printed;
  program.printError = [&](const std::string& line) { printed.push_back(line); };
  program.start();
  EXPECT_EQ(program.exitStatus(), 0);
  program.baseForm().close();

  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].call.title, "Tavrelle");
  EXPECT_EQ(shown[0].call.text, "Your entries and calibrations were not saved.\r\n" + problem);
  EXPECT_FALSE(shown[0].baseOpen);
  EXPECT_EQ(shown[0].quitsBefore, 0) << "the box comes before the run ends";
  EXPECT_EQ(quits, 1);
  ASSERT_EQ(program.messageBoxes().size(), 1u);
  EXPECT_EQ(program.messageBoxes()[0].text, shown[0].call.text);
  // With a person present the box replaces the printed line.
  EXPECT_TRUE(printed.empty());
  // The status was 0 before closing. The failed save turns it into 1 although the run ended in the
  // ordinary way.
  EXPECT_EQ(program.exitStatus(), 1);

  // Told once: another window's closing repeats nothing.
  program.start();
  // Without its handler the main window cannot report again, so a second box could come only from
  // the first report being repeated.
  program.baseForm().onUnload = nullptr;
  click("menuHelp");
  program.help().form().close();
  EXPECT_EQ(shown.size(), 1u);
}

// Unattended, nobody could dismiss a box, so the same problem goes to printError and errorLines()
// as a single line, with the same exit status.
TEST_F(NotSavedTest, UnattendedItIsOneLineAndNoBox) {
  std::vector<std::string> printed;
  program.printError = [&](const std::string& line) { printed.push_back(line); };
  program.setAttended(false);
  program.start();
  program.baseForm().close();
  EXPECT_EQ(printed, std::vector<std::string>{"tavrelle: entries and calibrations not saved: " + problem});
  EXPECT_EQ(program.errorLines(), printed);
  EXPECT_TRUE(program.messageBoxes().empty());
  EXPECT_EQ(program.exitStatus(), 1);
}

// A person told of a state file not written may retry, save the state elsewhere or give
// up; each answer is followed as far as it goes, and the exit status says whether the
// state file itself was written in the end.
TEST_F(NotSavedTest, APersonMayRetrySaveAsOrDiscard) {
  using Answer = Program::NotSavedAnswer;
  const std::string stillFull = "cannot write /home/me/.local/share/tavrelle/RFinit: still full";
  const struct Case {
    const char* name;
    std::vector<Answer> answers;
    std::vector<std::string> retries;  // what each Retry returns
    std::vector<std::string> paths;    // what each Save As dialog gives ("" for Cancel)
    std::vector<std::string> saved;    // what each Save As write returns
    int exitStatus;
    std::vector<std::string> pathsWritten;
  } cases[] = {
      {"retry mends it", {Answer::Retry}, {""}, {}, {}, 0, {}},
      {"retry fails, then discard", {Answer::Retry, Answer::Discard}, {stillFull}, {}, {}, 1, {}},
      {"save as after a cancelled dialog",
       {Answer::SaveAs, Answer::SaveAs},
       {},
       {"", "/media/usb/RFinit"},
       {""},
       1,
       {"/media/usb/RFinit"}},
      {"save as fails, then retry",
       {Answer::SaveAs, Answer::Retry},
       {""},
       {"/ro/RFinit"},
       {"cannot write /ro/RFinit: Read-only file system"},
       0,
       {"/ro/RFinit"}},
      {"discard", {Answer::Discard}, {}, {}, {}, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program p{dir.path() / "bin", WindowOf<FakeBase>(), WindowOf<FakeCalibration>()};
    p.baseForm().onUnload = [&] { p.reportNotSaved(problem); };
    std::vector<std::string> asked;
    std::size_t answer = 0, retry = 0, path = 0, saved = 0;
    std::vector<std::string> written;
    p.askNotSaved = [&](const std::string& title, const std::string& text) {
      EXPECT_EQ(title, "Tavrelle");
      asked.push_back(text);
      return answer < c.answers.size() ? c.answers[answer++] : Answer::Discard;
    };
    p.retrySave = [&] { return retry < c.retries.size() ? c.retries[retry++] : std::string("no more"); };
    p.askSaveAsPath = [&] { return std::filesystem::path(path < c.paths.size() ? c.paths[path++] : ""); };
    p.saveAs = [&](const std::filesystem::path& to) {
      written.push_back(to.string());
      return saved < c.saved.size() ? c.saved[saved++] : std::string("no more");
    };
    p.start();
    p.baseForm().close();
    EXPECT_EQ(answer, c.answers.size());
    ASSERT_EQ(asked.size(), c.answers.size());
    EXPECT_EQ(asked[0], "Your entries and calibrations were not saved.\r\n" + problem);
    // A failed attempt names its own problem the next time.
    if (c.retries.size() == 1 && !c.retries[0].empty()) {
      EXPECT_NE(asked[1].find(c.retries[0]), std::string::npos);
    }
    if (!c.saved.empty() && !c.saved[0].empty()) {
      EXPECT_NE(asked[1].find(c.saved[0]), std::string::npos);
    }
    EXPECT_EQ(written, c.pathsWritten);
    EXPECT_EQ(p.exitStatus(), c.exitStatus);
    EXPECT_TRUE(p.finished());
  }
}

// At the end of the run the state is written again if it changed since, and a failure
// then is told as any other.
TEST_F(ProgramTest, TheEndOfTheRunWritesWhatChangedSinceTheMainWindowClosed) {
  int checks = 0;
  std::string failure;
  program.saveIfChanged = [&] {
    ++checks;
    return failure;
  };
  std::vector<std::string> shown;
  program.showMessageBox = [&](const std::string&, const std::string& text) { shown.push_back(text); };
  program.start();
  click("menuCalibrate");
  program.baseForm().close();
  EXPECT_EQ(checks, 0) << "the calibration window is still open";
  failure = "cannot write /x/RFinit: Permission denied";
  program.calibrateForm().close();
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(shown, std::vector<std::string>{"Your entries and calibrations were not saved.\r\n" + failure});
  EXPECT_EQ(program.exitStatus(), 1);
  EXPECT_EQ(quits, 1);
}

TEST_F(ProgramTest, MenusWorkAgainAfterTheMainWindowIsReopened) {
  program.start();
  // The help window stays open, so closing the main window does not end the run before it is
  // reopened.
  click("menuHelp");
  program.baseForm().close();
  // onCreate runs at each opening, hence the count of 2, and the menu clicks must work after the
  // second one too.
  program.baseForm().show();
  EXPECT_EQ(base().creates, 2) << "the window's own onCreate still runs";
  click("menuCalibrate");
  EXPECT_TRUE(program.calibrateForm().isOpen());
}

// The second call raises the open window, so the option chosen in between stays checked; a
// reopening would have cleared it.
TEST_F(ProgramTest, ShowOptionsTwiceLeavesOneOptionsWindow) {
  CountingObserver observer;
  program.optionForm().form().setObserver(&observer);
  program.start();
  program.ShowOptions();
  program.optionForm().form().get<toolkit::OptionButton>("opt16").click();
  program.ShowOptions();
  EXPECT_EQ(observer.opened, 1);
  EXPECT_EQ(observer.raised, 1);
  EXPECT_TRUE(program.optionForm().form().get<toolkit::OptionButton>("opt16").checked());
  program.optionForm().form().get<toolkit::CommandButton>("Command1").click();
  EXPECT_EQ(openWindows(), std::set<std::string>{"Base"});
  EXPECT_EQ(program.module().Rline, 0) << "the choice touches nothing shared";
}

// The run ends when the last open window closes, whatever the order.
class ProgramEnd : public ProgramTest, public ::testing::WithParamInterface<std::vector<std::string>> {};

// Opens all four windows and closes them in the given order. Before each of the four closings
// quits must still be 0, and after the last it must be 1, so neither an early nor a repeated quit
// passes.
TEST_P(ProgramEnd, QuitsOnceAfterTheLastWindowCloses) {
  program.start();
  click("menuCalibrate");
  click("menuHelp");
  program.ShowOptions();
  const std::vector<std::string>& order = GetParam();
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(quits, 0) << "before closing " << order[i];
    EXPECT_FALSE(program.finished());
    for (toolkit::Form* f : program.windows()) {
      // Closes by name; a name that matched no window would leave one open and fail the checks
      // after the loop.
      if (f->name() == order[i]) f->close();
    }
  }
  EXPECT_TRUE(openWindows().empty());
  EXPECT_TRUE(program.finished());
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(base().unloads, 1);
}

// The main window closes first, last and in the middle, so the end of the run cannot hang on that
// window alone.
INSTANTIATE_TEST_SUITE_P(Orders, ProgramEnd,
                         ::testing::Values(std::vector<std::string>{"Base", "CalibrateForm", "Help", "OptionForm"},
                                           std::vector<std::string>{"Help", "OptionForm", "CalibrateForm", "Base"},
                                           std::vector<std::string>{"CalibrateForm", "Base", "OptionForm", "Help"}));

// Windows that were never opened do not keep the run alive.
TEST_F(ProgramTest, MainWindowAloneClosingEndsTheRun) {
  program.start();
  program.baseForm().close();
  EXPECT_TRUE(program.finished());
  EXPECT_EQ(quits, 1);
}

// Closing a window ends the run only when no other is open, and here the main window still is.
TEST_F(ProgramTest, HelpClosedWhileTheMainWindowIsOpenDoesNotEnd) {
  program.start();
  click("menuHelp");
  program.help().form().close();
  EXPECT_FALSE(program.finished());
  EXPECT_EQ(quits, 0);
}

// F1 opens Help from whichever window is active; a window's own use of a key comes first.
TEST_F(ProgramTest, F1OpensHelpFromEveryWindow) {
  program.start();
  program.showCalibrate();
  program.ShowOptions();
  for (toolkit::Form* form : {&program.baseForm(), &program.calibrateForm(), &program.optionForm().form()}) {
    if (program.help().form().isOpen()) program.help().form().close();
    EXPECT_TRUE(form->pressKey(toolkit::Key::F1)) << form->name();
    EXPECT_TRUE(program.help().form().isOpen()) << form->name();
  }
  // Help itself: raised, not read again.
  dir.write("bin/MyHelp.txt", "Edited help.\n");
  EXPECT_TRUE(program.help().form().pressKey(toolkit::Key::F1));
  EXPECT_EQ(program.help().form().get<toolkit::TextBox>("Text1").text(), "How to use the bridge.\n");
}

TEST_F(ProgramTest, EscapeAndCtrlWCloseHelpButNotTheMainWindow) {
  program.start();
  for (const toolkit::Key key : {toolkit::Key::Escape, toolkit::Key::CtrlW}) {
    click("menuHelp");
    EXPECT_TRUE(program.help().form().pressKey(key, program.help().form().find("Text1")));
    EXPECT_FALSE(program.help().form().isOpen());
    EXPECT_FALSE(program.baseForm().pressKey(key));
    EXPECT_TRUE(program.baseForm().isOpen());
  }
  EXPECT_FALSE(program.finished());
  // F9 and Enter mean nothing to Help.
  click("menuHelp");
  EXPECT_FALSE(program.help().form().pressKey(toolkit::Key::F9));
  EXPECT_FALSE(program.help().form().pressKey(toolkit::Key::Enter, program.help().form().find("Text1")));
}

}  // namespace
}  // namespace tav::frame
