#include "results/csv_reader.hpp"

#include <csv.h>

namespace tav::results {
namespace {

struct Collector {
  int line = 1;
  bool inRecord = false;  // from the first character of a record to its end
  std::vector<CsvRecord> records;
  CsvRecord current;

  void begin() {
    if (inRecord) return;
    inRecord = true;
    current.line = line;
  }
};

void OnField(void* data, std::size_t len, void* user) {
  auto& c = *static_cast<Collector*>(user);
  c.begin();
  c.current.fields.emplace_back(static_cast<const char*>(data), len);
}

void OnRecordEnd(int /*terminator*/, void* user) {
  auto& c = *static_cast<Collector*>(user);
  c.records.push_back(std::move(c.current));
  c.current = {};
  c.inRecord = false;
}

// libcsv skips lines of nothing but blanks, tabs and line ends.
bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

CsvParse ParseCsv(std::string_view text) {
  CsvParse out;
  csv_parser parser{};
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    out.error = "cannot start the CSV reader";
    return out;
  }
  Collector c;
  // Line by line, so that a record knows the line it stands on.
  std::size_t pos = 0;
  bool failed = false;
  while (pos < text.size()) {
    const std::size_t nl = text.find('\n', pos);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    const std::size_t len = end - pos;
    if (!IsBlank(text.substr(pos, len))) c.begin();
    if (csv_parse(&parser, text.data() + pos, len, OnField, OnRecordEnd, &c) != len) {
      failed = true;
      break;
    }
    pos = end;
    if (nl != std::string_view::npos) ++c.line;
  }
  if (!failed && csv_fini(&parser, OnField, OnRecordEnd, &c) != 0) failed = true;
  if (failed) {
    out.errorLine = c.inRecord ? c.current.line : c.line;
    out.error = csv_error(&parser) == CSV_EPARSE ? "malformed quoting" : csv_strerror(csv_error(&parser));
  } else {
    out.ok = true;
    out.records = std::move(c.records);
  }
  csv_free(&parser);
  return out;
}

}  // namespace tav::results
