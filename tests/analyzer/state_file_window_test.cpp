// The state file through the analyzer window: runs of the program that start on a real
// file in a directory of their own, are driven as a user drives them and closed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/number_text.hpp"
#include "store/module1.hpp"
#include "tests/support/dead_process.hpp"
#include "tests/support/file_size_limit.hpp"
#include "tests/support/state_files.hpp"
#include "tests/support/temp_dir.hpp"
#include "windows/analyzer/analyzer_window.hpp"

namespace tav::analyzer::testing {
namespace {

using tav::testing::CountEntries;
using tav::testing::FirstLines;
using tav::testing::kFirstRunClosedAtOnce;
using tav::testing::kWorkedExample;
using tav::testing::LineOf;
using tav::testing::ReadBytes;
using tav::testing::TempDir;
using tav::testing::WithLine;
using tav::testing::WriteBytes;

// Every text that a box was given from code, in order.
class TextRecorder : public toolkit::FormObserver {
 public:
  // Keyed by box name. Looking up a box that was never written creates an empty list, so a
  // comparison with the expected texts then fails instead of crashing.
  std::map<std::string, std::vector<std::string>> texts;
  void controlChanged(toolkit::Control& control) override {
    // Changes of other controls, such as labels, fail the cast and are dropped.
    if (auto* box = dynamic_cast<toolkit::TextBox*>(&control)) texts[box->name()].push_back(box->text());
  }
  void formOpened(toolkit::Form&) override {}
  void formClosed(toolkit::Form&) override {}
  void formRaised(toolkit::Form&) override {}
};

// The usual path through a test is startWith(), which writes the file and shows the window, then
// edits through type(), then close(), which saves. `dir` is declared before `run`, so the window
// is destroyed before its directory.
class StateFileRunTest : public ::testing::Test {
 protected:
  TempDir dir;

  // One run of the program: its own shared module and analyzer window, in `dir`.
  struct Run {
    // Declared before the window, which is built on it, so that it is constructed first and
    // destroyed last.
    store::Module1 module1;
    AnalyzerWindow window{module1};
  };
  // Null until a test starts a run. window(), state(), module1() and box() dereference it without
  // a check, so they may be called after that point and not before.
  std::unique_ptr<Run> run;

  std::filesystem::path file() const { return dir / "RFinit"; }
  std::string fileText() const { return ReadBytes(file()); }

  // The location and the observer have to be set before show(), because showing the form is what
  // loads the file and fills the boxes. An observer set later would miss those texts. Assigning to
  // `run` discards the previous run without closing it first, so a test that wants its values
  // saved calls close() itself.
  void start(toolkit::FormObserver* observer = nullptr) {
    run = std::make_unique<Run>();
    run->window.setStateLocation({file(), {}, {}});
    run->window.form().setObserver(observer);
    run->window.form().show();
  }
  void startWith(std::string_view bytes, toolkit::FormObserver* observer = nullptr) {
    WriteBytes(file(), bytes);
    start(observer);
  }
  // Closes the form but keeps the Run object, so tests can still ask the window afterwards whether
  // the file was written and what the problem was.
  void close() { run->window.form().close(); }
  void restart() {
    close();
    start();
  }

  AnalyzerWindow& window() { return run->window; }
  AnalyzerState& state() { return run->window.state(); }
  store::Module1& module1() { return run->module1; }
  toolkit::TextBox& box(std::string_view name) { return window().form().get<toolkit::TextBox>(name); }
  // Goes through userEdit() rather than setting the text, so the entry reaches the window the way
  // a user's typing does.
  void type(std::string_view name, std::string text) { box(name).userEdit(std::move(text)); }

  // A snapshot of every text box by name, for comparing whole windows. A box that a test does not
  // mention still takes part in the comparison.
  std::map<std::string, std::string> boxes() {
    std::map<std::string, std::string> out;
    for (const auto& c : window().form().controls()) {
      if (auto* b = dynamic_cast<toolkit::TextBox*>(c.get())) out[b->name()] = b->text();
    }
    return out;
  }

  // The boxes of a first run, without a state file.
  std::map<std::string, std::string> firstRunBoxes() {
    // Uses a directory, module and window of its own, so it can be called in the middle of a test
    // without touching `run` or `dir`. Tests take this map as the base and change just the entries
    // they expect to differ.
    TempDir empty;
    store::Module1 m;
    AnalyzerWindow w(m);
    w.setStateLocation({empty / "RFinit", {}, {}});
    w.form().show();
    std::map<std::string, std::string> out;
    for (const auto& c : w.form().controls()) {
      if (auto* b = dynamic_cast<toolkit::TextBox*>(c.get())) out[b->name()] = b->text();
    }
    return out;
  }

