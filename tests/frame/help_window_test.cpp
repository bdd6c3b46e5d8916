/*
 * Checks the help window from the file on disk to the text in its box. The window tests write
 * MyHelp.txt into a temporary directory, open and close the form, and read the box back; the file
 * is read on opening, not while the form stays open. Further tests cover the steps behind that:
 * turning the file's bytes into UTF-8 and choosing between the two places where the file may lie.
 * The last ones check the shipped help file itself.
 */
#include "windows/frame/help_window.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/ordinary_user.hpp"
#include "tests/support/temp_dir.hpp"

namespace tav::frame {
namespace {

using tav::testing::ReadBytes;
using tav::testing::TempDir;

// Tells an opening from a raise, which look alike to a caller because both come from show().
struct CountingObserver : toolkit::FormObserver {
  void controlChanged(toolkit::Control&) override {}
  void formOpened(toolkit::Form&) override { ++opened; }
  void formClosed(toolkit::Form&) override { ++closed; }
  void formRaised(toolkit::Form&) override { ++raised; }
  int opened = 0, closed = 0, raised = 0;
};

class HelpWindowTest : public ::testing::Test {
 protected:
  // The box is looked up again on each call, so no reference to a control is kept across closing
  // and reopening.
  std::string shownText() const { return help.form().get<toolkit::TextBox>("Text1").text(); }

