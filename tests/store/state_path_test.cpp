#include "store/state_path.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/state_file.hpp"
#include "tests/support/ordinary_user.hpp"
#include "tests/support/temp_dir.hpp"

namespace tav::store {
namespace {

using tav::testing::TempDir;

TEST(UserStateDirectory, PrefersAnAbsoluteXdgDataHome) {
  EXPECT_EQ(UserStateDirectory({"/data/me", "/home/me"}), std::filesystem::path("/data/me/tavrelle"));
  EXPECT_EQ(UserStateDirectory({"", "/home/me"}), std::filesystem::path("/home/me/.local/share/tavrelle"));
  EXPECT_EQ(UserStateDirectory({"relative/dir", "/home/me"}), std::filesystem::path("/home/me/.local/share/tavrelle"));
  EXPECT_EQ(UserStateDirectory({"", ""}), std::filesystem::path());
  EXPECT_EQ(UserStateDirectory({"", "not/absolute"}), std::filesystem::path());
}

class StatePathChoice : public ::testing::Test {
 protected:
  TempDir dir;
  UserDirectories user{(dir / "xdg").string(), (dir / "home").string()};
};

TEST_F(StatePathChoice, WritableProgramDirectoryHoldsTheFile) {
  const std::filesystem::path program = dir / "bin";
  std::filesystem::create_directory(program);
  EXPECT_TRUE(IsWritableDirectory(program));
  EXPECT_EQ(ChooseStateFilePath(program, user), program / "RFinit");
}

TEST_F(StatePathChoice, UnusableProgramDirectoryFallsBackToTheUserDirectory) {
  // A "directory" that is a regular file cannot take files, whoever runs the program.
  const std::filesystem::path program = dir / "bin";
  testing::WriteBytes(program, "x");
  EXPECT_FALSE(IsWritableDirectory(program));
  EXPECT_EQ(ChooseStateFilePath(program, user), dir / "xdg" / "tavrelle" / "RFinit");
  EXPECT_EQ(ChooseStateFilePath(dir / "gone", user), dir / "xdg" / "tavrelle" / "RFinit");
  EXPECT_EQ(ChooseStateFilePath("", user), dir / "xdg" / "tavrelle" / "RFinit");
  EXPECT_EQ(ChooseStateFilePath(program, {"", (dir / "home").string()}),
            dir / "home" / ".local" / "share" / "tavrelle" / "RFinit");
  // Nowhere else to go: keep the program's directory; saving then fails quietly.
  EXPECT_EQ(ChooseStateFilePath(program, {}), program / "RFinit");
}

TEST_F(StatePathChoice, ReadOnlyInstallDirectoryFallsBackForAnOrdinaryUser) {
  const std::filesystem::path program = dir / "bin";
  std::filesystem::create_directory(program);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(program.c_str(), 0555), 0);
  const std::filesystem::path expected = dir / "xdg" / "tavrelle" / "RFinit";
  EXPECT_TRUE(testing::AsOrdinaryUser([&] {
    return !IsWritableDirectory(program) && ChooseStateFilePath(program, user) == expected;
  }));
}

TEST_F(StatePathChoice, FallbackFileIsCreatedOnDemandAndReadBackFromThere) {
  const std::filesystem::path program = dir / "bin";
  testing::WriteBytes(program, "x");
  const std::filesystem::path path = ChooseStateFilePath(program, user);
  EXPECT_FALSE(std::filesystem::exists(path.parent_path()));

  StateFileValues v;
  v.Rm = 50;
  v.CalibNumber = 3;
  Module1 m;
  m.CalK2[3] = 1.08;
  ASSERT_TRUE(SaveStateFile(path, v, m));

  StateFileValues back;
  Module1 mBack;
  EXPECT_EQ(LoadStateFile(ChooseStateFilePath(program, user), back, mBack), kStateFileItemCount);
  EXPECT_EQ(back, v);
  EXPECT_EQ(mBack.CalK2[3], 1.08);
}

}  // namespace
}  // namespace tav::store
