// A one-port Touchstone reader for the tests, written apart from the program's writer.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace tav::results::testing {

// Option line defaults "GHZ S MA R 50"; frequency units; RI, MA and DB data; "!"
// comments anywhere.
struct TouchstonePoint {
  // Converted to hertz on reading, whatever unit the option line names.
  double freqHz = 0;
  std::complex<double> s11;
};

struct TouchstoneFile {
  // Stays at 50 when the option line gives no R.
  double reference = 50;
  std::vector<TouchstonePoint> points;
  std::vector<std::string> comments;
};

// The parameter is unsigned char because std::toupper is undefined for negative values other than
// EOF.
inline std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

inline TouchstoneFile ReadTouchstone(const std::string& text) {
  TouchstoneFile file;
  // Unit and format hold the format's defaults until an option line changes them.
  double unit = 1e9;
  std::string format = "MA";
  bool optionSeen = false;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Comments are cut off before anything else is looked at, so a "#" inside one does not make an
    // option line, and data before a trailing comment is still read.
    if (const auto bang = line.find('!'); bang != std::string::npos) {
      file.comments.push_back(line.substr(bang + 1));
      line.erase(bang);
    }
    std::istringstream words(line);
    // Keeps "." as the decimal point even while a test has changed the global locale.
    words.imbue(std::locale::classic());
    if (line.find('#') != std::string::npos) {
      EXPECT_FALSE(optionSeen) << "second option line";
      optionSeen = true;
      std::string w;
      words >> w;  // "#"
      while (words >> w) {
        w = Upper(w);
        if (w == "HZ")
          unit = 1;
        else if (w == "KHZ")
          unit = 1e3;
        else if (w == "MHZ")
          unit = 1e6;
        else if (w == "GHZ")
          unit = 1e9;
        else if (w == "RI" || w == "MA" || w == "DB")
          format = w;
        else if (w == "R")
          words >> file.reference;
        else
          EXPECT_EQ(w, "S") << "unexpected option word";
      }
      continue;
    }
    double f = 0, a = 0, b = 0;
    if (!(words >> f)) continue;  // blank line
    EXPECT_TRUE(optionSeen) << "data before the option line";
    EXPECT_TRUE(words >> a >> b) << "short data line: " << line;
    std::complex<double> s;
    // RI gives the parts directly; the other two give an angle in degrees. In DB, 20 means a
    // magnitude of 10.
    if (format == "RI")
      s = {a, b};
    else if (format == "MA")
      s = std::polar(a, b * M_PI / 180);
    else
      s = std::polar(std::pow(10.0, a / 20), b * M_PI / 180);
    file.points.push_back({f * unit, s});
  }
  return file;
}

// Inverse of s = (z - r) / (z + r). With r = 50, s = 0 gives 50 and s = 1/3 gives 100; s = 1, an
// open circuit, has no finite result.
inline std::complex<double> ImpedanceOf(std::complex<double> s11, double reference) {
  return reference * (1.0 + s11) / (1.0 - s11);
}

}  // namespace tav::results::testing
