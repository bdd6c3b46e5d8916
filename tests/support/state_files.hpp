// State files the tests start from, and small edits of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tav::testing {

// Each line of `lfText` ended by CR LF instead, as the program writes them.
inline std::string CrLf(std::string_view lfText) {
  std::string out;
  for (char c : lfText) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// A complete file after a run in which slots 1 and 2 were saved and slot 2 was selected.
inline const std::string kWorkedExample = CrLf(R"(51.4
33000
2
3.6
4.2
5.6
6.34
7.12
8.55
14.89
21.5
1.25
2.1
3.05
1.3
2.05
3.1
1.4
2
3.15
1.45
1.95
3.2
1.5
1.9
3.25
1.55
1.85
3.3
1.6
1.8
3.35
1.65
1.75
3.4
1.01
1.08
1.04
0
0
0
2
3,3,0,0,0,0
2,7.1,0,0,0,0
32500,33000,0,0,0,0
1.02,1.01,0,0,0,0
1.1,1.08,0,0,0,0
1.05,1.04,0,0,0,0
10,10,0,0,0,0
51,51,0,0,0,0
100,100,0,0,0,0
200,200,0,0,0,0
2.45,2.4,0,0,0,0
2.6,2.55,0,0,0,0
2.7,2.65,0,0,0,0
2.8,2.75,0,0,0,0
2.2,2.15,0,0,0,0
1.6,1.55,0,0,0,0
1.2,1.15,0,0,0,0
1,1.05,0,0,0,0
1.1,1.05,0,0,0,0
1.9,1.85,0,0,0,0
2.3,2.25,0,0,0,0
2.6,2.55,0,0,0,0
)");

// What a first run, without a state file, writes when it is closed at once.
inline const std::string kFirstRunClosedAtOnce = CrLf(R"(51.4
0
0
3.6
4.2
5.6
6.34
7.12
8.55
14.89
21.5
1
3
4
1
3
4
1
3
4
1
3
4
1
3
4
1
3
4
1
3
4
1
3
4
0
0
0
0
0
0
2
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
0,0,0,0,0,0
)");

// Where line `line` (1 to 64) of a state file's text begins.
inline std::size_t StartOfLine(const std::string& text, int line) {
  std::size_t start = 0;
  for (int k = 1; k < line; ++k) start = text.find("\r\n", start) + 2;
  return start;
}

// Line `line` (1 to 64) of a state file's text, without its line end.
inline std::string LineOf(const std::string& text, int line) {
  const std::size_t start = StartOfLine(text, line);
  return text.substr(start, text.find("\r\n", start) - start);
}

// `text` with line `line` (1 to 64) replaced by `replacement`.
inline std::string WithLine(const std::string& text, int line, std::string_view replacement) {
  const std::size_t start = StartOfLine(text, line);
  const std::size_t end = text.find("\r\n", start);
  return text.substr(0, start) + std::string(replacement) + text.substr(end);
}

// The first `lines` lines of `text`, each with its CR LF.
inline std::string FirstLines(const std::string& text, int lines) {
  std::size_t end = 0;
  for (int k = 0; k < lines; ++k) end = text.find("\r\n", end) + 2;
  return text.substr(0, end);
}

}  // namespace tav::testing
