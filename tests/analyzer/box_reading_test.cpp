// Boxes whose text is read only in part say how it was read, and the value is the one
// the text gives all the same.
#include <gtest/gtest.h>

#include <string>

#include "tests/analyzer/analyzer_fixture.hpp"

namespace tav::analyzer::testing {
namespace {

class BoxReadingTest : public AnalyzerWindowTest {};

TEST_F(BoxReadingTest, ATextReadOnlyInPartIsMarkedAndSaysHow) {
  const struct {
    const char* box;
    const char* text;
    const char* note;  // empty: no mark
  } cases[] = {
      {"Vrv1txt", "1,2913", "read as 1 (\",2913\" ignored)"},
      {"Vrm1txt", "abc", "read as 0 (no number in \"abc\")"},
      {"Vz1txt", "0.5", ""},
      {"Freq1", "3.6 MHz", "read as 3.6 (\"MHz\" ignored)"},
      {"Rline", "", ""},
      {"ReqTxt", "95 000", ""},  // blanks inside a number are skipped
      {"Kv1txt", "1.0.1", "read as 1 (\".1\" ignored)"},
      {"Kv2txt", "1e", "read as 1 (\"e\" ignored)"},
      {"Kv3txt", "1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    type(c.box, c.text);
    EXPECT_EQ(box(c.box).note(), c.note);
    EXPECT_EQ(box(c.box).warned(), *c.note != '\0');
    if (*c.note != '\0') {
      EXPECT_NE(box(c.box).accessibleDescription().find(c.note), std::string::npos);
    }
  }

  // The row is solved from the values the texts give.
  clickMode(1, 3);
  const RowEvaluation* e = window.rowEvaluation(1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->freq, 3.6);
  EXPECT_EQ(e->vrv, 1);
  EXPECT_EQ(e->vrm, 0);
  EXPECT_EQ(e->parameters.kv1, 1);
  const RowTexts shown = read(1);
  type("Vrv1txt", "1");
  type("Freq1", "3.6");
  clickMode(1, 3);
  EXPECT_EQ(read(1), shown);

  // A text mended, by the user or by the program, takes the mark away.
  EXPECT_FALSE(box("Vrv1txt").warned());
  EXPECT_TRUE(box("Vrv1txt").note().empty());
  box("Kv1txt").setText("1");
  EXPECT_FALSE(box("Kv1txt").warned());
  box("Kv1txt").setText("NaN");
  EXPECT_EQ(box("Kv1txt").note(), "read as 0 (no number in \"NaN\")");
}

TEST_F(BoxReadingTest, AWindowOpenedAgainChecksItsBoxesAfresh) {
  type("Vrv2txt", "0,3");
  ASSERT_TRUE(box("Vrv2txt").warned());
  window.form().close();
  window.form().show();
  // The state file kept nothing here: the box shows its start text again.
  EXPECT_FALSE(box("Vrv2txt").warned());
  type("Vrv2txt", "0,3");
  EXPECT_TRUE(box("Vrv2txt").warned());
}

}  // namespace
}  // namespace tav::analyzer::testing