  void expectReadings(int row, const char* vz, const char* vrm, const char* vrv) {
    const std::string d = std::to_string(row);
    SCOPED_TRACE("row " + d);
    EXPECT_EQ(box("Vz" + d + "txt").text(), vz);
    EXPECT_EQ(box("Vrm" + d + "txt").text(), vrm);
    EXPECT_EQ(box("Vrv" + d + "txt").text(), vrv);
  }
};

// Index 0 belongs to row 1. The worked example holds the same frequencies as a first run, so both
// tests compare against this table.
const std::array<const char*, 8> kDefaultFreqTexts = {"3.600", "4.200", "5.600",  "6.340",
                                                      "7.120", "8.550", "14.890", "21.500"};

TEST_F(StateFileRunTest, WorkedExampleComesUpWithSlotTwoAndIsWrittenBackAsItWas) {
  startWith(kWorkedExample);

  const std::pair<const char*, const char*> bar[] = {
      {"Rline", "51.4"},    {"CalValtxt", "2"}, {"Vsgtxt", "3"},    {"MHztxt", "7.1"},
      {"ReqTxt", "33000"},  {"Kv1txt", "1.01"}, {"Kv2txt", "1.08"}, {"Kv3txt", "1.04"},
      {"Vs1txt", "2.0000"}, {"Vos1txt", "0"},   {"Vos2txt", "0"},   {"Vos3txt", "0"},
  };
  for (const auto& [name, text] : bar) EXPECT_EQ(box(name).text(), text) << name;
  EXPECT_EQ(module1().Rline, 51.4);
  EXPECT_EQ(module1().Req, 33000);
  EXPECT_EQ(state().Kv2, 1.08);
  EXPECT_EQ(state().CalibNumber, 2);

  const std::array<std::array<const char*, 3>, 8> readings = {{
      {"1.2500", "2.1000", "3.0500"},
      {"1.3000", "2.0500", "3.1000"},
      {"1.4000", "2.0000", "3.1500"},
      {"1.4500", "1.9500", "3.2000"},
      {"1.5000", "1.9000", "3.2500"},
      {"1.5500", "1.8500", "3.3000"},
      {"1.6000", "1.8000", "3.3500"},
      {"1.6500", "1.7500", "3.4000"},
  }};
  for (int row = 1; row <= 8; ++row) {
    const auto& r = readings[static_cast<std::size_t>(row - 1)];
    expectReadings(row, r[0], r[1], r[2]);
    EXPECT_EQ(box("Freq" + std::to_string(row)).text(), kDefaultFreqTexts[static_cast<std::size_t>(row - 1)]);
    // Nothing is evaluated at start.
    EXPECT_EQ(window().form().get<toolkit::Label>("Z" + std::to_string(row)).caption(), "- - - ");
  }
  // All rows went through the same working readings: the last row's stay behind.
  EXPECT_EQ(state().Vz, 1.65);
  EXPECT_EQ(state().Vrm, 1.75);
  EXPECT_EQ(state().Vrv, 3.4);
  // State arrays count from 1, so Freq[4] is row 4, which its box shows as 6.340.
  EXPECT_EQ(state().Freq[4], 6.34);

  // Slot 1 and slot 2 of each stored array, the two that the worked example fills.
  const std::map<std::string_view, std::array<double, 2>> slots12 = {
      {"CalVsg", {3, 3}},       {"CalMHz", {2, 7.1}},     {"CalReq", {32500, 33000}}, {"CalK1", {1.02, 1.01}},
      {"CalK2", {1.1, 1.08}},   {"CalK3", {1.05, 1.04}},  {"CalR1", {10, 10}},        {"CalR2", {51, 51}},
      {"CalR3", {100, 100}},    {"CalR4", {200, 200}},    {"CalVrv1", {2.45, 2.4}},   {"CalVrv2", {2.6, 2.55}},
      {"CalVrv3", {2.7, 2.65}}, {"CalVrv4", {2.8, 2.75}}, {"CalVrm1", {2.2, 2.15}},   {"CalVrm2", {1.6, 1.55}},
      {"CalVrm3", {1.2, 1.15}}, {"CalVrm4", {1, 1.05}},   {"CalVz1", {1.1, 1.05}},    {"CalVz2", {1.9, 1.85}},
      {"CalVz3", {2.3, 2.25}},  {"CalVz4", {2.6, 2.55}},
  };
  for (const store::SlotArrayRef& ref : store::kStateFileSlotOrder) {
    // at() throws for a name that is not in the table, so an array added to the stored order
    // without expected values here fails the test.
    const auto& [one, two] = slots12.at(ref.name);
    // Compares the whole array, so a value that landed in the unused index 0 or in a slot after 2
    // is caught as well.
    EXPECT_EQ(module1().*ref.array, (store::SlotArray{0, one, two, 0, 0, 0, 0, 0, 0, 0, 0})) << ref.name;
  }
  EXPECT_EQ(state().StatePath, file().string());
  EXPECT_EQ(state().StateFileNo, 1);

  close();
  EXPECT_TRUE(window().stateFileWritten());
  // Byte for byte. The boxes show 1.2500 or 3.600, yet the file gets its numbers back without the
  // padding zeros.
  EXPECT_EQ(fileText(), kWorkedExample);
  EXPECT_EQ(CountEntries(dir.path()), 1u);  // no temporary file left beside it
}

TEST_F(StateFileRunTest, EachValueIsShownAsItIsReadThenTheSlotReplacesTheParameters) {
  // The file's own Req and K lines differ from slot 2; Rm has more digits than its box
  // shows, so the global Rline ends as the box's text, set by its change event.
  std::string text = WithLine(kWorkedExample, 1, "51.40000000000001");
  text = WithLine(text, 2, "12345");
  text = WithLine(text, 36, "9");
  text = WithLine(text, 37, "8");
  text = WithLine(text, 38, "7");
  TextRecorder recorder;
  startWith(text, &recorder);

  using Texts = std::vector<std::string>;
  EXPECT_EQ(recorder.texts["Rline"], (Texts{"51.40", "51.4"}));
  EXPECT_EQ(recorder.texts["ReqTxt"], (Texts{"95000.0", "12345", "33000"}));
  EXPECT_EQ(recorder.texts["Kv1txt"], (Texts{"9", "1.01"}));
  EXPECT_EQ(recorder.texts["Kv2txt"], (Texts{"8", "1.08"}));
  EXPECT_EQ(recorder.texts["Kv3txt"], (Texts{"7", "1.04"}));
  // The frequency is written as read and then again with three decimals, whereas a reading such as
  // Vz1txt gets its four-decimal form in one step.
  EXPECT_EQ(recorder.texts["Freq1"], (Texts{"3.6", "3.600"}));
  EXPECT_EQ(recorder.texts["Vz1txt"], (Texts{"1.2500"}));
  EXPECT_EQ(recorder.texts["CalValtxt"], (Texts{"2"}));

  EXPECT_EQ(module1().Rline, 51.4);
  // The slot's 33000 has replaced the file's 12345 in the global too, not just in the box.
  EXPECT_EQ(module1().Req, 33000);
  EXPECT_EQ(state().Kv2, 1.08);
  // K1 and K3 have no change event: they keep the file's values until a row reads the
  // boxes.
  EXPECT_EQ(state().Kv1, 9);
  EXPECT_EQ(state().Kv3, 7);
  // Evaluating the rows is what brings the K1 and K3 boxes into the state, so from here on the
  // state agrees with the screen.
  window().btnCalcAll_Click();
  EXPECT_EQ(state().Kv1, 1.01);
  EXPECT_EQ(state().Kv3, 1.04);

  // The exit saves what the boxes show: the slot's parameters and the shortened Rm.
  window().form().setObserver(nullptr);
  close();
  EXPECT_EQ(fileText(), kWorkedExample);
}

TEST_F(StateFileRunTest, FirstRunWithoutAFileShowsTheDefaultsAndClosedAtOnceWritesThem) {
  start();
  EXPECT_EQ(box("Rline").text(), "51.4");
  for (int row = 1; row <= 8; ++row) {
    expectReadings(row, "1.0000", "3.0000", "4.0000");
    EXPECT_EQ(box("Freq" + std::to_string(row)).text(), kDefaultFreqTexts[static_cast<std::size_t>(row - 1)]);
  }
  for (const char* name : {"CalValtxt", "Vsgtxt", "MHztxt", "ReqTxt", "Kv1txt", "Kv2txt", "Kv3txt"}) {
    EXPECT_EQ(box(name).text(), "0") << name;
  }
  // The box shows 0 while the global holds 0.01: a Req of zero is replaced on its way into the
  // module. Kv2 gets no such replacement and stays 0.
  EXPECT_EQ(module1().Req, 0.01);
  EXPECT_EQ(state().Kv2, 0);
  for (const store::SlotArrayRef& ref : store::kStateFileSlotOrder) {
    EXPECT_EQ(module1().*ref.array, store::SlotArray{}) << ref.name;
  }
  EXPECT_FALSE(std::filesystem::exists(file()));  // the load step only reads

  close();
  EXPECT_EQ(fileText(), kFirstRunClosedAtOnce);
}

TEST_F(StateFileRunTest, TwoLineFileSetsRmAndLeavesTheRestAtTheDefaults) {
  TextRecorder recorder;
  // Two items reach Rline and Req. The calibration number is missing, so slot 0 is selected, and
  // no slot holds an Rline that could replace the 50.
  startWith("50\r\n33000\r\n", &recorder);
  EXPECT_EQ(box("Rline").text(), "50");
  EXPECT_EQ(module1().Rline, 50);
  // 33000 is shown, then the empty slot 0 replaces it.
  EXPECT_EQ(recorder.texts["ReqTxt"], (std::vector<std::string>{"95000.0", "33000", "0"}));
  EXPECT_EQ(module1().Req, 0.01);
  EXPECT_EQ(state().CalibNumber, 0);
  EXPECT_EQ(box("CalValtxt").text(), "0");

  // One changed entry on top of a first run is enough, because the 33000 from the file no longer
  // shows anywhere.
  std::map<std::string, std::string> expected = firstRunBoxes();
  expected["Rline"] = "50";
  EXPECT_EQ(boxes(), expected);
}

TEST_F(StateFileRunTest, RowsPastTheEndOfTheFileShowTheLastReadingsRead) {
  // Line 18 is Vz of row 3: the file ends after it.
  startWith(FirstLines(kWorkedExample, 18));
  expectReadings(1, "1.2500", "2.1000", "3.0500");
  expectReadings(2, "1.3000", "2.0500", "3.1000");
  for (int row = 3; row <= 8; ++row) expectReadings(row, "1.4000", "2.0500", "3.1000");
  EXPECT_EQ(box("Vs1txt").text(), "2.0000");
  EXPECT_EQ(state().Kv1, 1);  // the default, never read
  // Slot 2 is selected, but the table was never read: it is empty.
  EXPECT_EQ(box("CalValtxt").text(), "2");
  EXPECT_EQ(box("ReqTxt").text(), "0");
  close();
  // Row 8 is saved as it showed row 3's readings.
  EXPECT_EQ(LineOf(fileText(), 33), "1.4");
  EXPECT_EQ(LineOf(fileText(), 34), "2.05");
  EXPECT_EQ(LineOf(fileText(), 35), "3.1");

  // Ended before line 12: every row shows the defaults.
  startWith(FirstLines(kWorkedExample, 11));
  for (int row = 1; row <= 8; ++row) expectReadings(row, "1.0000", "3.0000", "4.0000");
}

TEST_F(StateFileRunTest, SixNumberLineCutShortFillsTheFirstSlots) {
  startWith(FirstLines(kWorkedExample, 44) + "32500");
  EXPECT_EQ(module1().CalVsg, (store::SlotArray{0, 3, 3}));
  EXPECT_EQ(module1().CalMHz, (store::SlotArray{0, 2, 7.1}));
  // Slot 1 keeps what was read and the remaining slots stay 0.
  EXPECT_EQ(module1().CalReq, (store::SlotArray{0, 32500}));
  EXPECT_EQ(box("MHztxt").text(), "7.1");
  // Slot 2 is selected and its Req was cut off, so the box shows 0 and the global takes 0.01, as
  // on a first run.
  EXPECT_EQ(box("ReqTxt").text(), "0");
  EXPECT_EQ(module1().Req, 0.01);
}

struct StoredNumberCase {
  const char* line3;
  int slot;
  // GoogleTest finds this overload by argument-dependent lookup and prints the case with it when a
  // test fails.
  friend void PrintTo(const StoredNumberCase& c, std::ostream* os) { *os << '"' << c.line3 << "\" -> slot " << c.slot; }
};

class StoredCalibrationNumberTest : public StateFileRunTest, public ::testing::WithParamInterface<StoredNumberCase> {};

TEST_P(StoredCalibrationNumberTest, SelectsTheStoredSlotAndSavesItAgain) {
  startWith(WithLine(kWorkedExample, 3, GetParam().line3));
  const auto k = static_cast<std::size_t>(GetParam().slot);
  EXPECT_EQ(state().CalibNumber, GetParam().slot);
  EXPECT_EQ(box("CalValtxt").text(), std::to_string(GetParam().slot));
  // The expected text comes from the array as loaded, so the check also holds for slots that the
  // worked example leaves empty, such as 6, where it is 0.
  EXPECT_EQ(box("ReqTxt").text(), engine::NumberToText(module1().CalReq[k]));
  EXPECT_EQ(state().Kv2, module1().CalK2[k]);
  close();
  EXPECT_EQ(LineOf(fileText(), 3), std::to_string(GetParam().slot));
}

// Stored slots run from 1 to 6. A 7 counts as 1, while 8, negative numbers, numbers too large for
// a 32-bit integer and text that is no number give 0. Fractions are accepted, and a half does not
// go up: 2.5 gives 2 and 0.5 gives 0.
INSTANTIATE_TEST_SUITE_P(Line3, StoredCalibrationNumberTest,
                         ::testing::Values(StoredNumberCase{"1", 1}, StoredNumberCase{"2", 2}, StoredNumberCase{"6", 6},
                                           StoredNumberCase{"7", 1}, StoredNumberCase{"0", 0}, StoredNumberCase{"", 0},
                                           StoredNumberCase{"abc", 0}, StoredNumberCase{"8", 0},
                                           StoredNumberCase{"-1", 0}, StoredNumberCase{"99999999999", 0},
                                           StoredNumberCase{"1.4", 1}, StoredNumberCase{"2.5", 2},
                                           StoredNumberCase{"0.5", 0}, StoredNumberCase{"+1E0", 1}));

TEST_F(StateFileRunTest, EmptyFileOrOneThatCannotBeReadIsAFirstRun) {
  const std::map<std::string, std::string> first = firstRunBoxes();

  startWith("");
  EXPECT_EQ(boxes(), first);
  close();
  EXPECT_EQ(fileText(), kFirstRunClosedAtOnce);

  // A directory in the file's place can be neither read nor replaced; the window says
  // why to whoever runs it.
  std::filesystem::remove(file());
  // create_directory() needs the name to be free, so the file saved by the first part is removed
  // before this.
  std::filesystem::create_directory(file());
  start();
  EXPECT_EQ(boxes(), first);
  close();
  EXPECT_FALSE(window().form().isOpen());
  EXPECT_FALSE(window().stateFileWritten());
  EXPECT_EQ(window().stateFileProblem(), "cannot write " + file().string() + ": " + std::strerror(EISDIR));
  EXPECT_TRUE(std::filesystem::is_directory(file()));
  // The one entry is the directory itself: the failed save left no temporary file behind.
  EXPECT_EQ(CountEntries(dir.path()), 1u);
}

// A state file that cannot be written: the window closes all the same and hands the
// reason on, once.
struct UnwritableCase {
  // Also becomes the last part of the test's name.
  const char* name;
  // Receives the test's directory because the cases are built before any fixture exists. It
  // prepares the obstacle and returns the location to use, and `problem` gives the exact message
  // expected for that same directory.
  std::function<store::StateFileLocation(const TempDir&)> arrange;
  std::function<std::string(const TempDir&)> problem;
  friend void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }
};

class UnwritableStateFileTest : public StateFileRunTest, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableStateFileTest, TheWindowClosesAndHandsOnWhichFileAndWhy) {
  // Builds the run by hand, since start() would set the plain location in `dir` and offers no
  // point between construction and show() to install the callback.
  run = std::make_unique<Run>();
  window().setStateLocation(GetParam().arrange(dir));
  // Counted after arrange() has run, so the files it made are part of the number and a leftover of
  // the failed save would raise it.
  const std::size_t entries = CountEntries(dir.path());
  std::vector<std::string> told;
  window().onStateFileNotSaved = [&](const std::string& problem) { told.push_back(problem); };
  window().form().show();
  EXPECT_EQ(boxes(), firstRunBoxes());
  close();
  EXPECT_FALSE(window().form().isOpen());
  EXPECT_FALSE(window().stateFileWritten());
  EXPECT_EQ(window().stateFileProblem(), GetParam().problem(dir));
  // Comparing with a list of one checks the text and also that the callback ran exactly once.
  EXPECT_EQ(told, std::vector<std::string>{GetParam().problem(dir)});
  EXPECT_EQ(CountEntries(dir.path()), entries);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnwritableStateFileTest,
    ::testing::Values(UnwritableCase{"UnderAPlainFile",
                                     [](const TempDir& d) {
                                       // A path below a regular file can be neither opened nor
                                       // created, and the system reports that as ENOTDIR.
                                       WriteBytes(d / "plain", "not a directory");
                                       return store::StateFileLocation{d / "plain" / "RFinit", {}, {}};
                                     },
                                     [](const TempDir& d) {
                                       return "cannot write " + (d / "plain" / "RFinit").string() + ": " +
                                              std::strerror(ENOTDIR);
                                     }},
                      UnwritableCase{"WriteProtected",
                                     [](const TempDir& d) {
                                       // Empty, so that the file loads as a first run and the
                                       // test's comparison of the boxes holds for this case too.
                                       WriteBytes(d / "RFinit", "");
                                       // Replaces the permissions, leaving the owner's read bit
                                       // alone. The directory stays writable, so the refusal
                                       // concerns the file and not the place.
                                       std::filesystem::permissions(d / "RFinit", std::filesystem::perms::owner_read);
                                       return store::StateFileLocation{d / "RFinit", {}, {}};
                                     },
                                     [](const TempDir& d) {
                                       return "cannot write " + (d / "RFinit").string() + ": " + std::strerror(EACCES) +
                                              " (the file is write-protected)";
                                     }},
                      UnwritableCase{
                          "NoPlaceForIt",
                          [](const TempDir&) {
                            // Without a path, the third member carries the reason, and the window
                            // has to hand it on word for word.
                            return store::StateFileLocation{{}, {}, "cannot write RFinit: nowhere to put it"};
                          },
                          [](const TempDir&) { return std::string("cannot write RFinit: nowhere to put it"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateFileRunTest, ADiskThatFillsUpKeepsTheOldFileWholeAndSaysWhy) {
  startWith(kWorkedExample);
  std::string told;
  window().onStateFileNotSaved = [&](const std::string& problem) { told = problem; };
  // Makes the new content differ from the old, so that an unchanged file afterwards proves that
  // nothing was replaced.
  type("Rline", "47");
  {
    // The state file is longer than 100 bytes, so the write fails partway with EFBIG. The braces
    // lift the limit again before the checks below run.
    const tav::testing::FileSizeLimit full(100);
    close();
  }
  EXPECT_EQ(told, "cannot write " + file().string() + ": " + std::strerror(EFBIG));
  EXPECT_EQ(fileText(), kWorkedExample);
  EXPECT_EQ(CountEntries(dir.path()), 1u);
}

TEST_F(StateFileRunTest, AWindowWithoutAStateFileHasNothingToTell) {
  run = std::make_unique<Run>();
  int told = 0;
  // stateFileWritten() is false both here and after a failed save. The empty problem text and the
  // silent callback are what tell the two apart.
  window().onStateFileNotSaved = [&](const std::string&) { ++told; };
  window().form().show();
  close();
  EXPECT_FALSE(window().stateFileWritten());
  EXPECT_EQ(window().stateFileProblem(), "");
  // Written: nothing to tell either.
  start();
  // start() built a new window, so the callback has to be installed again, still before the close
  // that could call it.
  window().onStateFileNotSaved = [&](const std::string&) { ++told; };
  close();
  EXPECT_TRUE(window().stateFileWritten());
  EXPECT_EQ(told, 0);
}

TEST_F(StateFileRunTest, TheFileBesideTheProgramIsTheStartUntilTheUserHasOne) {
  // Its parent directory is not created here, so the save at close has to make it.
  const std::filesystem::path user = dir / "user" / "RFinit";
  const std::filesystem::path shipped = dir / "bin" / "RFinit";
  std::filesystem::create_directory(dir / "bin");
  WriteBytes(shipped, kWorkedExample);
  auto startInstalled = [&] {
    run = std::make_unique<Run>();
    // The first path is where the state is saved and is read when it exists. The second is read
    // just as long as the first does not exist, and is never written.
    window().setStateLocation({user, shipped, {}});
    window().form().show();
  };
  startInstalled();
  EXPECT_EQ(box("CalValtxt").text(), "2");
  EXPECT_EQ(box("ReqTxt").text(), "33000");
  // Names the user's file although the values came from the shipped one, because this is the path
  // the exit writes to.
  EXPECT_EQ(state().StatePath, user.string());
  type("Rline", "47");
  close();
  EXPECT_EQ(ReadBytes(user), WithLine(kWorkedExample, 1, "47"));
  EXPECT_EQ(ReadBytes(shipped), kWorkedExample);

  // From now on the user's own file, even an empty one, is what counts.
  startInstalled();
  EXPECT_EQ(box("Rline").text(), "47");
  close();
  // An existing file counts whatever it contains: an empty one gives first-run values, not those
  // of the shipped file.
  WriteBytes(user, "");
  startInstalled();
  EXPECT_EQ(boxes(), firstRunBoxes());
}

TEST_F(StateFileRunTest, StartClearsTheTemporariesOfAWriterThatWasKilled) {
  const pid_t ended = tav::testing::EndedProcessId();
  const std::string stale = ".RFinit.tmp-" + std::to_string(ended) + "-0";
  // The parent process is certainly running and is not this one, so its file may belong to a save
  // in progress and has to stay.
  const std::string live = ".RFinit.tmp-" + std::to_string(::getppid()) + "-0";
  // Cut off in the middle of a line, as a writer leaves it when it is killed.
  WriteBytes(dir / stale, "51.4\r\n3300");
  WriteBytes(dir / live, "51.4\r\n3300");
  startWith(kWorkedExample);
  EXPECT_FALSE(std::filesystem::exists(dir / stale));
  EXPECT_TRUE(std::filesystem::exists(dir / live));
  EXPECT_EQ(box("ReqTxt").text(), "33000");
}

struct GarbageCase {
  std::string name;
  std::string bytes;
  std::map<std::string, std::string> changed;  // boxes that differ from a first run
  friend void PrintTo(const GarbageCase& c, std::ostream* os) { *os << c.name; }
};

class GarbageFileTest : public StateFileRunTest, public ::testing::WithParamInterface<GarbageCase> {};

// The boxes must be the same after the damaged file is loaded and after the file saved from it is
// loaded, with an evaluation and a mode change of every row in between.
TEST_P(GarbageFileTest, StartsWithFallbacksAndKeepsWorking) {
  startWith(GetParam().bytes);
  std::map<std::string, std::string> expected = firstRunBoxes();
  for (const auto& [name, text] : GetParam().changed) expected[name] = text;
  EXPECT_EQ(boxes(), expected);

  // The window is usable and its exit writes a sound file.
  window().btnCalcAll_Click();
  for (int row = 1; row <= 8; ++row) window().CycleRowMode(row);
  close();
  EXPECT_TRUE(window().stateFileWritten());
  start();
  EXPECT_EQ(boxes(), expected);
}

// A count of zero or less gives an empty string.
std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += piece;
  return out;
}

// What a file of at least 174 items that are no numbers shows.
std::map<std::string, std::string> AllZero() {
  // The 174 items are 42 single values and 22 arrays of six. CalValtxt, Vsgtxt, MHztxt and ReqTxt
  // are not listed because they show 0 on a first run as well. Vs1txt has the readings' pattern,
  // which writes zero as .0000.
  std::map<std::string, std::string> out = {{"Rline", "0"},   {"Kv1txt", "0"},  {"Kv2txt", "0"},  {"Kv3txt", "0"},
                                            {"Vos1txt", "0"}, {"Vos2txt", "0"}, {"Vos3txt", "0"}, {"Vs1txt", ".0000"}};
  for (int row = 1; row <= 8; ++row) {
    const std::string d = std::to_string(row);
    out["Freq" + d] = ".000";
    out["Vz" + d + "txt"] = ".0000";
    out["Vrm" + d + "txt"] = ".0000";
    out["Vrv" + d + "txt"] = ".0000";
  }
  return out;
}

// An item that is no number counts as 0. The three blank lines reach Rline, Req and the
// calibration number, but the last two end at 0 on a first run too, so just Rline differs. The
// binary case passes its length, since a string built from the bare literal would end at the first
// zero byte.
INSTANTIATE_TEST_SUITE_P(
    Files, GarbageFileTest,
    ::testing::Values(GarbageCase{"text_without_line_end", "hello world", {{"Rline", "0"}}},
                      GarbageCase{"binary_bytes", std::string("\x00\xff\x7f\x01\x1b[2J\x00", 9), {{"Rline", "0"}}},
                      GarbageCase{"blank_lines", "\r\n\r\n\r\n", {{"Rline", "0"}}},
                      GarbageCase{"only_commas", std::string(200, ','), AllZero()},
                      GarbageCase{"a_word_on_every_line", Repeat("word\r\n", 64), AllZero()}),
    [](const auto& info) { return info.param.name; });

TEST_F(StateFileRunTest, TypedEntriesComeBackAfterARestartButTheParametersFollowTheSlot) {
  startWith(kWorkedExample);
  type("Rline", "50.5");
  type("Freq3", "5.6789");
  type("Vz2txt", "0.77");
  type("Vrm5txt", "abc");
  type("Vrv8txt", "-2");
  type("ReqTxt", "47000");
  type("Kv1txt", "1.5");
  type("Kv2txt", "2");
  type("Vos2txt", "0.25");
  type("Vs1txt", "2.5");
  close();
  // Saved as typed, never evaluated; text that is no number as 0.
  const std::string saved = fileText();
  const std::pair<int, const char*> lines[] = {{1, "50.5"},  {2, "47000"}, {6, "5.6789"}, {15, "0.77"},
                                               {25, "0"},    {35, "-2"},   {36, "1.5"},   {37, "2"},
                                               {38, "1.04"}, {40, "0.25"}, {42, "2.5"}};
  for (const auto& [line, text] : lines) EXPECT_EQ(LineOf(saved, line), text) << "line " << line;

  start();
  EXPECT_EQ(box("Rline").text(), "50.5");
  EXPECT_EQ(module1().Rline, 50.5);
  // The first exit saved 5.6789 in full. Loading shows it with three decimals, and the second exit
  // below saves that shorter text.
  EXPECT_EQ(box("Freq3").text(), "5.679");
  // The reading pattern has no digit before the point of a value below 1.
  expectReadings(2, ".7700", "2.0500", "3.1000");
  expectReadings(5, "1.5000", ".0000", "3.2500");
  expectReadings(8, "1.6500", "1.7500", "-2.0000");
  EXPECT_EQ(box("Vos2txt").text(), "0.25");
  EXPECT_EQ(box("Vs1txt").text(), "2.5000");
  // The selected slot's values replace what was typed into the parameter bar.
  EXPECT_EQ(box("ReqTxt").text(), "33000");
  EXPECT_EQ(module1().Req, 33000);
  EXPECT_EQ(box("Kv1txt").text(), "1.01");
  EXPECT_EQ(box("Kv2txt").text(), "1.08");
  EXPECT_EQ(state().Kv2, 1.08);

  // The frequency now goes as its box showed it.
  close();
  EXPECT_EQ(LineOf(fileText(), 6), "5.679");
}

TEST_F(StateFileRunTest, WriteThenReadGivesBackEverySlotValue) {
  start();
  // Distinct values of up to 15 significant digits, which the text form keeps exactly.
  auto value = [](std::size_t array, int slot) {
    // For the first array, n is 1 and the slots get 1.25, -1.5E-3, 1E-09, 17.125E+12,
    // 1234567890.12340 and 0.01. The forms cover a sign, both directions of exponent and a long
    // fraction.
    const std::string n = std::to_string(array + 1);
    switch (slot) {
      case 1:
        return engine::ParseNumber(n + ".25");
      case 2:
        return engine::ParseNumber("-" + n + ".5E-3");
      case 3:
        return engine::ParseNumber(n + "E-09");
      case 4:
        return engine::ParseNumber(n + "7.125E+12");
      case 5:
        // Fourteen digits plus the one from the remainder make 15. Using the full array number
        // would add a second digit from the tenth array on and pass the limit.
        return engine::ParseNumber("1234567890.1234" + std::to_string(array % 10));
      default:
        return engine::ParseNumber("0.0" + n);
    }
  };
  for (std::size_t a = 0; a < store::kStateFileSlotOrder.size(); ++a) {
    for (int slot = 1; slot <= 6; ++slot) {
      (module1().*store::kStateFileSlotOrder[a].array)[static_cast<std::size_t>(slot)] = value(a, slot);
    }
  }
  module1().CalReq[7] = 99;  // slots past 6 are never stored
  // Each call moves on by one from the starting slot 0, so three calls select slot 3.
  for (int k = 0; k < 3; ++k) window().SelectNextCalibration();
  // An assertion that stops the test, because the checks after the restart rely on slot 3 having
  // been saved.
  ASSERT_EQ(box("CalValtxt").text(), "3");
  close();
  // A slot changed after the exit, as the calibration window could, misses the file.
  module1().CalK1[4] = 42;

  start();
  for (std::size_t a = 0; a < store::kStateFileSlotOrder.size(); ++a) {
    const store::SlotArrayRef& ref = store::kStateFileSlotOrder[a];
    for (int slot = 1; slot <= 6; ++slot) {
      EXPECT_EQ((module1().*ref.array)[static_cast<std::size_t>(slot)], value(a, slot)) << ref.name << " " << slot;
    }
  }
  // The 99 was in the previous run's module, and the new one starts from zeros.
  EXPECT_EQ(module1().CalReq[7], 0);
  EXPECT_EQ(box("CalValtxt").text(), "3");
  // This Req is 3E-09, which shows that a tiny value is kept and just a zero turns into 0.01.
  EXPECT_EQ(module1().Req, module1().CalReq[3]);
  EXPECT_EQ(engine::ParseNumber(box("Kv2txt").text()), module1().CalK2[3]);
}

TEST_F(StateFileRunTest, ANamedStateFileIsUsedInsteadOfTheProgramDirectorys) {
  WriteBytes(file(), kWorkedExample);
  const std::filesystem::path other = dir / "elsewhere" / "saved-state";
  std::filesystem::create_directory(dir / "elsewhere");
  WriteBytes(other, "50\r\n");
  run = std::make_unique<Run>();
  window().setStateLocation({file(), {}, {}});
  // Set after the location, and it takes precedence over it for both reading and saving.
  window().setStateFilePath(other);
  window().form().show();
  EXPECT_EQ(box("Rline").text(), "50");
  // The worked example would give 2. What the short named file lacks comes from the defaults and
  // not from the other file.
  EXPECT_EQ(box("CalValtxt").text(), "0");
  EXPECT_EQ(state().StatePath, other.string());
  close();
  EXPECT_EQ(ReadBytes(other), WithLine(kFirstRunClosedAtOnce, 1, "50"));
  EXPECT_EQ(fileText(), kWorkedExample);
}

TEST_F(StateFileRunTest, WithoutAProgramDirectoryThereIsNoStateFile) {
  run = std::make_unique<Run>();
  window().form().show();
  EXPECT_EQ(state().StatePath, "");
  EXPECT_EQ(boxes(), firstRunBoxes());
  close();
  EXPECT_FALSE(window().stateFileWritten());
}

TEST_F(StateFileRunTest, OverflowingNumbersShowAsMarkersAndGoBackAsZero) {
  // The four lines are Rline, Req, the calibration number and the first frequency. 1E999 is beyond
  // the range of a double.
  startWith("1E999\r\n-1E999\r\n1E999\r\n1E999\r\n");
  EXPECT_EQ(box("Rline").text(), "Inf");
  EXPECT_EQ(module1().Rline, 0);  // the change event's parse of the marker
  EXPECT_EQ(box("Freq1").text(), "Inf");
  EXPECT_EQ(state().CalibNumber, 0);
  window().btnCalcAll_Click();
  for (int row = 1; row <= 8; ++row) window().CycleRowMode(row);
  close();
  EXPECT_TRUE(window().stateFileWritten());
  // The box still says Inf, which is no number, so the exit saves it as 0 like any other such
  // text.
  EXPECT_EQ(LineOf(fileText(), 1), "0");
  EXPECT_EQ(LineOf(fileText(), 4), "0");
}

}  // namespace
}  // namespace tav::analyzer::testing
