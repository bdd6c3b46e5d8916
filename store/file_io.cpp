#include "store/file_io.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace tav::store {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Follows symbolic links from `path` to the file they lead to, which need not exist yet.
// Returns 0 or the error that stopped the walk.
int resolveLinks(const std::filesystem::path& path, std::filesystem::path& target) {
  constexpr int kMaxLinks = 40;  // as the kernel allows in one lookup
  target = path;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    std::string text(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)) + 256, '\0');
    const ssize_t n = ::readlink(target.c_str(), text.data(), text.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) >= text.size()) return ENAMETOOLONG;  // changed under us
    text.resize(static_cast<std::size_t>(n));
    const std::filesystem::path link(text);
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  return ELOOP;
}

bool inGroup(gid_t gid) {
  if (::getegid() == gid) return true;
  const int n = ::getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  const int got = ::getgroups(n, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// By the permission bits alone: root may write anything, but a file that its mode
// protects from the one who runs the program is not to be replaced by it.
bool writableByMode(const struct stat& st) {
  if (st.st_uid == ::geteuid()) return (st.st_mode & S_IWUSR) != 0;
  if (inGroup(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

const char* kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

std::string temporaryPrefix(const std::filesystem::path& target) {
  // Appended piece by piece: GCC 12 sees a false overlap in "." + std::string at -O3.
  std::string prefix(1, '.');
  prefix += target.filename().string();
  prefix += ".tmp-";
  return prefix;
}

std::filesystem::path temporaryName(const std::filesystem::path& dir, const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  return dir / (temporaryPrefix(target) + std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

std::filesystem::path directoryOf(const std::filesystem::path& target) {
  return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

void syncDirectory(const std::filesystem::path& dir) {
  // Makes the rename itself durable; a file system that cannot do this still has the
  // new file whole, so a failure here is no failure of the write.
  FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

// The pid of a name "PID-N", or 0 when the name is not of that form.
pid_t pidOfTemporary(std::string_view rest) {
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) return 0;
  const auto digitsOnly = [](std::string_view s) {
    return s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digitsOnly(rest.substr(0, dash)) || !digitsOnly(rest.substr(dash + 1))) return 0;
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + dash, pid);
  if (ec != std::errc() || end != rest.data() + dash) return 0;
  return pid;
}

}  // namespace

std::optional<std::string> ReadFilePrefix(const std::filesystem::path& path, std::size_t maxBytes) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;

  std::string out;
  constexpr std::size_t kChunk = std::size_t{64} * 1024;
  while (out.size() < maxBytes) {
    const std::size_t old = out.size();
    const std::size_t want = std::min(kChunk, maxBytes - old);
    out.resize(old + want);
    const ssize_t n = ::read(fd.get(), out.data() + old, want);
    if (n < 0 && errno == EINTR) {
      out.resize(old);
      continue;
    }
    if (n <= 0) {
      out.resize(old);
      if (n < 0) return std::nullopt;
      break;
    }
    out.resize(old + static_cast<std::size_t>(n));
  }
  return out;
}

AtomicFile::AtomicFile(std::filesystem::path path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::fail(const std::string& why) {
  failed_ = true;
  reason_ = "cannot write " + path_.string();
  if (!target_.empty() && target_ != path_) reason_ += " (a link to " + target_.string() + ")";
  reason_ += ": " + why;
  discard();
  return false;
}

bool AtomicFile::failErrno(int err) { return fail(std::strerror(err)); }

void AtomicFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool AtomicFile::open() {
  if (failed_) return false;
  if (fd_ >= 0 || committed_) return fail("opened twice");
  const std::string name = path_.filename().string();
  if (name.empty() || name == "." || name == "..") return fail("no file name");
  if (const int err = resolveLinks(path_, target_); err != 0) return failErrno(err);

  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return failErrno(errno);
  if (exists) {
    if (S_ISDIR(old.st_mode)) return failErrno(EISDIR);
    if (!S_ISREG(old.st_mode)) return fail(std::string("not a regular file but ") + kindOf(old.st_mode));
    if (!writableByMode(old)) return fail(std::string(std::strerror(EACCES)) + " (the file is write-protected)");
  }

  const std::filesystem::path dir = directoryOf(target_);
  // An unnamed file leaves nothing behind when the process is killed; its name comes
  // from /proc, so without /proc it is of no use.
  fd_ = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ >= 0) {
    struct stat proc {};
    if (::stat(procPath(fd_).c_str(), &proc) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  // O_EXCL with a name of our own, so that the new file gets the usual permission bits
  // (0666 less the umask) and never reuses a file someone else left there.
  int err = EEXIST;
  for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
    const std::filesystem::path tmp = temporaryName(dir, target_);
    fd_ = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temporary_ = tmp;
    } else if ((err = errno) != EEXIST) {
      break;
    }
  }
  if (fd_ < 0) return fail("cannot create a file in " + dir.string() + ": " + std::strerror(err));

  if (exists) {
    // Only root may give a file away; anyone else keeps the new file as their own.
    [[maybe_unused]] const int ignored = ::fchown(fd_, old.st_uid, old.st_gid);
    ::fchmod(fd_, old.st_mode & 07777);
  }
  return true;
}

bool AtomicFile::write(std::string_view bytes) {
  if (failed_) return false;
  if (fd_ < 0) return fail("not open");
  if (!writeAll(fd_, bytes)) return failErrno(errno);
  return true;
}

bool AtomicFile::commit() {
  if (failed_) return false;
  if (fd_ < 0) return fail("not open");
  if (::fsync(fd_) != 0) return failErrno(errno);
  if (temporary_.empty()) {
    const std::filesystem::path dir = directoryOf(target_);
    // linkat cannot replace a file, so the new file gets a name of its own first.
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path tmp = temporaryName(dir, target_);
      if (::linkat(AT_FDCWD, procPath(fd_).c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temporary_ = tmp;
        break;
      }
      if (errno != EEXIST) return failErrno(errno);
    }
    if (temporary_.empty()) return failErrno(EEXIST);
  }
  const int fd = fd_;
  fd_ = -1;
  // A failing close can mean lost data.
  if (::close(fd) != 0) return failErrno(errno);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return failErrno(errno);
  temporary_.clear();
  committed_ = true;
  syncDirectory(directoryOf(target_));
  return true;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content, std::string* reason) {
  AtomicFile file(path);
  if (file.open() && file.write(content) && file.commit()) return true;
  if (reason != nullptr) *reason = file.reason();
  return false;
}

std::size_t RemoveStaleTemporaries(const std::filesystem::path& path) {
  std::filesystem::path target;
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == ".." || resolveLinks(path, target) != 0) return 0;
  const std::string prefix = temporaryPrefix(target);
  std::size_t removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(directoryOf(target), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (entry.compare(0, prefix.size(), prefix) != 0) continue;
    const pid_t pid = pidOfTemporary(std::string_view(entry).substr(prefix.size()));
    // A process that still runs may be writing; one of another user's is not ours to judge.
    if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace tav::store
