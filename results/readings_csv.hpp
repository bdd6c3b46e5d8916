// Readings for a batch run, as CSV: freq,vrv,vrm,vz and an optional fifth column with
// the mode ("Ls", "Cs" or "Cp"). A first line without any number is a header.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tav::results {

struct ReadingLine {
  int line = 0;
  // The texts as given, to be typed into a row's boxes.
  std::string freq;
  std::string vrv;
  std::string vrm;
  std::string vz;
  std::string mode;  // "Ls", "Cs", "Cp", or empty for the run's default
};

struct ReadingsParse {
  bool ok = false;
  std::vector<ReadingLine> lines;
  int errorLine = 0;
  std::string error;
};

// The whole text of a finite decimal number ("3.6", "-1e-3", "+.5").
bool IsNumberText(std::string_view text);

// "Ls", "Cs" or "Cp" for any case of those, empty otherwise.
std::string CanonicalMode(std::string_view text);

ReadingsParse ReadReadingsCsv(std::string_view text);

}  // namespace tav::results