  TempDir dir;
  // Declared after dir, so the directory exists before Help gets its path and is removed only
  // after Help is gone.
  Help help{dir.path()};
};

// The text mixes a bare LF, CR LF, an empty line, a tab and an end without a break, so any
// normalising or trimming would show.
TEST_F(HelpWindowTest, OpeningShowsTheWholeFileWithItsLineBreaks) {
  const std::string text = "First line\nSecond line\r\n\r\n\tIndented, last line without a break";
  dir.write("MyHelp.txt", text);
  help.form().show();
  EXPECT_EQ(shownText(), text);
}

// The second show() finds the form open: it counts as a raise and the old text stays. Only close()
// followed by show() reads the file again, which makes two openings in all.
TEST_F(HelpWindowTest, ShowingWhileOpenRaisesWithoutReadingAgain) {
  CountingObserver observer;
  help.form().setObserver(&observer);
  dir.write("MyHelp.txt", "old text");
  help.form().show();
  dir.write("MyHelp.txt", "new text");
  help.form().show();
  EXPECT_EQ(shownText(), "old text");
  EXPECT_EQ(observer.opened, 1);
  EXPECT_EQ(observer.raised, 1);

  help.form().close();
  help.form().show();
  EXPECT_EQ(shownText(), "new text");
  EXPECT_EQ(observer.opened, 2);
}

TEST_F(HelpWindowTest, WhatTheUserTypedIsGoneAfterReopening) {
  dir.write("MyHelp.txt", "help");
  help.form().show();
  help.form().get<toolkit::TextBox>("Text1").userEdit("scribbles");
  help.form().close();
  help.form().show();
  EXPECT_EQ(shownText(), "help");
}

// A missing file is not remembered: the next opening looks again and finds the new file.
TEST_F(HelpWindowTest, MissingFileShowsOneLineMessageUntilTheFileAppears) {
  help.form().show();
  EXPECT_EQ(shownText(), kNoHelpText);
  EXPECT_EQ(shownText().find('\n'), std::string::npos);
  help.form().close();

  dir.write("MyHelp.txt", "now there is help");
  help.form().show();
  EXPECT_EQ(shownText(), "now there is help");
}

// On Linux a stream can open a directory and fail only when it reads, so a successful open does
// not prove that there is a file to show.
TEST_F(HelpWindowTest, DirectoryUnderTheHelpFileNameIsNotReadable) {
  std::filesystem::create_directory(dir.path() / "MyHelp.txt");
  help.form().show();
  EXPECT_EQ(shownText(), kNoHelpText);
}

TEST_F(HelpWindowTest, UnreadableFileShowsTheMessage) {
  dir.write("MyHelp.txt", "secret");
  // Other users may enter and list the directory, so the refusal comes from the file's own
  // permissions and not from the path to it.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec |
                                               std::filesystem::perms::others_read);
  std::filesystem::permissions(dir.path() / "MyHelp.txt", std::filesystem::perms::none);
  // Permission bits do not hold back the superuser, so the window is opened as an ordinary user,
  // and the comparison comes back as the function's result.
  EXPECT_TRUE(tav::testing::AsOrdinaryUser([&] {
    help.form().show();
    return shownText() == kNoHelpText;
  }));
}

// An empty file counts as read: the box is empty and does not show the message for a missing file.
TEST_F(HelpWindowTest, EmptyFileGivesEmptyBox) {
  dir.write("MyHelp.txt", "");
  help.form().show();
  EXPECT_EQ(shownText(), "");
}

// setDirectory leaves an open window alone, even when show() raises it; the new directory counts
// from the next real opening.
TEST_F(HelpWindowTest, DirectorySetLaterIsUsedAtTheNextOpening) {
  TempDir other;
  other.write("MyHelp.txt", "other help");
  dir.write("MyHelp.txt", "first help");
  help.form().show();
  help.setDirectory(other.path());
  help.form().show();
  EXPECT_EQ(shownText(), "first help");
  help.form().close();
  help.form().show();
  EXPECT_EQ(shownText(), "other help");
}

TEST(HelpWindowDesign, OneScrollingBoxFillingAReadableWindow) {
  const toolkit::FormDesign d = Help::Design();
  EXPECT_EQ(d.name, "Help");
  EXPECT_EQ(d.caption, "Help");
  EXPECT_TRUE(d.centred);
  EXPECT_TRUE(d.resizable);
  // Must hold before controls[0] is used below.
  ASSERT_EQ(d.controls.size(), 1u);
  const toolkit::ControlDesign& text = d.controls[0];
  EXPECT_EQ(text.name, "Text1");
  EXPECT_EQ(text.kind, toolkit::ControlKind::TextBox);
  EXPECT_EQ(text.text, "Text1");
  EXPECT_TRUE(text.multiline);
  EXPECT_FALSE(text.description.empty());
  // The box stays inside the client area, and the window holds 80 columns of
  // fixed-pitch 10 point text (6 points a character) with room for a scroll bar.
  EXPECT_GE(text.left, 0);
  EXPECT_GE(text.top, 0);
  EXPECT_LE(text.left + text.width, d.clientWidth);
  EXPECT_LE(text.top + text.height, d.clientHeight);
  // 80 columns of 6 points at 20 units a point make 9600, and 600 more for the scroll bar gives
  // 10200.
  EXPECT_GE(text.width, 80 * 6 * 20 + 600);
  EXPECT_GE(text.height, 6000);
}

// The bytes as they stand in the file and the UTF-8 text expected from them.
struct BytesCase {
  const char* what;
  std::string bytes;
  std::string text;
};

class HelpBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(HelpBytes, BecomeUtf8Text) { EXPECT_EQ(HelpBytesToText(GetParam().bytes), GetParam().text); }

// Valid UTF-8 passes unchanged; otherwise the whole input is taken as Latin-1, byte by byte. In
// "mixed" the lone E9 at the end makes the text invalid, so even the good pair C3 A9 turns into C3
// 83 C2 A9. Overlong forms, surrogates and values above U+10FFFF count as invalid too. The "nul"
// strings need their length of 3, or they would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(Cases, HelpBytes,
                         ::testing::Values(BytesCase{"ascii", "Rs, Ls and Q\r\n", "Rs, Ls and Q\r\n"},
                                           BytesCase{"nul", std::string("a\0b", 3), std::string("a\0b", 3)},
                                           BytesCase{"latin1", "caf\xE9 \xB5H \xFF", "caf\xC3\xA9 \xC2\xB5H \xC3\xBF"},
                                           BytesCase{"utf8", "caf\xC3\xA9 \xE2\x84\xA6 \xF0\x9F\x93\xA1",
                                                     "caf\xC3\xA9 \xE2\x84\xA6 \xF0\x9F\x93\xA1"},
                                           BytesCase{"truncated", "ohm \xE2\x84", "ohm \xC3\xA2\xC2\x84"},
                                           BytesCase{"overlong", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
                                           BytesCase{"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
                                           BytesCase{"above_max", "\xF4\x90\x80\x80",
                                                     "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
                                           BytesCase{"mixed", "\xC3\xA9 and \xE9", "\xC3\x83\xC2\xA9 and \xC3\xA9"}),
                         [](const ::testing::TestParamInfo<BytesCase>& info) { return std::string(info.param.what); });

// Which of the two help files exist below the prefix, and which path must be returned.
struct FindCase {
  const char* what;
  bool besideExecutable;
  bool installed;
  const char* expected;  // relative to the prefix
};

class FindHelp : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindHelp, PrefersTheFileBesideTheExecutable) {
  TempDir prefix;
  if (GetParam().besideExecutable) prefix.write("bin/MyHelp.txt", "build tree");
  if (GetParam().installed) prefix.write("share/tavrelle/MyHelp.txt", "installed");
  // The cases without a file beside the executable still need bin to exist; where it is already
  // there, this call changes nothing.
  std::filesystem::create_directories(prefix.path() / "bin");
  // Only the expected path is normalised, so the result must come back without "..". With neither
  // file present it is still the path beside the executable.
  EXPECT_EQ(FindHelpFile(prefix.path() / "bin"), (prefix.path() / GetParam().expected).lexically_normal());
}

INSTANTIATE_TEST_SUITE_P(Cases, FindHelp,
                         ::testing::Values(FindCase{"beside", true, false, "bin/MyHelp.txt"},
                                           FindCase{"installed", false, true, "share/tavrelle/MyHelp.txt"},
                                           FindCase{"both", true, true, "bin/MyHelp.txt"},
                                           FindCase{"neither", false, false, "bin/MyHelp.txt"}),
                         [](const ::testing::TestParamInfo<FindCase>& info) { return std::string(info.param.what); });

// getline removes only the LF, so a CR or a tab stays in the line and fails the range from space
// to tilde.
TEST(ShippedHelpFile, IsPlainAsciiInShortLines) {
  const std::string text = ReadBytes(TAVRELLE_HELP_SOURCE);
  ASSERT_GT(text.size(), 1000u);
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    EXPECT_LT(line.size(), 80u) << "line " << number;
    for (const char c : line) {
      // The cast to unsigned char prints a byte above 127 as its positive value, where a signed
      // char would come out negative.
      EXPECT_TRUE(c >= ' ' && c <= '~') << "line " << number << " has byte " << int(static_cast<unsigned char>(c));
    }
  }
  EXPECT_GT(number, 50);
}

// Comparing the bytes with the source file catches a stale copy in the build tree.
TEST(ShippedHelpFile, IsFoundBesideTheExecutablesOfTheBuildTree) {
  const std::filesystem::path found = FindHelpFile(TAVRELLE_BUILD_APP_DIR);
  ASSERT_TRUE(std::filesystem::is_regular_file(found)) << found;
  EXPECT_EQ(ReadBytes(found), ReadBytes(TAVRELLE_HELP_SOURCE));
}

}  // namespace
}  // namespace tav::frame
