/*
 * Checks that writing a file by way of a temporary leaves the target with either the new bytes or
 * its old content. Each test works in a directory of its own. The path from TemporaryPathFor
 * serves both to look for a leftover and, with a directory put there, to make the write fail. The
 * failing cases cover the making of the temporary, the rename onto the target and a missing parent
 * directory.
 */
#include "results/atomic_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.hpp"

namespace tav::results {
namespace {

namespace fs = std::filesystem;
using tav::testing::ReadBytes;

class AtomicFileTest : public ::testing::Test {
 protected:
  tav::testing::TempDir temp;
  // Initialised from temp, so temp has to stay declared above it: members are constructed in
  // declaration order.
  const fs::path dir = temp.path();
};

TEST_F(AtomicFileTest, ReplacesTheWholeFileAndLeavesNoTemporary) {
  const fs::path target = dir / "rows.csv";
  std::ofstream(target) << "an older and much longer content than the new one\n";
  // The explicit length 7 keeps the NUL and the x behind it; taken as a plain C string the text
  // would end after five bytes.
  const WriteOutcome w = WriteFileAtomically(target, std::string("a,b\r\n\0x", 7));
  ASSERT_TRUE(w.ok) << w.error;
  EXPECT_EQ(ReadBytes(target), std::string("a,b\r\n\0x", 7));
  EXPECT_FALSE(fs::exists(TemporaryPathFor(target)));
}

TEST_F(AtomicFileTest, FailedWriteSaysWhyAndLeavesTheExistingFileWhole) {
  const fs::path target = dir / "rows.s1p";
  std::ofstream(target) << "old\n";
  // The temporary file cannot be made: a directory stands in its place.
  fs::create_directory(TemporaryPathFor(target));
  const WriteOutcome w = WriteFileAtomically(target, "new\n");
  EXPECT_FALSE(w.ok);
  EXPECT_NE(w.error.find("rows.s1p.tmp"), std::string::npos) << w.error;
  EXPECT_EQ(ReadBytes(target), "old\n");
  EXPECT_TRUE(fs::is_directory(TemporaryPathFor(target)));  // not ours to remove
}

TEST_F(AtomicFileTest, FailedRenameRemovesTheTemporary) {
  const fs::path target = dir / "taken";
  fs::create_directory(target);
  fs::create_directory(target / "inside");  // a non-empty directory is never replaced by a file
  const WriteOutcome w = WriteFileAtomically(target, "new\n");
  EXPECT_FALSE(w.ok);
  EXPECT_NE(w.error.find("cannot replace"), std::string::npos) << w.error;
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  EXPECT_FALSE(fs::exists(TemporaryPathFor(target)));
}

TEST_F(AtomicFileTest, MissingDirectoryFails) {
  const WriteOutcome w = WriteFileAtomically(dir / "no-such-dir" / "rows.csv", "x");
  EXPECT_FALSE(w.ok);
  EXPECT_FALSE(w.error.empty());
}

}  // namespace
}  // namespace tav::results
