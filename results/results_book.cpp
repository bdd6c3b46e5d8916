#include "results/results_book.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/number_text.hpp"

namespace tav::results {

void ResultsBook::record(int row, analyzer::RowResult result, RowBoxTexts boxes) {
  if (row < kFirstRow || row > kLastRow) return;
  rows_[static_cast<std::size_t>(row)] = std::move(result);
  evaluatedFrom_[static_cast<std::size_t>(row)] = std::move(boxes);
  evaluatedAt_[static_cast<std::size_t>(row)] = ++records_;
  if (onRecorded) onRecorded(row);
}

void ResultsBook::attachUncertainty(int row, const metrology::RowUncertainty& uncertainty) {
  if (row < kFirstRow || row > kLastRow || !rows_[static_cast<std::size_t>(row)].evaluated) return;
  rows_[static_cast<std::size_t>(row)].uncertainty = uncertainty;
  if (onRecorded) onRecorded(row);
}

const analyzer::RowResult& ResultsBook::row(int row) const {
  // The method returns a reference, so an out-of-range number needs an object that outlives the
  // call.
  static const analyzer::RowResult kNever{};
  if (row < kFirstRow || row > kLastRow) return kNever;
  return rows_[static_cast<std::size_t>(row)];
}

std::vector<analyzer::RowResult> ResultsBook::evaluatedByFrequency() const {
  // Row numbers index the array directly; the slice takes slots 1 to 8 and leaves 0, 9 and 10.
  return EvaluatedByFrequency({rows_.begin() + kFirstRow, rows_.begin() + kLastRow + 1});
}

int ResultsBook::lastEvaluated() const {
  const auto at = std::max_element(evaluatedAt_.begin(), evaluatedAt_.end());
  return *at == 0 ? 0 : static_cast<int>(at - evaluatedAt_.begin());
}

bool ResultsBook::edited(int row) const {
  if (!this->row(row).evaluated || !boxTexts) return false;
  const std::optional<RowBoxTexts> now = boxTexts(row);
  return now && *now != evaluatedFrom_[static_cast<std::size_t>(row)];
}

ExportRows ResultsBook::forCsv() const {
  ExportRows out;
  for (auto& r : evaluatedByFrequency()) {
    if (std::isfinite(r.freq)) {
      if (edited(r.row)) out.edited.push_back(r.row);
      out.rows.push_back(std::move(r));
    } else {
      out.withoutFrequency.push_back(r.row);
    }
  }
  std::sort(out.withoutFrequency.begin(), out.withoutFrequency.end());
  std::sort(out.edited.begin(), out.edited.end());
  return out;
}

ExportRows ResultsBook::forTouchstone() const {
  ExportRows all = forCsv();
  std::erase_if(all.rows, [this](const analyzer::RowResult& r) { return edited(r.row); });
  ExportRows out;
  out.withoutFrequency = std::move(all.withoutFrequency);
  out.edited = std::move(all.edited);
  // Sorted by frequency, rows of one frequency stand together.
  for (std::size_t first = 0; first < all.rows.size();) {
    std::size_t end = first + 1;
    while (end < all.rows.size() && all.rows[end].freq == all.rows[first].freq) ++end;
    std::size_t kept = first;
    for (std::size_t i = first + 1; i < end; ++i) {
      if (evaluatedAt_[static_cast<std::size_t>(all.rows[i].row)] >
          evaluatedAt_[static_cast<std::size_t>(all.rows[kept].row)]) {
        kept = i;
      }
    }
    if (end - first > 1) {
      ExportRows::SameFrequency same;
      same.freq = all.rows[first].freq;
      same.kept = all.rows[kept].row;
      for (std::size_t i = first; i < end; ++i) same.rows.push_back(all.rows[i].row);
      std::sort(same.rows.begin(), same.rows.end());
      out.sameFrequency.push_back(std::move(same));
    }
    out.rows.push_back(std::move(all.rows[kept]));
    first = end;
  }
  return out;
}

bool HoldsNumber(std::string_view text) {
  // The same walk as ParseNumber's up to its first digit: blanks anywhere, one sign,
  // one decimal point.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  std::size_t i = 0;
  while (i < text.size() && blank(text[i])) ++i;
  // Only one sign is taken, though blanks may follow it: "- 5" holds a number, "+-5" does not.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') return true;
    if (blank(c)) continue;
    if (c != '.' || point) return false;
    point = true;
  }
  return false;
}

