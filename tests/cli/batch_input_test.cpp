// The batch's input: CSV records read one at a time, their line numbers under every
// line end and however the bytes arrive, the bound on a line, headers, and messages that
// are safe to print.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "results/csv_reader.hpp"
#include "results/printable.hpp"
#include "results/readings_csv.hpp"

namespace tav::results {
namespace {

// Everything one pass of the reader yields, copied into plain strings so that it outlives the
// source and the reader, which end with ReadAll.
struct Read {
  std::vector<std::int64_t> lines;  // of the records, in order
  std::vector<std::vector<std::string>> fields;
  bool failed = false;
  std::int64_t errorLine = 0;
  std::string error;
};

// Feeds the text to the reader at most chunk bytes at a time. next() returns false both at the end
// of the input and at an error, so failed() is asked only after the loop. Records read before an
// error stay in the result.
Read ReadAll(std::string_view text, std::size_t chunk) {
  TextSource source(text, chunk);
  CsvReader reader(source);
  Read r;
  while (reader.next()) {
    r.lines.push_back(reader.record().line);
    const auto& fields = reader.record().fields;
    r.fields.emplace_back(fields.begin(), fields.end());
  }
  r.failed = reader.failed();
  r.errorLine = reader.errorLine();
  r.error = reader.error();
  return r;
}

// The small sizes split a CR LF pair or the three-byte mark between two reads; the last one hands
// over each of these short texts whole.
constexpr std::size_t kChunks[] = {1, 2, 3, 5, 64 * 1024};

struct LineCase {
  const char* name;
  std::string text;
  std::vector<std::int64_t> lines;
};

TEST(CsvReader, LineNumbersCountEveryKindOfLineEndHoweverTheBytesArrive) {
  const LineCase cases[] = {
      {"LF", "a\nb\n\nc\n", {1, 2, 4}},
      {"CR", "a\rb\r\rc\r", {1, 2, 4}},
      {"CR LF", "a\r\nb\r\n\r\nc\r\n", {1, 2, 4}},
      {"mixed", "a\r\n\rb\n\r\nc\rd", {1, 3, 5, 6}},
      {"LF CR is two", "a\n\rb", {1, 3}},
      {"blank lines", " \t\n\n  \r\na,b\n\t\n", {4}},
      {"quoted line ends", "\"a\r\nb\rc\nd\",x\ne\n", {1, 5}},
      {"no last line end", "a\nb", {1, 2}},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "a\nb\n",
       {1, 2}},
  };
  for (const LineCase& c : cases) {
    for (const std::size_t chunk : kChunks) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(chunk) + " bytes at a time");
      const Read r = ReadAll(c.text, chunk);
      EXPECT_FALSE(r.failed) << r.error;
      EXPECT_EQ(r.lines, c.lines);
    }
  }
  // The mark is skipped only at the start, and the quoted line ends are kept.
  EXPECT_EQ(ReadAll("\xEF\xBB\xBF"
                    "a,b\n",
                    1)
                .fields.at(0)
                .at(0),
            "a");
  // On any later line the same three bytes are data and stay in the field.
  EXPECT_EQ(ReadAll("a\n\xEF\xBB\xBF"
                    "b\n",
                    1)
                .fields.at(1)
                .at(0),
            "\xEF\xBB\xBF"
            "b");
  EXPECT_EQ(ReadAll("\"a\r\nb\",x\n", 1).fields.at(0).at(0), "a\r\nb");
}

TEST(CsvReader, MalformedQuotingIsNamedByTheLineItsRecordBegins) {
  for (const std::size_t chunk : kChunks) {
    const Read bad = ReadAll("a\r\rb,\"x\"y\n", chunk);
    EXPECT_TRUE(bad.failed);
    EXPECT_EQ(bad.errorLine, 3);
    EXPECT_EQ(bad.error, "malformed quoting");
    const Read open = ReadAll("a\rb,\"x\r\ny\rz", chunk);
    EXPECT_TRUE(open.failed);
    EXPECT_EQ(open.errorLine, 2);
    EXPECT_EQ(open.lines, std::vector<std::int64_t>{1});
  }
}

