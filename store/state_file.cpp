/*
 * Turns the state values and the slot table into text and back. The text holds no names, so an
 * item is known only by its position: ParseStateFile and FormatStateFile must walk the same fields
 * in the same order. Loading reads bytes and then parses them; saving formats first and hands the
 * finished text to WriteFileAtomically.
 */
#include "store/state_file.hpp"

#include <cmath>
#include <system_error>

#include "engine/number_text.hpp"
#include "store/file_io.hpp"
#include "store/state_items.hpp"

namespace tav::store {

namespace {

void appendNumber(std::string& out, double value) {
  out.append(std::isfinite(value) ? engine::NumberToText(value) : std::string("0"));
}

void appendLine(std::string& out, double value) {
  appendNumber(out, value);
  out.append("\r\n");
}

}  // namespace

std::size_t ParseStateFile(std::string_view bytes, StateFileValues& values, Module1& module) {
  StateItemReader in(bytes);
  in.read(values.Rm);
  in.read(values.Req);
  in.read(values.CalibNumber);
  for (int r = 1; r <= kStateFileRowCount; ++r) in.read(values.Freq[r]);
  // Carries readings from row to row. If the items end after row 3's Vz, row 3 gets that Vz with
  // row 2's Vrm and Vrv, and rows 4 to 8 repeat row 3. With no items at all, rows 2 to 8 still
  // become copies of row 1.
  StateFileRow working = values.Rows[1];
  for (int r = 1; r <= kStateFileRowCount; ++r) {
    in.read(working.Vz);
    in.read(working.Vrm);
    in.read(working.Vrv);
    values.Rows[r] = working;
  }
  for (double* v : {&values.K1, &values.K2, &values.K3, &values.Vos1, &values.Vos2, &values.Vos3, &values.Vs}) {
    in.read(*v);
  }
  for (const SlotArrayRef& ref : kStateFileSlotOrder) {
    SlotArray& array = module.*ref.array;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) in.read(array[slot]);
  }
  return in.itemsRead();
}

std::string FormatStateFile(const StateFileValues& values, const Module1& module) {
  std::string out;
  out.reserve(2048);
  appendLine(out, values.Rm);
  appendLine(out, values.Req);
  // An integer is always finite, so it needs no check by appendNumber.
  out.append(engine::NumberToText(values.CalibNumber)).append("\r\n");
  for (int r = 1; r <= kStateFileRowCount; ++r) appendLine(out, values.Freq[r]);
  for (int r = 1; r <= kStateFileRowCount; ++r) {
    appendLine(out, values.Rows[r].Vz);
    appendLine(out, values.Rows[r].Vrm);
    appendLine(out, values.Rows[r].Vrv);
  }
  for (double v : {values.K1, values.K2, values.K3, values.Vos1, values.Vos2, values.Vos3, values.Vs}) {
    appendLine(out, v);
  }
  for (const SlotArrayRef& ref : kStateFileSlotOrder) {
    const SlotArray& array = module.*ref.array;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
      // The comma goes between slots only; one after the last would read back as an extra item and
      // shift all that follow.
      if (slot != kFirstSlot) out.push_back(',');
      appendNumber(out, array[slot]);
    }
    out.append("\r\n");
  }
  return out;
}

std::string ReadStateFileBytes(const std::filesystem::path& path) {
  return ReadFilePrefix(path, kMaxStateFileBytes).value_or(std::string());
}

std::size_t LoadStateFile(const std::filesystem::path& path, StateFileValues& values, Module1& module) {
  return ParseStateFile(ReadStateFileBytes(path), values, module);
}

bool SaveStateFile(const std::filesystem::path& path, const StateFileValues& values, const Module1& module,
                   std::string* reason) {
  const std::filesystem::path dir = path.parent_path();
  // A bare file name has no parent path, so there is no directory to create.
  if (!dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);  // a failure shows in the write below
  }
  return WriteFileAtomically(path, FormatStateFile(values, module), reason);
}

}  // namespace tav::store
