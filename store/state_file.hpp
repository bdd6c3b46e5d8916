// The state file RFinit: the analyzer window's entries, the selected calibration and
// slots 1 to 6 of the slot table, carried from one run to the next. 64 lines, CR LF
// after each: 42 lines of one number, then 22 lines of six (the slot arrays in the
// order of kStateFileSlotOrder, slots 1 to 6).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "store/module1.hpp"

namespace tav::store {

inline constexpr std::string_view kStateFileName = "RFinit";
inline constexpr int kStateFileRowCount = 8;
inline constexpr std::size_t kStateFileLineCount = 64;
inline constexpr std::size_t kStateFileItemCount = 42 + 22 * 6;
// A written file is a few kilobytes; reading stops here, which leaves room for any hand
// edit while a huge or endless file costs no more than this.
inline constexpr std::size_t kMaxStateFileBytes = std::size_t{1} << 20;

// The three readings of one analyzer row, in file order.
struct StateFileRow {
  double Vz = 0;
  double Vrm = 0;
  double Vrv = 0;
  friend bool operator==(const StateFileRow&, const StateFileRow&) = default;
};

// Everything of the file but the slot table, which is read and written in Module1.
// Row arrays are indexed by row number, 1 to 8, like the analyzer's own arrays.
struct StateFileValues {
  double Rm = 0;                        // line 1
  double Req = 0;                       // line 2
  std::int32_t CalibNumber = 0;         // line 3
  std::array<double, 11> Freq{};        // lines 4 to 11
  std::array<StateFileRow, 11> Rows{};  // lines 12 to 35
  double K1 = 0, K2 = 0, K3 = 0;        // lines 36 to 38
  double Vos1 = 0, Vos2 = 0, Vos3 = 0;  // lines 39 to 41
  double Vs = 0;                        // line 42
  friend bool operator==(const StateFileValues&, const StateFileValues&) = default;
};

// Reads the items of `bytes` into `values` and into slots 1 to 6 of `module`'s slot
// table, in file order; returns how many were read (at most kStateFileItemCount).
// Whatever lies past the end of the bytes keeps the value it had. Row readings pass
// through one set of working readings, as in the window: a row whose reading lies past
// the end takes the reading of the row before it (row 1 keeps its own).
std::size_t ParseStateFile(std::string_view bytes, StateFileValues& values, Module1& module);

// The complete file text. Doubles in NumberToText form; a value that is no finite number
// is written as 0, which is what any reader makes of it anyway.
std::string FormatStateFile(const StateFileValues& values, const Module1& module);

// The bytes of the state file at `path`, read in full up to a bound that no real file
// comes near; past it the file counts as ended. A missing or unreadable file, or one
// that is not a regular file, gives no bytes.
std::string ReadStateFileBytes(const std::filesystem::path& path);

// ReadStateFileBytes, then ParseStateFile. Returns the number of items read.
std::size_t LoadStateFile(const std::filesystem::path& path, StateFileValues& values, Module1& module);

// Writes the file so that it is either replaced whole or left as it was (see
// AtomicFile); creates the file's directory when it is missing. On failure `reason`,
// when given, says which file and why.
bool SaveStateFile(const std::filesystem::path& path, const StateFileValues& values, const Module1& module,
                   std::string* reason = nullptr);

}  // namespace tav::store
