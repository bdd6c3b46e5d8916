#include "results/csv_reader.hpp"

#include <csv.h>

#include <algorithm>
#include <cstring>

namespace tav::results {
namespace {

constexpr std::size_t kReadSize = std::size_t{64} * 1024;

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

}  // namespace

std::ptrdiff_t TextSource::read(char* buffer, std::size_t size, int& /*error*/) {
  const std::size_t n = std::min({size, chunk_, text_.size()});
  std::memcpy(buffer, text_.data(), n);
  text_.remove_prefix(n);
  return static_cast<std::ptrdiff_t>(n);
}

struct CsvReader::State {
  State(ByteSource& src, std::size_t max, char delim)
      : source(src), maxBytes(max), buffer(kReadSize), delimiter(delim) {}

  ByteSource& source;
  const std::size_t maxBytes;
  csv_parser parser{};
  bool parserReady = false;

  std::vector<char> buffer;
  std::size_t pos = 0;
  std::size_t end = 0;
  bool atEnd = false;
  bool startChecked = false;  // for a byte-order mark
  char delimiter = ',';       // kDetectDelimiter until the first line is in
  bool finished = false;

  std::int64_t line = 1;
  bool afterCr = false;       // the last byte taken ended a line with CR; an LF may follow
  std::size_t lineBytes = 0;  // of the current line so far, without its line end
  bool inRecord = false;      // from the first character of a record to its end
  std::int64_t recordLine = 0;
  std::size_t recordPrior = 0;  // bytes of the record's earlier lines, with their line ends

  // The fields of a record libcsv reads are copied into `arena` (at the offsets and
  // lengths in `spans`) and handed out as views of it; those of a plain line are views of
  // the buffer itself.
  CsvRow record;
  std::string arena;
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  bool ready = false;

  bool failed = false;
  std::int64_t errorLine = 0;
  std::string error;
  int systemError = 0;

  bool fail(std::int64_t at, std::string message, int err = 0) {
    failed = true;
    errorLine = at;
    error = std::move(message);
    systemError = err;
    return false;
  }

  void begin() {
    if (inRecord) return;
    inRecord = true;
    recordLine = line;
    recordPrior = 0;
  }

  static void OnField(void* data, std::size_t len, void* user) {
    auto& s = *static_cast<State*>(user);
    s.begin();
    s.addField(static_cast<const char*>(data), len);
  }

  // Records end only at a line end, and each feed holds at most one, so a record is
  // always taken before the next one ends.
  static void OnRecordEnd(int /*terminator*/, void* user) {
    auto& s = *static_cast<State*>(user);
    s.begin();
    s.emit();
  }

  void emit() {
    record.fields.clear();
    for (const auto& [offset, length] : spans) record.fields.emplace_back(arena.data() + offset, length);
    finish();
  }

  void finish() {
    record.line = recordLine;
    ready = true;
    inRecord = false;
    recordPrior = 0;
  }

  void addField(const char* data, std::size_t len) {
    spans.emplace_back(arena.size(), len);
    arena.append(data, len);
  }

  // A whole line without quotes, split as libcsv splits it (the tests compare the two):
  // at the commas, blanks and tabs around each field trimmed; nothing for a blank line.
  void splitPlainLine(const char* first, const char* stop) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (std::all_of(first, stop, blank)) return;
    begin();
    record.fields.clear();
    for (const char* p = first;;) {
      const char* comma = std::find(p, stop, delimiter);
      const char* a = p;
      const char* b = comma;
      while (a != b && blank(*a)) ++a;
      while (b != a && blank(b[-1])) --b;
      record.fields.emplace_back(a, static_cast<std::size_t>(b - a));
      if (comma == stop) break;
      p = comma + 1;
    }
    finish();
  }

  std::string parserError() {
    const int e = csv_error(&parser);
    return e == CSV_EPARSE ? std::string("malformed quoting") : std::string(csv_strerror(e));
  }

  bool feed(const char* data, std::size_t len) {
    if (csv_parse(&parser, data, len, OnField, OnRecordEnd, this) != len) {
      return fail(inRecord ? recordLine : line, parserError());
    }
    return true;
  }

