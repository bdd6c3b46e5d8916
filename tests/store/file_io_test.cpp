/*
 * Exercises the atomic file writer, the removal of its leftover temporaries and the bounded file
 * reader on a real file system. Each test has its own temporary directory. Most writer tests put
 * old content in place, let a write succeed or fail, then compare the content and count the
 * directory's entries, so that a forgotten temporary shows as one entry too many. Failures come
 * from real conditions such as a size limit, a killed child, special files, links and mode bits.
 * Where the system or the user running the tests cannot provide a condition, the test is skipped.
 */
#include "store/file_io.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/dead_process.hpp"
#include "tests/support/file_size_limit.hpp"
#include "tests/support/ordinary_user.hpp"
#include "tests/support/temp_dir.hpp"

namespace tav::store {
namespace {

using tav::testing::CountEntries;
using tav::testing::EndedProcessId;
using tav::testing::ReadBytes;
using tav::testing::TempDir;
using tav::testing::WriteBytes;

class AtomicWrite : public ::testing::Test {
 protected:
  TempDir dir;
  // Built from dir, so dir must be declared first. Nothing exists at this path until a test makes
  // it.
  std::filesystem::path path = dir / "RFinit";
  const std::string oldContent = "51.4\r\n33000\r\n2\r\n";
};

TEST_F(AtomicWrite, CreatesAndReplacesTheFileAndLeavesNothingElse) {
  ASSERT_TRUE(WriteFileAtomically(path, "first\r\n"));
  EXPECT_EQ(ReadBytes(path), "first\r\n");
  ASSERT_TRUE(WriteFileAtomically(path, "second, longer\r\n"));
  EXPECT_EQ(ReadBytes(path), "second, longer\r\n");
  // Empty content is a valid write: it leaves a file of length zero, not a missing file.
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
  // The mask keeps the permission, set-id and sticky bits and drops the file type. A replacement
  // is a new file, so it has the old bits only if the writer sets them.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(AtomicWrite, FailsWhenTheDirectoryCannotTakeAFile) {
  // A regular file where the directory should be stops root as well as anyone.
  const std::filesystem::path notADir = dir / "plain";
  WriteBytes(notADir, "x");
  EXPECT_FALSE(WriteFileAtomically(notADir / "RFinit", "new\r\n"));
  // The writer does not create missing directories; the count below would show one.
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
  // The count covers this directory only, not what lies inside the entry, so the directory at path
  // is the one entry.
  EXPECT_EQ(CountEntries(dir.path()), 1u);
}

TEST_F(AtomicWrite, DiskFullMidWriteKeepsTheOldFileWhole) {
  WriteBytes(path, oldContent);
  std::string reason;
  bool ok = true;
  {
    // The limit of 100 bytes stops the 5000-byte write part of the way, as a full disk would. The
    // block lifts it again before the results are checked.
    const testing::FileSizeLimit limit(100);
    ok = WriteFileAtomically(path, std::string(5000, '7'), &reason);
  }
  EXPECT_FALSE(ok);
  EXPECT_NE(reason.find("cannot write"), std::string::npos) << reason;
  EXPECT_EQ(ReadBytes(path), oldContent);
  EXPECT_EQ(CountEntries(dir.path()), 1u);
}

TEST_F(AtomicWrite, RejectsAPathWithoutAFileName) {
  // Appending an empty name leaves a path that ends in a separator and so has no file name.
  EXPECT_FALSE(WriteFileAtomically(dir.path() / "", "x"));
  EXPECT_FALSE(WriteFileAtomically("", "x"));
  EXPECT_EQ(CountEntries(dir.path()), 0u);
}

// Uses lstat, so a link is reported as a link and not as its target. The word struct is needed
// because the function stat hides the type's name. The check is EXPECT because ASSERT cannot be
// used in a function that returns a value.
struct stat StatOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST_F(AtomicWrite, ALinkIsFollowedAndItsTargetReplacedInTheTargetsDirectory) {
  const std::filesystem::path real = dir / "real";
  std::filesystem::create_directory(real);
  WriteBytes(real / "saved", oldContent);
  // A chain: RFinit -> relative link -> absolute target.
  std::filesystem::create_symlink("real/hop", path);
  std::filesystem::create_symlink(real / "saved", real / "hop");

