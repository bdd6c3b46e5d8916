// tavrelle-cli's own input and output: file descriptors read and written with the
// system's calls, so that every failure is seen, with the system's reason.
#pragma once

#include <array>
#include <iosfwd>
#include <streambuf>
#include <string>

#include "results/csv_reader.hpp"

namespace tav::meters {
class Backend;
}

namespace tav::cli {

// Where a command reads and writes, and the bench meters that `read` and `meters` ask.
struct Io {
  results::ByteSource& in;
  std::ostream& out;
  std::ostream& err;
  meters::Backend* meters = nullptr;
};

// Standard input, output and error may be closed when the program starts. A file opened
// later would then take the free number and be mistaken for the stream, so each closed
// one is replaced by /dev/null here, and remembered as closed: reading or writing it
// fails as it would have (EBADF).
void GuardStandardStreams();
bool StandardStreamClosed(int fd);

// Reads a file descriptor. When `flushBefore` is given, it is flushed before each read
// that may wait (from anything but a regular file), so that results reach a reader on
// the other end of a pipe as soon as their input line is in.
class FdSource : public results::ByteSource {
 public:
  explicit FdSource(int fd, std::ostream* flushBefore = nullptr);
  std::ptrdiff_t read(char* buffer, std::size_t size, int& error) override;

 private:
  int fd_;
  int closedError_ = 0;
  bool mayWait_ = true;
  std::ostream* flushBefore_;
};

// Writes a file descriptor through a buffer. The first failed write is kept, with its
// error number, and everything after it is refused, so that the stream fails.
class FdOutput : public std::streambuf {
 public:
  explicit FdOutput(int fd);
  ~FdOutput() override;
  FdOutput(const FdOutput&) = delete;
  FdOutput& operator=(const FdOutput&) = delete;
  // The error number of the first failed write, 0 while none has failed.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool drain();
  bool writeAll(const char* data, std::size_t size);

  int fd_;
  int error_ = 0;
  std::array<char, 64 * 1024> buffer_{};
};

// Why the file at `path` cannot be read as a file ("No such file or directory", "Is a
// directory", "not a regular file"), or empty when it can.
std::string WhyNotReadable(const std::string& path);

}  // namespace tav::cli