// An endless stream of one byte that counts what it hands out.
class Endless : public ByteSource {
 public:
  Endless(std::string head, char fill) : head_(std::move(head)), fill_(fill) {}
  // Fills the whole buffer on every call and never reports an end or an error, so a loop over this
  // source stops only if the reader enforces its bound.
  std::ptrdiff_t read(char* buffer, std::size_t size, int& /*error*/) override {
    std::size_t n = 0;
    // given_ is also the position in head_, so a head longer than one buffer goes on in the next
    // call.
    for (; n < size && given_ < head_.size(); ++n) buffer[n] = head_[given_++];
    std::fill(buffer + n, buffer + size, fill_);
    // The loop has already counted the n bytes of the head; only the fill is added here.
    given_ += size - n;
    return static_cast<std::ptrdiff_t>(size);
  }
  std::size_t given() const { return given_; }

 private:
  std::string head_;
  char fill_;
  std::size_t given_ = 0;
};

TEST(CsvReader, ALineOrRecordPastTheBoundIsAnErrorReadNoFurtherThanTheBound) {
  struct Case {
    const char* head;
    char fill;
    std::int64_t line;
    const char* says;
  } cases[] = {
      {"", '1', 1, "the line is longer than 65536 bytes"},
      {"3.6,0.3,0.5,0.5\r\n\n", ' ', 3, "the line is longer than 65536 bytes"},
      {"3.6,0.3,0.5,0.5\r\n\"", '\n', 65538, "the record from line 2 is longer than 65536 bytes"},
      {"3.6,0.3,0.5,0.5\r\n\"", '\r', 65538, "the record from line 2 is longer than 65536 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    Endless source(c.head, c.fill);
    CsvReader reader(source);
    while (reader.next()) {
    }
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(reader.errorLine(), c.line);
    EXPECT_EQ(reader.error(), c.says);
    // The slack allows for bytes fetched into a buffer ahead of parsing, but not for reading on in
    // search of a line end.
    EXPECT_LE(source.given(), 3 * kMaxRecordBytes);
  }
}

// The line end is not counted: a line of exactly the bound passes even when CR LF adds two bytes,
// and one more space before the end fails.
TEST(CsvReader, ALineOfExactlyTheBoundIsRead) {
  for (const std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
    std::string line = "3.6,0.3,0.5,0.5";
    line.resize(kMaxRecordBytes + extra, ' ');
    for (const char* end : {"\n", "\r\n", "\r"}) {
      const Read r = ReadAll("a\n" + line + end + "b\n", 4096);
      EXPECT_EQ(r.failed, extra == 1) << r.error;
      if (extra == 0) {
        EXPECT_EQ(r.lines, (std::vector<std::int64_t>{1, 2, 3}));
        // The padding follows the last field, so this also shows that trailing spaces are dropped
        // from it.
        EXPECT_EQ(r.fields.at(1).at(3), "0.5");
      } else {
        EXPECT_EQ(r.errorLine, 2);
      }
    }
  }
}

// What counts is how a field is written, not whether its value is usable. "1e999" is written as a
// number, so its line is a reading and fails as out of range; "inf" and "nan" are not, so theirs
// is a header. A single number, as in "freq,1,vrm,vz", makes the line a reading, and then "freq"
// is the error. Blank lines may precede the header, which may have empty or extra fields.
TEST(ReadingsReader, AFirstLineIsAHeaderOnlyWhenNoFieldIsWrittenAsANumber) {
  struct Case {
    const char* text;
    bool ok;
    std::int64_t line;  // of the first reading, or of the error
    const char* says;
  } cases[] = {
      {"freq,vrv,vrm,vz\n3.6,0.3,0.5,0.5\n", true, 2, ""},
      {"\xEF\xBB\xBF"
       "freq,vrv,vrm,vz\r\n3.6,0.3,0.5,0.5\r\n",
       true, 2, ""},
      {"\xEF\xBB\xBF"
       "3.6,0.3,0.5,0.5\n",
       true, 1, ""},
      {"\n\nF (MHz),\"V rv\",,Vz,mode\n3.6,0.3,0.5,0.5\n", true, 4, ""},
      {"1e999,1e999,1e999,1e999\n3.6,0.3,0.5,0.5\n", false, 1, "frequency \"1e999\" is out of range"},
      {"3.6,-1e400,0.5,0.5\n", false, 1, "Vrv \"-1e400\" is out of range"},
      {"freq,1,vrm,vz\n", false, 1, "frequency \"freq\" is not a number"},
      {"inf,nan,x,y\n3.6,0.3,0.5,0.5\n", true, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextSource source(c.text);
    ReadingsReader reader(source);
    const bool got = reader.next();
    EXPECT_EQ(got, c.ok) << reader.error();
    EXPECT_EQ(got ? reader.line().line : reader.errorLine(), c.line);
    if (!c.ok) {
      EXPECT_EQ(reader.error(), c.says);
    }
  }
}

// The cut is after 40 characters, not bytes: 39 x and one three-byte character fit, and a second
// such character becomes the ellipsis. Backslashes are doubled so that a typed "\x1b" can't be
// confused with an escaped byte.
TEST(ReadingsReader, OffendingFieldsAreShownEscapedAndCut) {
  struct Case {
    std::string field;
    std::string shown;
  } cases[] = {
      {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},
      {"a\\b", "a\\\\b"},
      {"\xff\xfe"
       "x\xc3",
       "\\xff\\xfex\\xc3"},
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},                     // C1 control, as UTF-8
      {"\xe2\x80\xa6ok", "\xe2\x80\xa6ok"},  // other characters stay
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},   // a surrogate is no UTF-8
      {std::string(40, 'x'), std::string(40, 'x')},
      {std::string(41, 'x'), std::string(40, 'x') + "\xe2\x80\xa6"},
      {std::string(39, 'x') + "\xe2\x82\xac\xe2\x82\xac", std::string(39, 'x') + "\xe2\x82\xac\xe2\x80\xa6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // The other three fields are numbers, so the line can't pass for a header and be skipped
    // without an error.
    const std::string text = "3.6,\"" + c.field + "\",0.5,0.5\n";
    TextSource source(text);
    ReadingsReader reader(source);
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.error(), "Vrv \"" + c.shown + "\" is not a number");
  }
  // A field that holds a line end keeps its message on one line.
  TextSource source("3.6,0.3,\"0.5\r\nrm -rf\",0.5,Lx\n");
  // Vrm is the field reported, although the fifth field holds Lx.
  ReadingsReader reader(source);
  EXPECT_FALSE(reader.next());
  EXPECT_EQ(reader.error(), "Vrm \"0.5\\x0d\\x0arm -rf\" is not a number");
  EXPECT_EQ(Printable("\x7f\t"), "\\x7f\\x09");
  // Unlike a field, a path is escaped but not cut.
  EXPECT_EQ(PrintablePath(std::string(100, 'p') + "\n"), std::string(100, 'p') + "\\x0a");
}

// Delivers one whole line and the start of a second, then fails on every later call.
class FailingSource : public ByteSource {
 public:
  std::ptrdiff_t read(char* buffer, std::size_t size, int& error) override {
    if (calls_++ == 0) {
      const char text[] = "3.6,0.3,0.5,0.5\n4.2,";
      // The terminating null of the array is left out.
      const std::size_t n = std::min(size, sizeof text - 1);
      std::memcpy(buffer, text, n);
      return static_cast<std::ptrdiff_t>(n);
    }
    error = EIO;
    return -1;
  }

 private:
  int calls_ = 0;
};

TEST(ReadingsReader, AFailedReadGivesTheSystemsReason) {
  FailingSource source;
  ReadingsReader reader(source);
  // The complete line must still come out as a reading; the failure shows on the next call, and
  // the unfinished "4.2," is not taken for a record.
  ASSERT_TRUE(reader.next());
  EXPECT_FALSE(reader.next());
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.systemError(), EIO);
  EXPECT_EQ(reader.error(), std::strerror(EIO));
}

}  // namespace
}  // namespace tav::results
