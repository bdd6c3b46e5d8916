// CSV records read with libcsv (RFC 4180 quoting; blanks and tabs around unquoted
// fields are trimmed; blank lines are skipped), one at a time from a stream of bytes,
// holding no more than one record. Lines end with LF, CR or CR LF; a UTF-8 byte-order
// mark at the start is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tav::results {

// No line, and no record (a quoted field may span lines), may be longer than this.
inline constexpr std::size_t kMaxRecordBytes = std::size_t{64} * 1024;

// A record as the reader hands it out: its fields are valid until the reader reads on.
struct CsvRow {
  std::int64_t line = 0;  // line of the input where the record begins, from 1
  std::vector<std::string_view> fields;
};

// The same, keeping its fields.
struct CsvRecord {
  std::int64_t line = 0;
  std::vector<std::string> fields;
};

// Where a reader takes its bytes from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `buffer`: how many were read, 0 at the end of the input, or
  // -1 with the system's error number in `error`.
  virtual std::ptrdiff_t read(char* buffer, std::size_t size, int& error) = 0;
};

// The bytes of a text in memory (which must outlive it), handed out `chunk` at a time.
class TextSource : public ByteSource {
 public:
  explicit TextSource(std::string_view text, std::size_t chunk = std::size_t(-1)) : text_(text), chunk_(chunk) {}
  std::ptrdiff_t read(char* buffer, std::size_t size, int& error) override;

 private:
  std::string_view text_;
  std::size_t chunk_;
};

// A delimiter of 0 asks the reader to take it from the first line: ';' when that line
// holds one (what spreadsheets write where the comma is the decimal separator), ','
// otherwise.
inline constexpr char kDetectDelimiter = 0;

class CsvReader {
 public:
  explicit CsvReader(ByteSource& source, std::size_t maxRecordBytes = kMaxRecordBytes, char delimiter = ',');
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // Reads the next record into record(); false at the end of the input and on an error.
  bool next();
  const CsvRow& record() const;
  // The delimiter the fields are split at; 0 until the first line has been seen.
  char delimiter() const;

  bool failed() const;
  std::int64_t errorLine() const;  // where the failed record begins, or the line read
  const std::string& error() const;
  // The system's error number when reading the source failed, 0 for any other error.
  int systemError() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

struct CsvParse {
  bool ok = false;
  std::vector<CsvRecord> records;
  std::int64_t errorLine = 0;
  std::string error;
};

// Every record of a whole text.
CsvParse ParseCsv(std::string_view text);

}  // namespace tav::results
