// tavrelle-cli state and rows: the analyzer window started on a named state file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/cli/cli_run.hpp"
#include "tests/support/state_files.hpp"
#include "tests/support/temp_dir.hpp"

namespace tav::cli {
namespace {

using tav::testing::CountEntries;
using tav::testing::FirstLines;
using tav::testing::kFirstRunClosedAtOnce;
using tav::testing::kWorkedExample;
using tav::testing::ReadBytes;
using tav::testing::TempDir;
using tav::testing::WithLine;
using tav::testing::WriteBytes;
using testing::Outcome;
using testing::RunCommand;

// The parameter bar shows slot 2 of the file; the boxes show the rest as read.
constexpr const char* kWorkedExampleJson =
    R"({"boxes":{"Rline":"51.4","ReqTxt":"33000","CalValtxt":"2","Vsgtxt":"3","MHztxt":"7.1","Kv1txt":"1.01",)"
    R"("Kv2txt":"1.08","Kv3txt":"1.04","Freq1":"3.600","Freq2":"4.200","Freq3":"5.600","Freq4":"6.340",)"
    R"("Freq5":"7.120","Freq6":"8.550","Freq7":"14.890","Freq8":"21.500",)"
    R"("Vrv1txt":"3.0500","Vrm1txt":"2.1000","Vz1txt":"1.2500","Vrv2txt":"3.1000","Vrm2txt":"2.0500","Vz2txt":"1.3000",)"
    R"("Vrv3txt":"3.1500","Vrm3txt":"2.0000","Vz3txt":"1.4000","Vrv4txt":"3.2000","Vrm4txt":"1.9500","Vz4txt":"1.4500",)"
    R"("Vrv5txt":"3.2500","Vrm5txt":"1.9000","Vz5txt":"1.5000","Vrv6txt":"3.3000","Vrm6txt":"1.8500","Vz6txt":"1.5500",)"
    R"("Vrv7txt":"3.3500","Vrm7txt":"1.8000","Vz7txt":"1.6000","Vrv8txt":"3.4000","Vrm8txt":"1.7500","Vz8txt":"1.6500",)"
    R"("Vs1txt":"2.0000","Vos1txt":"0","Vos2txt":"0","Vos3txt":"0"},)"
    R"("values":{"Rline":51.4,"Req":33000,"Kv1":1.01,"Kv2":1.08,"Kv3":1.04,"CalibNumber":2},)"
    R"("slots":{"CalVsg":[3,3,0,0,0,0],"CalMHz":[2,7.1,0,0,0,0],"CalReq":[32500,33000,0,0,0,0],)"
    R"("CalK1":[1.02,1.01,0,0,0,0],"CalK2":[1.1,1.08,0,0,0,0],"CalK3":[1.05,1.04,0,0,0,0],)"
    R"("CalR1":[10,10,0,0,0,0],"CalR2":[51,51,0,0,0,0],"CalR3":[100,100,0,0,0,0],"CalR4":[200,200,0,0,0,0],)"
    R"("CalVrv1":[2.45,2.4,0,0,0,0],"CalVrv2":[2.6,2.55,0,0,0,0],"CalVrv3":[2.7,2.65,0,0,0,0],)"
    R"("CalVrv4":[2.8,2.75,0,0,0,0],"CalVrm1":[2.2,2.15,0,0,0,0],"CalVrm2":[1.6,1.55,0,0,0,0],)"
    R"("CalVrm3":[1.2,1.15,0,0,0,0],"CalVrm4":[1,1.05,0,0,0,0],"CalVz1":[1.1,1.05,0,0,0,0],)"
    R"("CalVz2":[1.9,1.85,0,0,0,0],"CalVz3":[2.3,2.25,0,0,0,0],"CalVz4":[2.6,2.55,0,0,0,0]}})"
    "\n";

// A first run: the defaults in their boxes' forms, the empty slot 0 in the bar.
constexpr const char* kFirstRunJson =
    R"({"boxes":{"Rline":"51.4","ReqTxt":"0","CalValtxt":"0","Vsgtxt":"0","MHztxt":"0","Kv1txt":"0",)"
    R"("Kv2txt":"0","Kv3txt":"0","Freq1":"3.600","Freq2":"4.200","Freq3":"5.600","Freq4":"6.340",)"
    R"("Freq5":"7.120","Freq6":"8.550","Freq7":"14.890","Freq8":"21.500",)"
    R"("Vrv1txt":"4.0000","Vrm1txt":"3.0000","Vz1txt":"1.0000","Vrv2txt":"4.0000","Vrm2txt":"3.0000","Vz2txt":"1.0000",)"
    R"("Vrv3txt":"4.0000","Vrm3txt":"3.0000","Vz3txt":"1.0000","Vrv4txt":"4.0000","Vrm4txt":"3.0000","Vz4txt":"1.0000",)"
    R"("Vrv5txt":"4.0000","Vrm5txt":"3.0000","Vz5txt":"1.0000","Vrv6txt":"4.0000","Vrm6txt":"3.0000","Vz6txt":"1.0000",)"
    R"("Vrv7txt":"4.0000","Vrm7txt":"3.0000","Vz7txt":"1.0000","Vrv8txt":"4.0000","Vrm8txt":"3.0000","Vz8txt":"1.0000",)"
    R"("Vs1txt":"2.0000","Vos1txt":"0","Vos2txt":"0","Vos3txt":"0"},)"
    R"("values":{"Rline":51.4,"Req":0.01,"Kv1":1,"Kv2":0,"Kv3":1,"CalibNumber":0},)"
    R"("slots":{"CalVsg":[0,0,0,0,0,0],"CalMHz":[0,0,0,0,0,0],"CalReq":[0,0,0,0,0,0],)"
    R"("CalK1":[0,0,0,0,0,0],"CalK2":[0,0,0,0,0,0],"CalK3":[0,0,0,0,0,0],)"
    R"("CalR1":[0,0,0,0,0,0],"CalR2":[0,0,0,0,0,0],"CalR3":[0,0,0,0,0,0],"CalR4":[0,0,0,0,0,0],)"
    R"("CalVrv1":[0,0,0,0,0,0],"CalVrv2":[0,0,0,0,0,0],"CalVrv3":[0,0,0,0,0,0],)"
    R"("CalVrv4":[0,0,0,0,0,0],"CalVrm1":[0,0,0,0,0,0],"CalVrm2":[0,0,0,0,0,0],)"
    R"("CalVrm3":[0,0,0,0,0,0],"CalVrm4":[0,0,0,0,0,0],"CalVz1":[0,0,0,0,0,0],)"
    R"("CalVz2":[0,0,0,0,0,0],"CalVz3":[0,0,0,0,0,0],"CalVz4":[0,0,0,0,0,0]}})"
    "\n";

// Tests what the state and rows commands print, write and return, in-process first and as the
// built program at the end. A state file is written into a temporary directory, the command runs
// on it, and its output is compared with a complete expected text; files are compared byte for
// byte, and counting directory entries catches strays. For rows, RowsFile builds the input from
// kRows, RowObjects cuts the printed array apart, and each piece must equal what the row command
// prints for the same numbers. The two commands therefore check each other, while one worked row
// pins the actual figures.
class StateCommandTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path(const char* name) const { return (dir / name).string(); }
};

TEST_F(StateCommandTest, WorkedExampleIsShownAndRewrittenByteForByte) {
  WriteBytes(dir / "RFinit", kWorkedExample);
  const Outcome shown = RunCommand("state", {path("RFinit")});
  EXPECT_EQ(shown.code, kExitOk);
  EXPECT_EQ(shown.out, kWorkedExampleJson);
  EXPECT_EQ(shown.err, "");
  EXPECT_EQ(CountEntries(dir.path()), 1u);  // without --rewrite nothing is written

  // The second run adds --rewrite: standard output must not change because of it, the copy must
  // reproduce the input exactly, and the input itself must stay as it was.
  const Outcome rewritten = RunCommand("state", {path("RFinit"), "--rewrite", path("out")});
  EXPECT_EQ(rewritten.code, kExitOk);
  EXPECT_EQ(rewritten.out, kWorkedExampleJson);
  EXPECT_EQ(ReadBytes(dir / "out"), kWorkedExample);
  EXPECT_EQ(ReadBytes(dir / "RFinit"), kWorkedExample);
}

TEST_F(StateCommandTest, FirstRunIsAskedForAndAFileNamedMustBeThere) {
  // No file is named here, so the output file is the only entry the directory may hold afterwards.
  const Outcome shown = RunCommand("state", {"--first-run", "--rewrite", path("out")});
  EXPECT_EQ(shown.code, kExitOk);
  EXPECT_EQ(shown.out, kFirstRunJson);
  EXPECT_EQ(ReadBytes(dir / "out"), kFirstRunClosedAtOnce);
  EXPECT_EQ(CountEntries(dir.path()), 1u);

  // A file named that is not there, or cannot be read as a file, is an error, before
  // anything is shown or written.
  for (const std::string& bad : {path("RFinit"), dir.path().string()}) {
    // --rewrite comes before the unreadable name on purpose: whatever the argument order, reading
    // has to succeed before out2 is created, which the check after the loop confirms.
    const Outcome missing = RunCommand("state", {"--rewrite", path("out2"), bad});
    EXPECT_EQ(missing.code, kExitFailure);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "tavrelle-cli state: cannot read " + bad + ": " +
                               (bad == path("RFinit") ? "No such file or directory" : "Is a directory") + "\n");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out2"));

  // An empty file is one with nothing in it yet: a first run; rewriting a file in place
  // replaces it.
  WriteBytes(dir / "RFinit", "");
  // Input and output are the same path, so the empty file must end up holding the full text that a
  // first run writes.
  EXPECT_EQ(RunCommand("state", {path("RFinit"), "--rewrite", path("RFinit")}).out, kFirstRunJson);
  EXPECT_EQ(ReadBytes(dir / "RFinit"), kFirstRunClosedAtOnce);
}

TEST_F(StateCommandTest, NumbersAreExactAndNonFiniteOnesAreNull) {
  std::string text = WithLine(kWorkedExample, 1, "50.123456789012");
  text = WithLine(text, 3, "1");
  text = WithLine(text, 36, "1E999");  // K1 has no change event: Kv1 keeps the file's value
  text = WithLine(text, 45, "32500.123456789,33000,0,0,0,0");
  text = WithLine(text, 46, "1.5E-07,1.01,0,0,0,0");
  WriteBytes(dir / "RFinit", text);
  const std::string out = RunCommand("state", {path("RFinit")}).out;
  EXPECT_NE(out.find(R"("Rline":"50.123456789012","ReqTxt":"32500.123456789","CalValtxt":"1")"), std::string::npos)
      << out;
  EXPECT_NE(out.find(R"("Kv1txt":"1.5E-07")"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("values":{"Rline":50.123456789012,"Req":32500.123456789,"Kv1":null,"Kv2":1.1,)"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(R"("CalReq":[32500.123456789,33000,0,0,0,0],"CalK1":[1.5e-07,1.01,0,0,0,0])"), std::string::npos)
      << out;
}

TEST_F(StateCommandTest, RewriteThatCannotBeWrittenFailsAfterShowing) {
  WriteBytes(dir / "RFinit", kWorkedExample);
  WriteBytes(dir / "plain", "x");
  // "plain" is an ordinary file used as if it were a directory, so the path cannot be opened,
  // whatever the permissions are.
  const std::string out = path("plain") + "/RFinit";
  const Outcome r = RunCommand("state", {path("RFinit"), "--rewrite", out});
  EXPECT_EQ(r.code, kExitFailure);
  // The JSON is complete although the command fails, because showing comes before writing. An
  // unreadable input, by contrast, leaves standard output empty.
  EXPECT_EQ(r.out, kWorkedExampleJson);
  EXPECT_EQ(r.err, "tavrelle-cli state: cannot write " + out + ": Not a directory\n");
}

TEST_F(StateCommandTest, RewriteFollowsALinkAndLeavesAPipeOrAProtectedFileAlone) {
  WriteBytes(dir / "RFinit", kWorkedExample);
  WriteBytes(dir / "saved", "old\r\n");
  // The target is relative, so it resolves against the directory that holds the link and not
  // against the working directory of the test.
  std::filesystem::create_symlink("saved", dir / "link");
  // Nothing ever reads from this pipe, so a plain blocking open for writing would hang the test
  // instead of failing.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  WriteBytes(dir / "protected", "old\r\n");
  std::filesystem::permissions(dir / "protected", std::filesystem::perms::owner_read);

  EXPECT_EQ(RunCommand("state", {path("RFinit"), "--rewrite", path("link")}).code, kExitOk);
  // Replacing the link with a new file would give the right contents under its name but leave
  // "saved" old; this check and the next rule that out.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
  EXPECT_EQ(ReadBytes(dir / "saved"), kWorkedExample);
  for (const char* name : {"fifo", "protected"}) {
    const Outcome r = RunCommand("state", {path("RFinit"), "--rewrite", path(name)});
    EXPECT_EQ(r.code, kExitFailure) << name;
    // Only the start of the message is fixed, since the reason that follows may differ between the
    // pipe and the protected file.
    EXPECT_TRUE(r.err.starts_with("tavrelle-cli state: cannot write " + path(name))) << r.err;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
  EXPECT_EQ(ReadBytes(dir / "protected"), "old\r\n");
  // RFinit, saved, link, fifo and protected: neither the successful rewrite nor the failed ones
  // may leave a temporary file behind.
  EXPECT_EQ(CountEntries(dir.path()), 5u);
}

TEST(StateCommand, UsageErrors) {
  // The name "a" is never created. Arguments must be rejected before any file is opened, otherwise
  // the result would be a failure code and not a UsageError. --modes is refused because it belongs
  // to rows, and --first-run takes neither a value nor a file beside it.
  const Args bad[] = {{},
                      {"a", "b"},
                      {"a", "--rewrite"},
                      {"a", "--rewrite", ""},
                      {"a", "--modes", "Ls"},
                      {"--first-run", "a"},
                      {"--first-run", "--rewrite"},
                      {"--first-run=yes"}};
  for (const Args& args : bad) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_THROW(RunCommand("state", args), UsageError) << joined;
  }
}

// Rows as (frequency, Vrv, Vrm, Vz), lines 4 to 35 of the file: row 1 is the worked
// example of a row, row 2 folds its cosine, row 8 has a reading of 0.
constexpr std::array<std::array<const char*, 4>, 8> kRows = {{
    {"3.6", "0.3", "0.5", "0.5"},
    {"4.2", "0.2", "0.2", "0.9"},
    {"5.6", "0.25", "0.6", "0.4"},
    {"6.34", "0.35", "0.5", "0.45"},
    {"7.12", "0.1", "0.5", "0.5"},
    {"0.5", "0.4", "0.3", "0.6"},
    {"14.89", "0.3", "0.45", "0.55"},
    {"21.5", "0", "0.5", "0.5"},
}};

// The worked example's slots, with the worked parameters Req 95000, K 1, 1, 1 in slot 1
// and the rows above.
std::string RowsFile(const char* calibNumber) {
  std::string text = WithLine(kWorkedExample, 3, calibNumber);
  for (int r = 1; r <= 8; ++r) {
    const auto& row = kRows[static_cast<std::size_t>(r - 1)];
    text = WithLine(text, 3 + r, row[0]);
    text = WithLine(text, 12 + 3 * (r - 1), row[3]);
    text = WithLine(text, 13 + 3 * (r - 1), row[2]);
    text = WithLine(text, 14 + 3 * (r - 1), row[1]);
  }
  // Only the first entry of each list changes. The second keeps the worked example's slot 2, which
  // the cases with calibNumber "2" rely on.
  text = WithLine(text, 45, "95000,33000,0,0,0,0");
  text = WithLine(text, 46, "1,1.01,0,0,0,0");
  text = WithLine(text, 47, "1,1.08,0,0,0,0");
  text = WithLine(text, 48, "1,1.04,0,0,0,0");
  return text;
}

// The objects of a JSON array of flat objects, each as `row` prints it.
// The objects of a JSON array of rows, each with the objects it holds ("values").
std::vector<std::string> RowObjects(const std::string& array) {
  std::vector<std::string> out;
  int depth = 0;
  std::size_t open = 0;
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (array[i] == '{' && depth++ == 0) open = i;
    if (array[i] == '}' && --depth == 0) out.push_back(array.substr(open, i - open + 1) + "\n");
  }
  return out;
}

// One case of the parameterized test. The parameters repeat by hand what RowsFile puts in the slot
// named by calibNumber, so the two must be changed together.
struct RowsCase {
  const char* calibNumber;
  std::array<const char*, 5> parameters;  // Rm, Req, K1, K2, K3 of the selected slot
  const char* modes;                      // nullptr: the default
  std::array<const char*, 8> expectedModes;
  // googletest finds this by argument-dependent lookup and uses it to describe a failing case;
  // otherwise it would fall back on dumping the bytes of the struct.
  friend void PrintTo(const RowsCase& c, std::ostream* os) {
    *os << "slot " << c.calibNumber << ", modes " << (c.modes != nullptr ? c.modes : "(default)");
  }
};

class RowsCommandTest : public ::testing::TestWithParam<RowsCase> {
 protected:
  TempDir dir;
};

TEST_P(RowsCommandTest, EveryRowIsOneEvaluationInItsMode) {
  const RowsCase& c = GetParam();
  WriteBytes(dir / "RFinit", RowsFile(c.calibNumber));
  Args args = {"--state", (dir / "RFinit").string()};
  // The option is left out altogether for the default case; a null pointer must not be turned into
  // a string.
  if (c.modes != nullptr) args.insert(args.end(), {"--modes", c.modes});
  const Outcome r = RunCommand("rows", args);
  ASSERT_EQ(r.code, kExitOk);
  ASSERT_TRUE(r.out.starts_with("[{") && r.out.ends_with("}]\n")) << r.out;
  const std::vector<std::string> objects = RowObjects(r.out);
  // Stops the test here on a wrong count, because the loop indexes objects without a bounds check.
  ASSERT_EQ(objects.size(), 8u) << r.out;

  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    const auto& row = kRows[static_cast<std::size_t>(i)];
    // The values that rows takes from the file are given to row as options and texts. This proves
    // that the two agree, not that the figures are right; WorkedRowComesOutAsInItsExample covers
    // those for row 1.
    const Outcome one =
        RunCommand("row", {"--rm", c.parameters[0], "--req", c.parameters[1], "--k1", c.parameters[2], "--k2",
                           c.parameters[3], "--k3", c.parameters[4], "--mode",
                           c.expectedModes[static_cast<std::size_t>(i)], row[0], row[1], row[2], row[3]});
    EXPECT_EQ(objects[static_cast<std::size_t>(i)], one.out);
  }
  // Nothing is written back.
  EXPECT_EQ(ReadBytes(dir / "RFinit"), RowsFile(c.calibNumber));
  EXPECT_EQ(CountEntries(dir.path()), 1u);
}

// Rm is the same in both sets because it has a line of its own in the file and does not belong to
// a slot.
constexpr std::array<const char*, 5> kSlot1 = {"51.4", "95000", "1", "1", "1"};
constexpr std::array<const char*, 5> kSlot2 = {"51.4", "33000", "1.01", "1.08", "1.04"};

// The mixed list has no simple repeating pattern, so modes applied to the wrong row show up. The
// slot 2 cases show that the selected slot is used and not simply the first.
INSTANTIATE_TEST_SUITE_P(
    Modes, RowsCommandTest,
    ::testing::Values(
        RowsCase{"1", kSlot1, nullptr, {"Ls", "Ls", "Ls", "Ls", "Ls", "Ls", "Ls", "Ls"}},
        RowsCase{"1", kSlot1, "Cp,Cs,Ls,Cp,Cs,Ls,Cs,Cp", {"Cp", "Cs", "Ls", "Cp", "Cs", "Ls", "Cs", "Cp"}},
        RowsCase{"2", kSlot2, "Cs,Cs,Cs,Cs,Cp,Cp,Cp,Cp", {"Cs", "Cs", "Cs", "Cs", "Cp", "Cp", "Cp", "Cp"}},
        RowsCase{"2", kSlot2, "Ls,Ls,Ls,Ls,Ls,Ls,Ls,Ls", {"Ls", "Ls", "Ls", "Ls", "Ls", "Ls", "Ls", "Ls"}}));

TEST(RowsCommand, WorkedRowComesOutAsInItsExample) {
  TempDir dir;
  WriteBytes(dir / "RFinit", RowsFile("1"));
  const std::string file = (dir / "RFinit").string();
  EXPECT_EQ(
      RowObjects(RunCommand("rows", {"--state", file}).out).at(0),
      R"({"Z":"51.40","AngZ":"83.9","R":"5.51","X":"51.10","Rsp":"Rs","Rs":"5.51","Lsp":"Ls ","LC":"2.259uH",)"
      R"("QD":"Q","DQ":"9.28","SWL":"18.62","RO":"0.898","mode":"Ls","angleColor":"#FFFFFF",)"
      R"("triangle":"fits",)"
      R"("values":{"Z":51.4,"AngZ":83.85164119290619,"R":5.505108329979935,"X":51.10434210784036,"Rs":5.505108329979935,"LC":2.2593079610894677,"DQ":9.283076561733461,"SWL":18.619859222318702,"RO":0.898062469391988}})"
      "\n");
  EXPECT_EQ(
      RowObjects(RunCommand("rows", {"--state", file, "--modes", "Cs,Ls,Ls,Ls,Ls,Ls,Ls,Ls"}).out).at(0),
      R"({"Z":"51.40","AngZ":"-83.9","R":"5.51","X":"-51.10","Rsp":"Rs","Rs":"5.51","Lsp":"Cs",)"
      R"("LC":"865.09pF","QD":"D","DQ":"0.11","SWL":"18.62","RO":"0.898","mode":"Cs","angleColor":"#FFFFFF",)"
      R"("triangle":"fits",)"
      R"("values":{"Z":51.4,"AngZ":-83.85164119290619,"R":5.505108329979935,"X":-51.10434210784036,"Rs":5.505108329979935,"LC":865.0870863599823,"DQ":0.10772290773968006,"SWL":18.619859222318702,"RO":0.898062469391988}})"
      "\n");
  // Row 2's cosine folds: its angle cell is coloured.
  EXPECT_NE(RowObjects(RunCommand("rows", {"--state", file}).out).at(1).find(R"("angleColor":"#FFC0C0")"),
            std::string::npos);
}

TEST(RowsCommand, WithoutAStateFileTheRowsOfAFirstRunAndAMissingFileIsAnError) {
  TempDir dir;
  const Outcome r = RunCommand("rows", {});
  ASSERT_EQ(r.code, kExitOk);
  const std::vector<std::string> objects = RowObjects(r.out);
  ASSERT_EQ(objects.size(), 8u);
  // The default frequencies without the padding of their boxes: "3.6" here and "3.600" there are
  // the same number.
  const char* freqs[] = {"3.6", "4.2", "5.6", "6.34", "7.12", "8.55", "14.89", "21.5"};
  // The zeros are passed as texts for row to interpret like the bar does: kFirstRunJson shows them
  // becoming Req 0.01 and K values of 1, 0 and 1. The readings 4, 3 and 1 are the default Vrv, Vrm
  // and Vz.
  for (int i = 0; i < 8; ++i) {
    // Slot 0 in the parameter bar; the default readings in every row.
    EXPECT_EQ(objects[static_cast<std::size_t>(i)],
              RunCommand("row", {"--req", "0", "--k1", "0", "--k2", "0", "--k3", "0", freqs[i], "4", "3", "1"}).out)
        << "row " << i + 1;
  }

  const std::string missing = (dir / "RFinit").string();
  const Outcome m = RunCommand("rows", {"--state", missing});
  EXPECT_EQ(m.code, kExitFailure);
  EXPECT_EQ(m.out, "");
  EXPECT_EQ(m.err, "tavrelle-cli rows: cannot read " + missing + ": No such file or directory\n");
  // The failed read must not create the file it was looking for.
  EXPECT_EQ(CountEntries(dir.path()), 0u);
}

TEST(RowsCommand, UsageErrors) {
  // --modes needs exactly eight exact names. The lists have one, seven and nine names, then a
  // trailing comma that opens an empty ninth, an empty third among eight, a lower-case name and a
  // trailing space. --rewrite belongs to state and is refused here.
  const Args bad[] = {
      {"--state"},
      {"--state", "f", "extra"},
      {"--state", "f", "--modes", "Ls"},
      {"--state", "f", "--modes", "Ls,Ls,Ls,Ls,Ls,Ls,Ls"},
      {"--state", "f", "--modes", "Ls,Ls,Ls,Ls,Ls,Ls,Ls,Ls,Ls"},
      {"--state", "f", "--modes", "Ls,Ls,Ls,Ls,Ls,Ls,Ls,Ls,"},
      {"--state", "f", "--modes", "Ls,Ls,,Ls,Ls,Ls,Ls,Ls"},
      {"--state", "f", "--modes", "Ls,Ls,ls,Ls,Ls,Ls,Ls,Ls"},
      {"--state", "f", "--modes", "Ls,Ls,Ls,Ls,Ls,Ls,Ls,Ls "},
      {"--state", "f", "--modes", ""},
      {"--state", "f", "--rewrite", "g"},
  };
  for (const Args& args : bad) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_THROW(RunCommand("rows", args), UsageError) << joined;
  }
}

// The built program, for its streams and exit codes.
TEST(StateProgram, PrintsOneJsonLineAndWritesOnlyWhatItIsAskedTo) {
  TempDir dir;
  WriteBytes(dir / "RFinit", kWorkedExample);
  // The program runs inside the directory, so the bare names in the commands below refer to files
  // there.
  auto run = [&](const std::string& args) { return testing::RunProgram(dir.path(), args); };

  Outcome r = run("state RFinit");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, kWorkedExampleJson);
  EXPECT_EQ(r.err, "");
  r = run("state RFinit --rewrite copy");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(ReadBytes(dir / "copy"), kWorkedExample);
  r = run("rows --state RFinit --modes Cs,Cs,Cs,Cs,Cs,Cs,Cs,Cs");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(RowObjects(r.out).size(), 8u);
  EXPECT_EQ(r.err, "");
  // The count works because RunProgram has already removed the three files that carried the
  // streams.
  EXPECT_EQ(CountEntries(dir.path()), 2u);  // RFinit and copy
  EXPECT_EQ(ReadBytes(dir / "RFinit"), kWorkedExample);

  // In-process this would be a thrown UsageError; from the program it must arrive as exit code 2,
  // a message naming the command and nothing on standard output.
  r = run("state");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("tavrelle-cli state: ")) << r.err;
  r = run("rows --state RFinit --modes Ls");
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.err.starts_with("tavrelle-cli rows: ")) << r.err;
}

}  // namespace
}  // namespace tav::cli
