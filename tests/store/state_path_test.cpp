/*
 * Pins down where a program's state file goes, given the program's own directory and the user's
 * directories. LocateStateFile answers with a path to write, a seed beside the program to start
 * from, and a problem text when there is no place. The tests run through its choices on temporary
 * directories: stateDir first, then a writable build folder, then the user's data directory. The
 * last test carries the chosen path on into SaveStateFile and LoadStateFile.
 */
#include "store/state_path.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "store/state_file.hpp"
#include "tests/support/ordinary_user.hpp"
#include "tests/support/temp_dir.hpp"

namespace tav::store {
namespace {

namespace fs = std::filesystem;
using tav::testing::TempDir;

// The three strings are the XDG data home, the home directory and stateDir, in that order. A
// relative or empty entry is skipped, not resolved, and with neither of the first two absolute the
// result is an empty path.
TEST(UserStateDirectory, PrefersAnAbsoluteXdgDataHome) {
  EXPECT_EQ(UserStateDirectory({"/data/me", "/home/me", ""}), fs::path("/data/me/tavrelle"));
  EXPECT_EQ(UserStateDirectory({"", "/home/me", ""}), fs::path("/home/me/.local/share/tavrelle"));
  EXPECT_EQ(UserStateDirectory({"relative/dir", "/home/me", ""}), fs::path("/home/me/.local/share/tavrelle"));
  EXPECT_EQ(UserStateDirectory({"", "", ""}), fs::path());
  EXPECT_EQ(UserStateDirectory({"", "not/absolute", ""}), fs::path());
}

TEST(BuildProgramDirectory, IsWhereTheBuildPutsTheDesktopProgram) {
  EXPECT_TRUE(RunsFromBuildTree(fs::path(TAVRELLE_DESKTOP_PATH).parent_path(), BuildProgramDirectory()));
  EXPECT_FALSE(RunsFromBuildTree("/usr/bin", BuildProgramDirectory()));
}

// A program at a made-up place, with made-up user directories: where its state file goes.
class StatePathChoice : public ::testing::Test {
 protected:
  // Has to stay ahead of build, user and userFile: members are initialised in declaration order,
  // and those three are made from it.
  TempDir dir;
  fs::path build = dir / "build" / "app";
  UserDirectories user{(dir / "xdg").string(), (dir / "home").string(), ""};
  fs::path userFile = dir / "xdg" / "tavrelle" / "RFinit";

