// CSV records read with libcsv (RFC 4180 quoting; blanks and tabs around unquoted
// fields are trimmed; blank lines are skipped).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tav::results {

struct CsvRecord {
  int line = 0;  // line of the input where the record's first field ends
  std::vector<std::string> fields;
};

struct CsvParse {
  bool ok = false;
  std::vector<CsvRecord> records;
  int errorLine = 0;
  std::string error;
};

CsvParse ParseCsv(std::string_view text);

}  // namespace tav::results
