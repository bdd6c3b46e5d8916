// Readings for a batch run, as CSV: freq,vrv,vrm,vz and an optional fifth column with
// the mode ("Ls", "Cs" or "Cp"). A first line none of whose fields is written as a
// number is a header; one that names the four readings (freq or MHz, vrv, vrm, vz, and
// perhaps mode, in any case and order) maps the columns, and those it does not know are
// ignored. Fields
// separated by ';' hold decimal commas, as spreadsheets write them where the comma is
// the decimal separator.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "results/csv_reader.hpp"

namespace tav::results {

// A reading line as the reader holds it: its texts are valid until the reader reads on.
struct ReadingLine {
  std::int64_t line = 0;
  // The texts as given, to be typed into a row's boxes.
  std::string_view freq;
  std::string_view vrv;
  std::string_view vrm;
  std::string_view vz;
  std::string mode;  // "Ls", "Cs", "Cp", or empty for the run's default
  // freq, vrv, vrm and vz as numbers: for these texts, what engine::ParseNumber gives.
  std::array<double, 4> values{};
};

// The same, keeping its texts.
struct ReadingLineCopy {
  explicit ReadingLineCopy(const ReadingLine& l)
      : line(l.line), freq(l.freq), vrv(l.vrv), vrm(l.vrm), vz(l.vz), mode(l.mode), values(l.values) {}
  std::int64_t line;
  std::string freq;
  std::string vrv;
  std::string vrm;
  std::string vz;
  std::string mode;
  std::array<double, 4> values;
};

// The reading lines of a stream of CSV, one at a time.
class ReadingsReader {
 public:
  // `delimiter` ',' or ';', or kDetectDelimiter to take it from the first line.
  explicit ReadingsReader(ByteSource& source, char delimiter = kDetectDelimiter)
      : csv_(source, kMaxRecordBytes, delimiter) {}

  // Reads the next reading line into line(); false at the end of the input and on an
  // error. Blank lines and a header give no reading line.
  bool next();
  const ReadingLine& line() const { return line_; }

  bool failed() const { return failed_; }
  std::int64_t errorLine() const { return errorLine_; }
  const std::string& error() const { return error_; }
  // The system's error number when reading the input failed, 0 for any other error.
  int systemError() const { return systemError_; }

 private:
  bool fail(std::int64_t line, std::string message);
  // Maps the header's columns where it names the four readings out of the plain order.
  bool mapColumns(const CsvRow& header);

  CsvReader csv_;
  ReadingLine line_;
  // Where a header names them: the columns of freq, vrv, vrm, vz and mode (-1: none).
  std::array<int, 5> columns_{-1, -1, -1, -1, -1};
  bool mapped_ = false;
  std::array<std::string, 4> pointTexts_;  // the number texts with decimal points
  bool first_ = true;
  bool failed_ = false;
  std::int64_t errorLine_ = 0;
  std::string error_;
  int systemError_ = 0;
};

struct ReadingsParse {
  bool ok = false;
  std::vector<ReadingLineCopy> lines;
  std::int64_t errorLine = 0;
  std::string error;
};

// The whole text of a finite decimal number ("3.6", "-1e-3", "+.5").
bool IsNumberText(std::string_view text);
// IsNumberText, and the number (correctly rounded) into `value` where it is one.
bool ReadNumberText(std::string_view text, double& value);

// A text written as a decimal number, whatever its size: "1e999" is one, "inf" is not.
bool LooksLikeNumber(std::string_view text);

// "Ls", "Cs" or "Cp" for any case of those, empty otherwise.
std::string CanonicalMode(std::string_view text);

// Every reading line of a whole text; none when a line is malformed.
ReadingsParse ReadReadingsCsv(std::string_view text);

}  // namespace tav::results
