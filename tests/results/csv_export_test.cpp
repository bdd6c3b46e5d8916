#include "results/csv_export.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "results/csv_reader.hpp"
#include "tests/results/solved_rows.hpp"

namespace tav::results {
namespace {

double ReadDouble(const std::string& text) {
  char* end = nullptr;
  // strtod stops at the first character it cannot use, so end must point at the terminator.
  // "Whole" in the message means without leftovers: 3.6 passes, 3.6x does not.
  const double v = std::strtod(text.c_str(), &end);
  EXPECT_EQ(*end, '\0') << "not a whole number: " << text;
  return v;
}

// Same value, and same bits for the zeros and infinities; any NaN matches a NaN.
void ExpectSameNumber(const std::string& field, double expected, const std::string& column) {
  const double got = ReadDouble(field);
  // NaN needs a branch of its own because its bits need not survive the way through text.
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(got)) << column << ": " << field;
  } else {
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << column << ": " << field << " for " << expected;
  }
}

class CsvExportTest : public ::testing::Test {
 protected:
  testing::RowSolver solver;
};

TEST_F(CsvExportTest, ReadBackGivesEveryNumberExactly) {
  const std::vector<analyzer::RowResult> rows = {
      solver.solve(3, "Cp", "7.1", "0.35", "0.5", "0.3"), solver.solve(1, "Ls", "3.6", "0.3", "0.5", "0.5"),
      solver.solve(2, "Cs", "5.6", "0.05", "0.5", "0.6"), solver.solve(4, "Ls", "1.8", "0.2", "0.2", "0.9"),
      solver.solve(5, "Cs", "0", "0", "0", "0"),      // X may be 0: Cs and friends have no finite value
      solver.solve(6, "Ls", "9", "5", "0.1", "0.1"),  // no triangle fits: the cosine is clamped
  };
  const CsvParse csv = ParseCsv(CsvText(rows));
  ASSERT_TRUE(csv.ok) << csv.error;
  ASSERT_EQ(csv.records.size(), rows.size() + 1);
  const auto& header = csv.records[0].fields;
  ASSERT_EQ(header.size(), CsvColumns().size() + 1);  // and clamped, last without intervals
  EXPECT_EQ(header.back(), "clamped");

  const std::vector<int> byFrequency = {4, 3, 1, 2, 0, 5};  // 0, 1.8, 3.6, 5.6, 7.1, 9
  for (std::size_t i = 0; i < byFrequency.size(); ++i) {
    const analyzer::RowResult& r = rows[static_cast<std::size_t>(byFrequency[i])];
    const auto& f = csv.records[i + 1].fields;
    SCOPED_TRACE("row " + std::to_string(r.row));
    ASSERT_EQ(f.size(), header.size());
    EXPECT_EQ(f[0], std::to_string(r.row));
    const std::vector<std::pair<std::size_t, double>> numbers = {
        {1, r.freq}, {2, r.vrv}, {3, r.vrm},    {4, r.vz},   {5, r.zmag}, {6, r.angZ},
        {7, r.r},    {8, r.x},   {9, r.rsOrRp}, {10, r.ls},  {11, r.q},   {12, r.cs},
        {13, r.d},   {14, r.cp}, {15, r.rp},    {16, r.rho}, {17, r.swr}, {20, r.rm}};
    for (const auto& [col, value] : numbers) ExpectSameNumber(f[col], value, header[col]);
    EXPECT_EQ(f[18], r.folded ? "1" : "0");
    EXPECT_EQ(f[19], engine::Caption(r.mode));
    EXPECT_EQ(f.back(), r.clamped ? "1" : "0");
  }
  EXPECT_TRUE(rows[5].clamped);
  EXPECT_FALSE(rows[3].clamped);
}

TEST_F(CsvExportTest, HeaderNamesTheColumnsAndLinesEndWithCrLf) {
  const std::string text = CsvText({solver.solve(1, "Ls", "3.6", "0.3", "0.5", "0.5")});
  EXPECT_EQ(text.substr(0, text.find("\r\n")),
            "row,freq_mhz,vrv,vrm,vz,z_ohm,ang_z_deg,r_ohm,x_ohm,rs_or_rp_ohm,ls_uh,q,cs_pf,d,cp_pf,rp_ohm,rho,swr,"
            "folded,mode,rm_ohm,clamped");
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
}

TEST_F(CsvExportTest, CapacitiveRowsHaveNegativeReactanceAndAngle) {
  const CsvParse csv = ParseCsv(
      CsvText({solver.solve(1, "Cs", "3.6", "0.3", "0.5", "0.5"), solver.solve(2, "Cp", "4.2", "0.3", "0.5", "0.5")}));
  ASSERT_TRUE(csv.ok);
  for (std::size_t i = 1; i <= 2; ++i) {
    // Column 8 is x_ohm and column 6 is ang_z_deg.
    EXPECT_LT(ReadDouble(csv.records[i].fields[8]), 0);
    EXPECT_LT(ReadDouble(csv.records[i].fields[6]), 0);
  }
  // Cs is kept in picofarads although the cell of a big one shows nanofarads.
  const CsvParse big = ParseCsv(CsvText({solver.solve(1, "Cs", "3.6", "0.05", "0.5", "0.6")}));
  // Column 12 is cs_pf; 2118.04 pF is about 2.118 nF.
  EXPECT_NEAR(ReadDouble(big.records[1].fields[12]), 2118.04, 0.01);
}

TEST(CsvField, QuotesOnlyWhatNeedsItAndDoublesQuotes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Ls", "Ls"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CsvField(c.in), c.out);
    // With ",x" behind it even the empty field stands on a line that is not blank, and the field
    // with a CRLF inside its quotes must still come back as one record.
    const CsvParse back = ParseCsv(CsvField(c.in) + ",x\r\n");
    ASSERT_TRUE(back.ok);
    ASSERT_EQ(back.records.size(), 1u);
    EXPECT_EQ(back.records[0].fields[0], c.in);
  }
}

}  // namespace
}  // namespace tav::results
