/*
 * Moves bytes between file descriptors and the program, with errors kept as errno values. The
 * guard for the standard streams must run before a source or an output is constructed, since their
 * constructors look up whether the descriptor was closed at the start. Output collects in a buffer
 * that drain empties through writeAll; overflow, xsputn, sync and the destructor all rely on it.
 */
#include "cli/io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

namespace tav::cli {
namespace {

std::array<bool, 3> closedAtStart{};

}  // namespace

void GuardStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free number, which is this one: those below are open.
    const int placeholder = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (placeholder != fd && placeholder >= 0) ::close(placeholder);
    closedAtStart[static_cast<std::size_t>(fd)] = true;
  }
}

bool StandardStreamClosed(int fd) { return fd >= 0 && fd <= 2 && closedAtStart[static_cast<std::size_t>(fd)]; }

FdSource::FdSource(int fd, std::ostream* flushBefore) : fd_(fd), flushBefore_(flushBefore) {
  if (StandardStreamClosed(fd)) closedError_ = EBADF;
  struct stat st {};
  // A read from a regular file does not wait for a writer, so no flush is needed before it. If
  // fstat fails, waiting is assumed.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) mayWait_ = false;
}

std::ptrdiff_t FdSource::read(char* buffer, std::size_t size, int& error) {
  if (closedError_ != 0) {
    error = closedError_;
    return -1;
  }
  if (mayWait_ && flushBefore_ != nullptr) flushBefore_->flush();
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    error = errno;
    return -1;
  }
}

FdOutput::FdOutput(int fd) : fd_(fd) {
  if (StandardStreamClosed(fd)) error_ = EBADF;
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

FdOutput::~FdOutput() { drain(); }

bool FdOutput::writeAll(const char* data, std::size_t size) {
  if (error_ != 0) return false;
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    // write may take fewer bytes than asked; the loop goes on with the rest.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool FdOutput::drain() {
  const auto pending = static_cast<std::size_t>(pptr() - pbase());
  // Reset before the write, so bytes whose write fails are dropped and not sent again by the
  // destructor.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  // With nothing pending an earlier failure is still reported, so that a later flush fails too.
  return pending == 0 ? error_ == 0 : writeAll(buffer_.data(), pending);
}

FdOutput::int_type FdOutput::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize FdOutput::xsputn(const char* s, std::streamsize n) {
  if (error_ != 0) return 0;
  const auto size = static_cast<std::size_t>(n);
  if (size <= static_cast<std::size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), s, size);
    pbump(static_cast<int>(size));
    return n;
  }
  if (!drain()) return 0;
  // Example: with 60000 bytes pending, 10000 more exceed the 5536 left of 65536, so the buffer is
  // drained and they are copied in; 70000 would bypass the buffer.
  if (size >= buffer_.size()) return writeAll(s, size) ? n : 0;
  std::memcpy(pptr(), s, size);
  pbump(static_cast<int>(size));
  return n;
}

int FdOutput::sync() { return drain() ? 0 : -1; }

std::string WhyNotReadable(const std::string& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  std::string why;
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    why = std::strerror(EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
  }
  ::close(fd);
  return why;
}

}  // namespace tav::cli
