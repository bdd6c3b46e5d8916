#include "store/file_io.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

#include "tests/support/file_size_limit.hpp"
#include "tests/support/temp_dir.hpp"

namespace tav::store {
namespace {

using tav::testing::CountEntries;
using tav::testing::ReadBytes;
using tav::testing::TempDir;
using tav::testing::WriteBytes;

class AtomicWrite : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path path = dir / "RFinit";
  const std::string oldContent = "51.4\r\n33000\r\n2\r\n";
};

TEST_F(AtomicWrite, CreatesAndReplacesTheFileAndLeavesNothingElse) {
  ASSERT_TRUE(WriteFileAtomically(path, "first\r\n"));
  EXPECT_EQ(ReadBytes(path), "first\r\n");
  ASSERT_TRUE(WriteFileAtomically(path, "second, longer\r\n"));
  EXPECT_EQ(ReadBytes(path), "second, longer\r\n");
  ASSERT_TRUE(WriteFileAtomically(path, ""));
  EXPECT_EQ(ReadBytes(path), "");
  EXPECT_EQ(CountEntries(dir.path()), 1u);
}

TEST_F(AtomicWrite, ReplacedFileKeepsItsPermissionBits) {
  WriteBytes(path, oldContent);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomically(path, "new\r\n"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(AtomicWrite, FailsWhenTheDirectoryCannotTakeAFile) {
  // A regular file where the directory should be stops root as well as anyone.
  const std::filesystem::path notADir = dir / "plain";
  WriteBytes(notADir, "x");
  EXPECT_FALSE(WriteFileAtomically(notADir / "RFinit", "new\r\n"));
  EXPECT_FALSE(WriteFileAtomically(dir / "missing" / "RFinit", "new\r\n"));
  EXPECT_EQ(ReadBytes(notADir), "x");
  EXPECT_EQ(CountEntries(dir.path()), 1u);
}

TEST_F(AtomicWrite, FailedRenameKeepsTheOldEntryAndRemovesTheTemporary) {
  // A non-empty directory in the file's place cannot be renamed over.
  std::filesystem::create_directory(path);
  WriteBytes(path / "inside", oldContent);
  EXPECT_FALSE(WriteFileAtomically(path, "new\r\n"));
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(ReadBytes(path / "inside"), oldContent);
  EXPECT_EQ(CountEntries(dir.path()), 1u);
}

TEST_F(AtomicWrite, DiskFullMidWriteKeepsTheOldFileWhole) {
  WriteBytes(path, oldContent);
  std::string reason;
  bool ok = true;
  {
    const testing::FileSizeLimit limit(100);
    ok = WriteFileAtomically(path, std::string(5000, '7'), &reason);
  }
  EXPECT_FALSE(ok);
  EXPECT_NE(reason.find("cannot write"), std::string::npos) << reason;
  EXPECT_EQ(ReadBytes(path), oldContent);
  EXPECT_EQ(CountEntries(dir.path()), 1u);
}

TEST_F(AtomicWrite, RejectsAPathWithoutAFileName) {
  EXPECT_FALSE(WriteFileAtomically(dir.path() / "", "x"));
  EXPECT_FALSE(WriteFileAtomically("", "x"));
  EXPECT_EQ(CountEntries(dir.path()), 0u);
}

class FilePrefix : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(FilePrefix, ReadsWholeFilesAndStopsAtTheBound) {
  const std::filesystem::path path = dir / "f";
  std::string content;
  for (int i = 0; i < 200000; ++i) content += static_cast<char>(i * 7);
  WriteBytes(path, content);
  EXPECT_EQ(ReadFilePrefix(path, 1 << 20), content);
  EXPECT_EQ(ReadFilePrefix(path, 70000), content.substr(0, 70000));
  EXPECT_EQ(ReadFilePrefix(path, 0), "");
  WriteBytes(path, "");
  EXPECT_EQ(ReadFilePrefix(path, 100), "");
}

TEST_F(FilePrefix, GivesNothingForMissingFilesDirectoriesAndPipes) {
  EXPECT_EQ(ReadFilePrefix(dir / "missing", 100), std::nullopt);
  EXPECT_EQ(ReadFilePrefix(dir.path(), 100), std::nullopt);
  // A pipe without a writer would block a plain read for ever.
  const std::filesystem::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ReadFilePrefix(fifo, 100), std::nullopt);
  EXPECT_EQ(ReadFilePrefix("/dev/zero", 100), std::nullopt);
}

}  // namespace
}  // namespace tav::store