  AtomicFile file(path);
  ASSERT_TRUE(file.open()) << file.reason();
  // The target is the end of the chain. The new file has to be made beside it, since a rename
  // works only within one file system.
  EXPECT_EQ(file.target(), real / "saved");
  ASSERT_TRUE(file.write("new\r\n"));
  ASSERT_TRUE(file.commit()) << file.reason();

  // Renaming over path itself would have put a plain file in place of the link.
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_TRUE(std::filesystem::is_symlink(real / "hop"));
  EXPECT_EQ(ReadBytes(real / "saved"), "new\r\n");
  // The link and real here, hop and saved in real: no temporary is left in either directory.
  EXPECT_EQ(CountEntries(dir.path()), 2u);
  EXPECT_EQ(CountEntries(real), 2u);
}

TEST_F(AtomicWrite, ADanglingLinkGetsItsTargetCreatedAndALoopIsRefused) {
  // The target does not exist yet; the writer must create it and keep the link.
  std::filesystem::create_symlink("made", path);
  ASSERT_TRUE(WriteFileAtomically(path, "new\r\n"));
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(ReadBytes(dir / "made"), "new\r\n");

  const std::filesystem::path loop = dir / "loop";
  // The link names itself, so following it never reaches a file.
  std::filesystem::create_symlink("loop", loop);
  std::string reason;
  EXPECT_FALSE(WriteFileAtomically(loop, "x", &reason));
  EXPECT_NE(reason.find(std::strerror(ELOOP)), std::string::npos) << reason;
  EXPECT_TRUE(std::filesystem::is_symlink(loop));
  // RFinit, made and loop.
  EXPECT_EQ(CountEntries(dir.path()), 3u);
}

// Something other than a plain file at the path (or at the end of its link): the writer
// must leave it in place, as it was.
struct SpecialCase {
  const char* name;
  std::function<bool(const std::filesystem::path&)> make;  // false: cannot be made here
  // Words that the reason must contain.
  const char* says;
  // The file type bits expected before and after the refused write.
  mode_t type;
  // Found by GoogleTest through the argument's type, so a failure shows the case's name instead of
  // its raw bytes.
  friend void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }
};

class SpecialFileTest : public AtomicWrite, public ::testing::WithParamInterface<SpecialCase> {};

bool MakeSocket(const std::filesystem::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path must fit with its closing zero, hence >= and not >; the copy below relies on this.
  if (fd < 0 || path.string().size() >= sizeof addr.sun_path) return false;
  std::strcpy(addr.sun_path, path.c_str());
  // Binding creates the entry in the file system, and closing the descriptor does not remove it,
  // so the socket file is there for the test.
  const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

TEST_P(SpecialFileTest, IsRefusedAndLeftInPlaceThroughALinkToo) {
  const std::filesystem::path special = dir / "special";
  if (!GetParam().make(special)) GTEST_SKIP() << "cannot make " << GetParam().name << " here";
  std::filesystem::create_symlink("special", path);
  // Once directly and once through the link; neither way may change the special file.
  for (const std::filesystem::path& p : {special, path}) {
    SCOPED_TRACE(p.string());
    std::string reason;
    EXPECT_FALSE(WriteFileAtomically(p, "new\r\n", &reason));
    // Position 0: the reason begins with the path as the caller gave it, even when that is the
    // link.
    EXPECT_EQ(reason.find("cannot write " + p.string()), 0u) << reason;
    EXPECT_NE(reason.find(GetParam().says), std::string::npos) << reason;
    // The same type as before shows that no plain file was renamed over it.
    EXPECT_EQ(StatOf(special).st_mode & S_IFMT, GetParam().type);
    EXPECT_EQ(CountEntries(dir.path()), 2u);
  }
}

// For a directory the system's own text is expected, for the other kinds the writer's words. The
// last argument builds the test names from the case names, which must therefore consist of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialFileTest,
    ::testing::Values(SpecialCase{"Directory", [](const auto& p) { return std::filesystem::create_directory(p); },
                                  std::strerror(EISDIR), S_IFDIR},
                      SpecialCase{"Fifo", [](const auto& p) { return ::mkfifo(p.c_str(), 0666) == 0; }, "a pipe",
                                  S_IFIFO},
                      SpecialCase{"Socket", MakeSocket, "a socket", S_IFSOCK},
                      // The null device's numbers, made in the test's own directory (root only).
                      SpecialCase{"CharacterDevice",
                                  [](const auto& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
                                  "a character device", S_IFCHR}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether the writer may replace an existing file is judged by its permission bits
// against the one who runs it, root included.
struct ModeCase {
  mode_t mode;
  bool ownedByOther;  // owner "nobody" instead of the one who runs the test
  bool groupIsOurs;   // the file's group is the test's own group, else "nogroup"
  // The expected outcome: true when the writer may replace the file.
  bool replaced;
  // Prints the mode in octal, as it is written in the cases, and sets the stream back to decimal
  // afterwards.
  friend void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << std::oct << c.mode << std::dec << (c.ownedByOther ? " owner nobody" : " own") << " file"
        << (c.groupIsOurs ? ", our group" : ", group nogroup");
  }
};

class WriteProtectionTest : public AtomicWrite, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(WriteProtectionTest, DecidesByTheModeBits) {
  const ModeCase c = GetParam();
  constexpr uid_t kNobody = 65534;
  WriteBytes(path, oldContent);
  const uid_t owner = c.ownedByOther ? kNobody : ::geteuid();
  const gid_t group = c.groupIsOurs ? ::getegid() : kNobody;
  // Without root, a file can still be "given" to its present owner and group, so those cases run
  // for any user and only the others are skipped.
  if (::chown(path.c_str(), owner, group) != 0) GTEST_SKIP() << "cannot give the file away here (not root)";
  ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);

  std::string reason;
  EXPECT_EQ(WriteFileAtomically(path, "new\r\n", &reason), c.replaced) << reason;
  EXPECT_EQ(ReadBytes(path), c.replaced ? "new\r\n" : oldContent);
  const struct stat st = StatOf(path);
  // Holds for both outcomes: a refused file is untouched, and a replacement must take over mode,
  // owner and group.
  EXPECT_EQ(st.st_mode & 07777, c.mode);
  EXPECT_EQ(st.st_uid, owner);  // as root the owner is kept
  EXPECT_EQ(st.st_gid, group);
  if (!c.replaced) {
    EXPECT_NE(reason.find("write-protected"), std::string::npos) << reason;
  }
  EXPECT_EQ(CountEntries(dir.path()), 1u);
}

// Only the first class that fits decides. 0466 of one's own is refused although others may write;
// 0200 passes, as reading is not needed. With another owner and our group, 0664 passes but 0646
// fails, since the group's 4 counts and not the others' 6. With a foreign group it is the reverse:
// 0646 passes and 0664 fails.
INSTANTIATE_TEST_SUITE_P(Modes, WriteProtectionTest,
                         ::testing::Values(ModeCase{0444, false, true, false}, ModeCase{0466, false, true, false},
                                           ModeCase{0644, false, true, true}, ModeCase{0200, false, true, true},
                                           ModeCase{0644, true, true, false}, ModeCase{0664, true, true, true},
                                           ModeCase{0646, true, true, false}, ModeCase{0646, true, false, true},
                                           ModeCase{0664, true, false, false}));

TEST_F(AtomicWrite, WriteProtectedFileOfOnesOwnIsKeptWithoutRootToo) {
  WriteBytes(path, oldContent);
  // Lets "nobody" create files here, so that a refusal can come only from the file's own mode.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const std::filesystem::path p = path;
  // As "nobody", in a directory open to all: its own 0444 file, which a rename could replace.
  const std::filesystem::path own = dir / "own";
  EXPECT_TRUE(testing::AsOrdinaryUser([&] {
    // The results are combined into one value that the outer EXPECT_TRUE judges. The last term
    // also tries the file of the user who runs the test, which is 0444 too.
    if (!WriteFileAtomically(own, "mine\r\n") || ::chmod(own.c_str(), 0444) != 0) return false;
    std::string reason;
    return !WriteFileAtomically(own, "new\r\n", &reason) && ReadBytes(own) == "mine\r\n" &&
           reason.find("write-protected") != std::string::npos && !WriteFileAtomically(p, "new\r\n");
  }));
  EXPECT_EQ(ReadBytes(path), oldContent);
  EXPECT_EQ(CountEntries(dir.path()), 2u);
}

TEST_F(AtomicWrite, ReasonsNameTheFileAndTheSystemsWord) {
  WriteBytes(dir / "plain", "x");
  std::string reason;
  EXPECT_FALSE(WriteFileAtomically(dir / "plain" / "RFinit", "x", &reason));
  // A plain file in the way gives only the system's word; a missing directory is also named, as
  // the place where no file could be created.
  EXPECT_EQ(reason, "cannot write " + (dir / "plain" / "RFinit").string() + ": " + std::strerror(ENOTDIR));
  EXPECT_FALSE(WriteFileAtomically(dir / "missing" / "RFinit", "x", &reason));
  EXPECT_EQ(reason, "cannot write " + (dir / "missing" / "RFinit").string() + ": cannot create a file in " +
                        (dir / "missing").string() + ": " + std::strerror(ENOENT));
}

// Tries out O_TMPFILE, which opens a file without a name. It vanishes on close, so the probe
// leaves no entry.
bool HasUnnamedFiles(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

TEST_F(AtomicWrite, AKillDuringTheWriteLeavesOnlyTheOldFile) {
  // A temporary with a name would survive the kill and spoil the count, so the test needs unnamed
  // files.
  if (!HasUnnamedFiles(dir.path())) GTEST_SKIP() << "no O_TMPFILE on this file system";
  WriteBytes(path, oldContent);
  const pid_t pid = ::fork();
  if (pid == 0) {
    AtomicFile file(path);
    // SIGKILL cannot be caught, so no destructor or clean-up runs in the child. The _exit is
    // reached only if opening or writing failed; the parent then sees a normal exit and fails the
    // test.
    if (file.open() && file.write(std::string(100000, '7'))) ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(ReadBytes(path), oldContent);
  EXPECT_EQ(CountEntries(dir.path()), 1u);
}

TEST_F(AtomicWrite, AnUncommittedFileIsDiscarded) {
  WriteBytes(path, oldContent);
  {
    // Never committed: its destructor, at the end of the block, must discard what was written.
    AtomicFile file(path);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("half"));
  }
  EXPECT_EQ(ReadBytes(path), oldContent);
  EXPECT_EQ(CountEntries(dir.path()), 1u);
}

class StaleTemporaries : public AtomicWrite {
 protected:
  // Builds a name in the writer's form: "RFinit" with process 4321 gives ".RFinit.tmp-4321-0". The
  // last part is text, so that a test can also make malformed names.
  static std::string Temporary(const char* name, pid_t pid, const char* n = "0") {
    std::string temporary(1, '.');
    temporary += name;
    temporary += ".tmp-" + std::to_string(pid) + "-" + n;
    return temporary;
  }
};

TEST_F(StaleTemporaries, OnlyThoseOfEndedProcessesAreRemoved) {
  const pid_t ended = EndedProcessId();
  ASSERT_GT(ended, 0);
  WriteBytes(path, oldContent);
  const std::vector<std::string> stale = {Temporary("RFinit", ended), Temporary("RFinit", ended, "17")};
  const std::vector<std::string> kept = {
      Temporary("RFinit", ::getpid()),               // a writer of this process
      Temporary("RFinit", ::getppid()),              // a process that runs
      Temporary("RFinit", ended, "x"),               // not a name the writer makes
      Temporary("RFinit", ended, ""),                //
      Temporary("RFinitX", ended),                   // another file's
      ".RFinit.tmp--0",                              //
      "RFinit.tmp-" + std::to_string(ended) + "-0",  //
  };
  for (const auto& name : stale) WriteBytes(dir / name, "half");
  for (const auto& name : kept) WriteBytes(dir / name, "half");
  // The name fits, but a directory must not be counted or removed; the count below is that of the
  // two stale files alone.
  std::filesystem::create_directory(dir / Temporary("RFinit", ended, "5"));  // not a file

  EXPECT_EQ(RemoveStaleTemporaries(path), stale.size());
  for (const auto& name : stale) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  EXPECT_EQ(ReadBytes(path), oldContent);
  // A second pass finds nothing more to remove.
  EXPECT_EQ(RemoveStaleTemporaries(path), 0u);
}

TEST_F(StaleTemporaries, AreLookedForBesideALinksTargetAndOnlyIfOurOwn) {
  const pid_t ended = EndedProcessId();
  std::filesystem::create_directory(dir / "real");
  std::filesystem::create_symlink(dir / "real" / "saved", path);
  // Named after the link's target, "saved", and not after the link, since the writer works beside
  // the target.
  WriteBytes(dir / "real" / Temporary("saved", ended), "half");
  WriteBytes(dir / "real" / Temporary("saved", ended, "1"), "half");
  // Succeeds only with the right to give files away, as root has. That temporary then belongs to
  // someone else and must stay, so one is removed instead of two.
  const bool gaveAway = ::chown((dir / "real" / Temporary("saved", ended, "1")).c_str(), 65534, 65534) == 0;
  EXPECT_EQ(RemoveStaleTemporaries(path), gaveAway ? 1u : 2u);
  EXPECT_EQ(CountEntries(dir / "real"), gaveAway ? 1u : 0u);
  // A missing directory counts as nothing to remove.
  EXPECT_EQ(RemoveStaleTemporaries(dir / "none" / "RFinit"), 0u);
}

class FilePrefix : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(FilePrefix, ReadsWholeFilesAndStopsAtTheBound) {
  const std::filesystem::path path = dir / "f";
  std::string content;
  // As 7 and 256 share no factor, the bytes run through all 256 values, zero and line ends
  // included. A reader that stops at a zero or converts line ends would be caught.
  for (int i = 0; i < 200000; ++i) content += static_cast<char>(i * 7);
  WriteBytes(path, content);
  EXPECT_EQ(ReadFilePrefix(path, 1 << 20), content);
  EXPECT_EQ(ReadFilePrefix(path, 70000), content.substr(0, 70000));
  // An empty string and not nullopt: the file could be read, only nothing was asked for.
  EXPECT_EQ(ReadFilePrefix(path, 0), "");
  WriteBytes(path, "");
  EXPECT_EQ(ReadFilePrefix(path, 100), "");
}

// nullopt sets these apart from an empty file, for which the reader gives an empty string.
TEST_F(FilePrefix, GivesNothingForMissingFilesDirectoriesAndPipes) {
  EXPECT_EQ(ReadFilePrefix(dir / "missing", 100), std::nullopt);
  EXPECT_EQ(ReadFilePrefix(dir.path(), 100), std::nullopt);
  // A pipe without a writer would block a plain read for ever.
  const std::filesystem::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ReadFilePrefix(fifo, 100), std::nullopt);
  // A device that never ends. The bound would stop the read, but only regular files are to give
  // content.
  EXPECT_EQ(ReadFilePrefix("/dev/zero", 100), std::nullopt);
}

}  // namespace
}  // namespace tav::store