  // More bytes into the buffer; false on a read error.
  bool refill() {
    pos = end = 0;
    // A byte-order mark may come in pieces from a pipe: the first three bytes decide.
    do {
      int err = 0;
      const std::ptrdiff_t n = source.read(buffer.data() + end, buffer.size() - end, err);
      if (n < 0) return fail(line, std::strerror(err), err != 0 ? err : EIO);
      if (n == 0) atEnd = true;
      end += static_cast<std::size_t>(n);
      // The delimiter is taken from the first line: it must be in the buffer whole.
    } while ((!startChecked && !atEnd && end < 3) ||
             (delimiter == kDetectDelimiter && !atEnd && end < buffer.size() &&
              std::find_if(buffer.data(), buffer.data() + end, IsLineEnd) == buffer.data() + end));
    if (!startChecked) {
      startChecked = true;
      if (end >= 3 && std::memcmp(buffer.data(), "\xEF\xBB\xBF", 3) == 0) pos = 3;
    }
    if (delimiter == kDetectDelimiter) {
      const char* first = buffer.data() + pos;
      const char* stop = std::find_if(first, static_cast<const char*>(buffer.data() + end), IsLineEnd);
      // A ';' within quotes is text.
      bool quoted = false;
      delimiter = ',';
      for (const char* p = first; p != stop; ++p) {
        if (*p == '"') quoted = !quoted;
        if (*p == ';' && !quoted) {
          delimiter = ';';
          break;
        }
      }
      csv_set_delim(&parser, static_cast<unsigned char>(delimiter));
    }
    return true;
  }

  // Takes the bytes up to and including the next line end (or the end of the buffer).
  bool step() {
    const char* b = buffer.data();
    if (afterCr && b[pos] == '\n') {  // the second half of a CR LF read in two pieces
      afterCr = false;
      ++pos;
      return feed(b + pos - 1, 1);
    }
    afterCr = false;
    const char* first = b + pos;
    const char* stop = std::find_if(first, b + end, IsLineEnd);
    const std::size_t content = static_cast<std::size_t>(stop - first);
    const bool wholeLine = lineBytes == 0 && !inRecord && (stop != b + end || atEnd);
    lineBytes += content;
    if (lineBytes > maxBytes) {
      return fail(line, "the line is longer than " + std::to_string(maxBytes) + " bytes");
    }
    if (!inRecord && std::find_if(first, stop, [](char c) { return c != ' ' && c != '\t'; }) != stop) begin();
    if (inRecord && recordPrior + lineBytes > maxBytes) {
      return fail(line, "the record from line " + std::to_string(recordLine) + " is longer than " +
                            std::to_string(maxBytes) + " bytes");
    }
    std::size_t taken = content;
    const bool lineEnds = stop != b + end;
    if (lineEnds) {
      ++taken;
      if (*stop == '\r') {
        if (stop + 1 != b + end && stop[1] == '\n') {
          ++taken;
        } else if (stop + 1 == b + end) {
          afterCr = true;
        }
      }
    }
    pos += taken;
    // Most lines need no parser: those that hold no quote and lie in the buffer whole.
    if (wholeLine && std::find(first, stop, '"') == stop) {
      splitPlainLine(first, stop);
    } else if (!feed(first, taken)) {
      return false;
    }
    if (lineEnds) {
      if (inRecord) recordPrior += lineBytes + (taken - content);
      ++line;
      lineBytes = 0;
    }
    return true;
  }
};

CsvReader::CsvReader(ByteSource& source, std::size_t maxRecordBytes, char delimiter)
    : s_(std::make_unique<State>(source, maxRecordBytes, delimiter)) {
  if (csv_init(&s_->parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    s_->fail(0, "cannot start the CSV reader");
    return;
  }
  if (delimiter != kDetectDelimiter) csv_set_delim(&s_->parser, static_cast<unsigned char>(delimiter));
  s_->parserReady = true;
}

CsvReader::~CsvReader() {
  if (s_->parserReady) csv_free(&s_->parser);
}

bool CsvReader::next() {
  State& s = *s_;
  s.ready = false;
  s.arena.clear();
  s.spans.clear();
  while (!s.failed && !s.finished && !s.ready) {
    if (s.pos == s.end) {
      if (s.atEnd) {
        s.finished = true;
        if (csv_fini(&s.parser, State::OnField, State::OnRecordEnd, &s) != 0) {
          s.fail(s.inRecord ? s.recordLine : s.line, s.parserError());
        }
        break;
      }
      s.refill();
      continue;
    }
    s.step();
  }
  return s.ready && !s.failed;
}

const CsvRow& CsvReader::record() const { return s_->record; }
char CsvReader::delimiter() const { return s_->delimiter; }
bool CsvReader::failed() const { return s_->failed; }
std::int64_t CsvReader::errorLine() const { return s_->errorLine; }
const std::string& CsvReader::error() const { return s_->error; }
int CsvReader::systemError() const { return s_->systemError; }

CsvParse ParseCsv(std::string_view text) {
  CsvParse out;
  TextSource source(text);
  CsvReader reader(source);
  while (reader.next()) {
    const CsvRow& row = reader.record();
    out.records.push_back({row.line, std::vector<std::string>(row.fields.begin(), row.fields.end())});
  }
  if (reader.failed()) {
    out.errorLine = reader.errorLine();
    out.error = reader.error();
    out.records.clear();
  } else {
    out.ok = true;
  }
  return out;
}

}  // namespace tav::results
