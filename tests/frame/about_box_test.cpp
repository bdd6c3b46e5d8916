/*
 * Takes the about text apart at its line break and checks the title, version, rights notice and
 * credit, down to the exact number of spaces.
 */
#include "windows/frame/about_box.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tavrelle/version.hpp"

namespace tav::frame {
namespace {

TEST(AboutBox, TitleAndExactlyTwoLines) {
  EXPECT_EQ(kAboutTitle, "Tavrelle");
  const std::string message = AboutMessage();
  // A missing line break must stop the test, since the substr calls below count from this
  // position.
  const std::size_t crlf = message.find("\r\n");
  ASSERT_NE(crlf, std::string::npos);
  const std::string first = message.substr(0, crlf);
  const std::string second = message.substr(crlf + 2);
  for (const std::string& line : {first, second}) {
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }

  // The program's version cut after its minor number: "1.1" of "1.1.0".
  const std::string full(kVersion);
  // The inner find gives the first dot and the outer one the second: 1 and 3 in "1.1.0", so substr
  // keeps "1.1".
  const std::string majorMinor = full.substr(0, full.find('.', full.find('.') + 1));
  ASSERT_LT(majorMinor.size(), full.size()) << full;
  const std::string version = " Version " + majorMinor + "   ";
  // Searching backwards from position 0 can match only at the start, which makes this a test for a
  // prefix.
  EXPECT_EQ(first.rfind(version, 0), 0u) << first;
  EXPECT_NE(first[version.size()], ' ') << "three spaces, not more, before the rights notice";
  EXPECT_EQ(first.substr(version.size()), kAboutRights);

  EXPECT_EQ(second.rfind("      ", 0), 0u) << second;
  EXPECT_NE(second[6], ' ') << "six spaces, not more, before the credit";
  EXPECT_EQ(second.substr(6), kAboutCredit);
}

}  // namespace
}  // namespace tav::frame
