#include "results/readings_csv.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tav::results {
namespace {

TEST(ReadReadingsCsv, TakesTextsAsGivenWithOptionalHeaderModeBlankLinesAndQuotes) {
  const ReadingsParse p = ReadReadingsCsv(
      "freq,vrv,vrm,vz,mode\r\n"
      "3.6,0.3,0.5,0.5\r\n"
      "\r\n"
      " 4.2 , .3,+0.5,5E-1,cs\r\n"
      "\"5.6\",0.05,0.5,0.6,Cp\n"
      "7.1,0.35,0.5,0.3,");  // no final line end, empty mode
  ASSERT_TRUE(p.ok) << p.errorLine << ": " << p.error;
  ASSERT_EQ(p.lines.size(), 4u);
  EXPECT_EQ(p.lines[0].line, 2);
  EXPECT_EQ(p.lines[0].freq, "3.6");
  EXPECT_EQ(p.lines[0].mode, "");
  EXPECT_EQ(p.lines[1].line, 4);
  EXPECT_EQ(p.lines[1].freq, "4.2");
  EXPECT_EQ(p.lines[1].vrv, ".3");
  EXPECT_EQ(p.lines[1].vrm, "+0.5");
  EXPECT_EQ(p.lines[1].vz, "5E-1");
  // The mode is brought to its standard spelling, cs to Cs, while the numbers keep the text they
  // were given.
  EXPECT_EQ(p.lines[1].mode, "Cs");
  EXPECT_EQ(p.lines[2].line, 5);
  EXPECT_EQ(p.lines[2].freq, "5.6");
  EXPECT_EQ(p.lines[2].mode, "Cp");
  EXPECT_EQ(p.lines[3].line, 6);
  EXPECT_EQ(p.lines[3].mode, "");
}

// What spreadsheets write: ';' between the fields and decimal commas, found from the
// first line; and headers that name the columns in any order and case, with columns
// the reader does not know.
TEST(ReadReadingsCsv, SemicolonsWithDecimalCommasAndNamedColumns) {
  const struct {
    const char* text;
    std::int64_t line;
    const char *freq, *vrv, *vrm, *vz, *mode;
  } cases[] = {
      {"freq;vrv;vrm;vz\r\n3,6;0,3;0,5;0,5\r\n", 2, "3.6", "0.3", "0.5", "0.5", ""},
      {"3,6;0,3;0,5;0,5;cs\n", 1, "3.6", "0.3", "0.5", "0.5", "Cs"},
      {"\xEF\xBB\xBF"
       "3;,3;\"0,5\";5E-1\n",
       1, "3", ".3", "0.5", "5E-1", ""},
      {"Vz,Note,MHz,VRM,vrv,Mode\n0.5,x,3.6,0.4,0.3,cp\n", 2, "3.6", "0.3", "0.4", "0.5", "Cp"},
      {"Mode;Vrv;Vrm;Vz;Freq (MHz);Operator\nLs;0,3;0,5;0,5;3,6;me\n", 2, "3.6", "0.3", "0.5", "0.5", "Ls"},
      {"\"a;b\",vrv,vrm,vz\n3.6,0.3,0.5,0.5\n", 2, "3.6", "0.3", "0.5", "0.5", ""},  // a quoted ';' is text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ReadingsParse p = ReadReadingsCsv(c.text);
    ASSERT_TRUE(p.ok) << p.errorLine << ": " << p.error;
    ASSERT_EQ(p.lines.size(), 1u);
    const ReadingLineCopy& l = p.lines[0];
    EXPECT_EQ(l.line, c.line);
    EXPECT_EQ(l.freq, c.freq);
    EXPECT_EQ(l.vrv, c.vrv);
    EXPECT_EQ(l.vrm, c.vrm);
    EXPECT_EQ(l.vz, c.vz);
    EXPECT_EQ(l.mode, c.mode);
    double freq = 0;
    ASSERT_TRUE(ReadNumberText(c.freq, freq));
    EXPECT_EQ(l.values[0], freq);
  }
}

TEST(ReadReadingsCsv, ADecimalCommaInACommaFileAndShortNamedLinesSaySo) {
  const struct {
    const char* text;
    char delimiter;
    std::int64_t line;
    const char* says;
  } cases[] = {
      {"3.6,\"0,3\",0.5,0.5\n", kDetectDelimiter, 1,
       "Vrv \"0,3\" is not a number (it has a decimal comma: write a point, or read the file with --delimiter ';')"},
      {"3,6;0,3;0,5;0,5\n", ',', 1, "Vrv \"6;0\" is not a number"},  // commas asked for
      {"3,6;0,3;0,5;x\n", kDetectDelimiter, 1, "Vz \"x\" is not a number"},
      {"vz,vrm,vrv,freq\n0.5,0.5,0.3\n", kDetectDelimiter, 2, "expected the 4 columns the header names, found 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TextSource source(c.text);
    ReadingsReader reader(source, c.delimiter);
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.errorLine(), c.line);
    EXPECT_EQ(reader.error(), c.says);
  }
  // Asked for, ';' holds even where the first line has none.
  TextSource source("3,6\n");
  ReadingsReader reader(source, ';');
  EXPECT_FALSE(reader.next());
  EXPECT_EQ(reader.error(), "expected 4 or 5 fields (freq;vrv;vrm;vz[;mode]), found 1");
}

TEST(ReadReadingsCsv, EmptyInputGivesNoLines) {
  for (const char* text : {"", "\n\n", "freq,vrv,vrm,vz\n"}) {
    const ReadingsParse p = ReadReadingsCsv(text);
    EXPECT_TRUE(p.ok) << text;
    EXPECT_TRUE(p.lines.empty()) << text;
  }
}

TEST(ReadReadingsCsv, MalformedLineIsNamedByItsNumberAndNothingIsKept) {
  // The line is counted from 1, and says is a part of the message, not the whole of it.
  struct Case {
    const char* text;
    int line;
    const char* says;
  } cases[] = {
      {"3.6,0.3,0.5\n", 1, "found 3"},
      {"3.6,0.3,0.5,0.5\n4.2,0.3,0.5,0.5,Ls,9\n", 2, "found 6"},
      {"3.6,0.3,0.5,0.5\n4.2,0.3,abc,0.5\n", 2, "Vrm \"abc\""},
      {"3.6,0.3,0.5,0.5\n\n4.2x,0.3,0.5,0.5\n", 3, "frequency \"4.2x\""},
      {"freq,vrv,vrm,vz\n3.6,0.3,0.5,0.5,Lp\n", 2, "mode \"Lp\""},
      {"3.6,0.3,0.5,,\n", 1, "Vz \"\""},
      {"3.6,nan,0.5,0.5\n", 1, "Vrv \"nan\""},
      {"3.6,0.3,0.5,0.5\nfreq,vrv,vrm,vz\n", 2, "frequency \"freq\""},  // a header only comes first
      {"3.6,0.3,0.5,0.5\n4.2,\"0.3\"x,0.5,0.5\n", 2, "quoting"},
      {"3.6,0.3,0.5,0.5\n4.2,0.3,0.5,\"0.5\n", 2, "quoting"},  // quote never closed
      {"3.6,+-0.3,0.5,0.5\n", 1, "Vrv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ReadingsParse p = ReadReadingsCsv(c.text);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.errorLine, c.line);
    EXPECT_NE(p.error.find(c.says), std::string::npos) << p.error;
    // The good first line that several cases start with must be dropped as well.
    EXPECT_TRUE(p.lines.empty());
  }
}

TEST(IsNumberText, AcceptsDecimalNumbersOnly) {
  for (const char* yes : {"3.6", "-1e-3", "+.5", "5.", "1E+2", "0"}) EXPECT_TRUE(IsNumberText(yes)) << yes;
  // 1e999 has the right form but overflows a double; inf and 0x10 would be taken by strtod and are
  // still refused.
  for (const char* no : {"", "+", "-", "abc", "1,5", "3.6 MHz", "inf", "0x10", "++1", "1e999"}) {
    EXPECT_FALSE(IsNumberText(no)) << no;
  }
}

}  // namespace
}  // namespace tav::results