void RecordEvaluations(analyzer::AnalyzerWindow& window, ResultsBook& book) {
  // The row boxes, found once each time the window opens: a search evaluates rows by the
  // ten thousand, and a lookup by name would cost more than the recording.
  using Boxes = std::array<const toolkit::TextBox*, 4>;  // frequency, Vrv, Vrm, Vz
  using RowBoxes = std::array<Boxes, kLastRow + 1>;
  auto boxes = std::make_shared<RowBoxes>();
  toolkit::Form& form = window.form();
  auto bind = [&form, boxes] {
    for (int row = kFirstRow; row <= kLastRow; ++row) {
      const analyzer::RowNames n = analyzer::RowControlNames(row);
      auto& b = (*boxes)[static_cast<std::size_t>(row)];
      b = {&form.get<toolkit::TextBox>(n.freq), &form.get<toolkit::TextBox>(n.vrv), &form.get<toolkit::TextBox>(n.vrm),
           &form.get<toolkit::TextBox>(n.vz)};
    }
  };
  auto texts = [boxes](int row) -> std::optional<RowBoxTexts> {
    if (row < kFirstRow || row > kLastRow) return std::nullopt;
    const Boxes& b = (*boxes)[static_cast<std::size_t>(row)];
    if (b[0] == nullptr) return std::nullopt;
    return RowBoxTexts{b[0]->text(), b[1]->text(), b[2]->text(), b[3]->text()};
  };
  book.boxTexts = texts;
  if (form.isOpen()) bind();
  form.onCreate = [inner = std::move(form.onCreate), bind] {
    if (inner) inner();
    bind();
  };
  form.onClosed = [inner = std::move(form.onClosed), boxes] {
    boxes->fill({});
    if (inner) inner();
  };
  window.onRowEvaluated = [&window, &book, boxes, texts](int row) {
    const analyzer::RowEvaluation& e = window.lastEvaluation();
    if (!e.mode) return;
    auto result = analyzer::RowResultOf(e, *e.mode);
    std::optional<RowBoxTexts> from = texts(row);
    if (from && !HoldsNumber((*from)[0])) result.freq = std::numeric_limits<double>::quiet_NaN();
    book.record(row, std::move(result), from ? std::move(*from) : RowBoxTexts{});
  };
}

std::vector<analyzer::RowResult> EvaluatedByFrequency(std::vector<analyzer::RowResult> rows) {
  std::erase_if(rows, [](const analyzer::RowResult& r) { return !r.evaluated; });
  std::stable_sort(rows.begin(), rows.end(), [](const analyzer::RowResult& a, const analyzer::RowResult& b) {
    // NaN compares false with every number, which would break the strict weak ordering that the
    // sort needs. These two tests put NaN last and treat two NaNs as equal.
    if (std::isnan(a.freq)) return false;
    if (std::isnan(b.freq)) return true;
    return a.freq < b.freq;
  });
  return rows;
}

std::string RowList(const std::vector<int>& rows) {
  std::string out = rows.size() == 1 ? "row " : "rows ";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += i + 1 == rows.size() ? " and " : ", ";
    out += std::to_string(rows[i]);
  }
  return out;
}

bool RowParameters::operator==(const RowParameters& other) const {
  return std::memcmp(this, &other, sizeof(RowParameters)) == 0;
}

RowParameters ParametersOf(const analyzer::RowResult& row) { return {row.rm, row.req, row.k1, row.k2, row.k3}; }

std::string ParametersText(const RowParameters& p) {
  using engine::NumberToText;
  return "Rm " + NumberToText(p.rm) + ", Req " + NumberToText(p.req) + ", K1 " + NumberToText(p.k1) + ", K2 " +
         NumberToText(p.k2) + ", K3 " + NumberToText(p.k3);
}

std::vector<int> RowsToEvaluateAgain(const std::vector<analyzer::RowResult>& rows, const RowParameters& now) {
  std::vector<int> again;
  const bool shared = std::all_of(rows.begin(), rows.end(), [&](const analyzer::RowResult& r) {
    return ParametersOf(r) == ParametersOf(rows.front());
  });
  if (shared) return again;
  for (const auto& r : rows) {
    if (!(ParametersOf(r) == now)) again.push_back(r.row);
  }
  std::sort(again.begin(), again.end());
  return again;
}

std::string LeftOutNote(const ExportRows& rows, const std::vector<int>& invalid) {
  std::string note;
  auto line = [&note](std::string text) {
    if (!note.empty()) note += "\n";
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    note += text;
  };
  if (const std::size_t n = rows.withoutFrequency.size(); n > 0) {
    line(std::to_string(n) + (n == 1 ? " row without a frequency was" : " rows without a frequency were") +
         " left out: " + RowList(rows.withoutFrequency) + ".");
  }
  for (const auto& same : rows.sameFrequency) {
    line(RowList(same.rows) + " have the same frequency, " + engine::NumberToText(same.freq) + " MHz: only row " +
         std::to_string(same.kept) + ", evaluated last, was kept.");
  }
  if (!invalid.empty()) {
    line(RowList(invalid) + (invalid.size() == 1 ? " was" : " were") +
         " left out: a negative frequency or an impedance that is not a number.");
  }
  if (!rows.edited.empty()) {
    const bool one = rows.edited.size() == 1;
    const bool leftOut = std::none_of(rows.rows.begin(), rows.rows.end(),
                                      [&](const analyzer::RowResult& r) { return r.row == rows.edited.front(); });
    line(RowList(rows.edited) + (one ? " was" : " were") + " edited since " + (one ? "its" : "their") +
         " evaluation: " +
         (leftOut ? std::string(one ? "it was" : "they were") + " left out; evaluate " + (one ? "it" : "them") +
                        " again to export " + (one ? "it." : "them.")
                  : std::string(one ? "its line is" : "their lines are") + " marked edited."));
  }
  return note;
}

}  // namespace tav::results