  void SetUp() override { fs::create_directories(build); }
  StateFileLocation locate(const fs::path& program, const UserDirectories& dirs) const {
    return LocateStateFile(program, dirs, build);
  }
  StateFileLocation locate(const fs::path& program) const { return locate(program, user); }
};

TEST_F(StatePathChoice, AProgramInItsBuildFolderKeepsTheFileBesideItself) {
  EXPECT_TRUE(RunsFromBuildTree(build, build));
  const StateFileLocation here = locate(build);
  EXPECT_EQ(here.path, build / "RFinit");
  EXPECT_EQ(here.seed, fs::path());
  EXPECT_EQ(here.problem, "");
  // The same directory by another way counts as the same.
  fs::create_directory_symlink(build, dir / "link-to-build");
  // Path equality compares spelling, so this also fixes that the result keeps the program path as
  // given and does not resolve the link.
  EXPECT_EQ(locate(dir / "link-to-build").path, dir / "link-to-build" / "RFinit");
  EXPECT_EQ(locate(build / "." / "").path, build / "." / "" / "RFinit");
  // Without any user directory the build folder is still the place.
  EXPECT_EQ(locate(build, {}).path, build / "RFinit");
}

struct InstalledCase {
  const char* name;
  fs::path program;  // relative ones lie in the test's directory
  friend void PrintTo(const InstalledCase& c, std::ostream* os) { *os << c.name; }
};

class InstalledProgramTest : public StatePathChoice, public ::testing::WithParamInterface<InstalledCase> {};

TEST_P(InstalledProgramTest, KeepsTheFileInTheUsersDataDirectoryAndStartsFromTheOneBesideIt) {
  const fs::path program = GetParam().program.is_absolute() ? GetParam().program : dir.path() / GetParam().program;
  if (!GetParam().program.is_absolute()) fs::create_directories(program);
  // Lying under build/ is not enough: build/inst/bin shares that tree with build/app, yet counts
  // as installed.
  EXPECT_FALSE(RunsFromBuildTree(program, build));
  const StateFileLocation where = locate(program);
  EXPECT_EQ(where.path, userFile);
  EXPECT_EQ(where.seed, program / "RFinit");
  // With HOME alone, its data directory.
  EXPECT_EQ(locate(program, {"", (dir / "home").string(), ""}).path,
            dir / "home" / ".local" / "share" / "tavrelle" / "RFinit");
}

// Root may write every one of these directories; none of them is the place.
INSTANTIATE_TEST_SUITE_P(Places, InstalledProgramTest,
                         ::testing::Values(InstalledCase{"UsrBin", "/usr/bin"},
                                           InstalledCase{"UsrLocalBin", "/usr/local/bin"},
                                           InstalledCase{"PrefixInHome", "home/.local/bin"},
                                           InstalledCase{"PrefixInsideTheBuildTree", "build/inst/bin"},
                                           InstalledCase{"CopiedToAFolder", "portable"},
                                           InstalledCase{"GoneDirectory", "/nonexistent/tavrelle/bin"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatePathChoice, WithoutUserDirectoriesAnInstalledProgramHasNoStateFile) {
  for (const UserDirectories& none : {UserDirectories{}, UserDirectories{"relative", "also/relative", ""}}) {
    const StateFileLocation where = locate("/usr/bin", none);
    EXPECT_EQ(where.path, fs::path());
    EXPECT_EQ(where.problem, "cannot write RFinit: neither XDG_DATA_HOME nor HOME is set to an absolute path");
    // Having nowhere to write does not take away the file to read.
    EXPECT_EQ(where.seed, fs::path("/usr/bin/RFinit"));
  }
  // No program directory either: nothing to read from.
  EXPECT_EQ(locate("", {}).seed, fs::path());
  EXPECT_EQ(locate("").path, userFile);
}

TEST_F(StatePathChoice, TavrelleStateDirNamesTheDirectoryForAnyProgram) {
  UserDirectories chosen = user;
  chosen.stateDir = (dir / "mine").string();
  // Even the build folder gives way to stateDir. Its own file then becomes the seed, which is
  // empty when the program writes beside itself.
  for (const fs::path& program : {build, fs::path("/usr/bin")}) {
    const StateFileLocation where = locate(program, chosen);
    EXPECT_EQ(where.path, dir / "mine" / "RFinit") << program;
    EXPECT_EQ(where.seed, program / "RFinit") << program;
  }
  // A relative stateDir is accepted and taken from the current directory, unlike a relative XDG
  // data home or home directory.
  chosen = {"", "", "relative/state"};
  EXPECT_EQ(locate("/usr/bin", chosen).path, fs::current_path() / "relative" / "state" / "RFinit");
}

TEST_F(StatePathChoice, ABuildFolderTheUserMayNotWriteFallsBackToTheUserDirectory) {
  // mkdtemp makes the directory with mode 0700. Under root the check runs as another user, who
  // must pass through here and build/ to reach the program folder.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((dir / "build").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(build.c_str(), 0555), 0);
  const fs::path seed = build / "RFinit";
  // Under root the lambda runs in a forked child and only its exit status comes back, so a failed
  // EXPECT in there would not fail this test; the conditions are folded into one bool instead.
  EXPECT_TRUE(testing::AsOrdinaryUser([&] {
    const StateFileLocation where = locate(build);
    return !IsWritableDirectory(build) && where.path == userFile && where.seed == seed;
  }));
}

TEST_F(StatePathChoice, TheUsersFileIsCreatedOnDemandAndReadBackFromThere) {
  const fs::path path = locate("/usr/bin").path;
  // Choosing a path creates nothing; the save below has to make the missing directories.
  EXPECT_FALSE(fs::exists(path.parent_path()));

  StateFileValues v;
  v.Rm = 50;
  v.CalibNumber = 3;
  Module1 m;
  m.CalK2[3] = 1.08;
  ASSERT_TRUE(SaveStateFile(path, v, m));

  StateFileValues back;
  Module1 mBack;
  // Located afresh, now that the file exists: the answer must not change. The full item count
  // shows that the whole file was read.
  EXPECT_EQ(LoadStateFile(locate("/usr/bin").path, back, mBack), kStateFileItemCount);
  EXPECT_EQ(back, v);
  EXPECT_EQ(mBack.CalK2[3], 1.08);
}

}  // namespace
}  // namespace tav::store
