// Any bytes at all as a state file: the reader must neither crash nor hang, touch only
// slots 1 to 6, and what the writer makes of the result must be a well-formed file that
// reads back whole and settles after one more round.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "store/state_file.hpp"

namespace {

using tav::store::Module1;
using tav::store::StateFileValues;

void check(bool ok) {
  if (!ok) std::abort();
}

void checkWellFormed(const std::string& text) {
  check(text.find_first_not_of("0123456789.-+E,\r\n") == std::string::npos);
  std::size_t lines = 0, commas = 0, start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string_view line(text.data() + start, end - start);
    check(!line.empty() && line.find('\r') == std::string_view::npos && line.find('\n') == std::string_view::npos);
    for (char c : line) commas += c == ',' ? 1 : 0;
    ++lines;
  }
  check(start == text.size());
  check(lines == tav::store::kStateFileLineCount);
  check(commas == 22 * 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  StateFileValues values;
  Module1 module;
  check(tav::store::ParseStateFile(bytes, values, module) <= tav::store::kStateFileItemCount);
  for (const auto& ref : tav::store::kStateFileSlotOrder) {
    const auto& array = module.*ref.array;
    check(array[0] == 0);
    for (int k = tav::store::kLastSlot + 1; k < static_cast<int>(array.size()); ++k) check(array[k] == 0);
  }
  check(module.Rline == 0 && module.Req == 0);

  const std::string text = tav::store::FormatStateFile(values, module);
  checkWellFormed(text);
  StateFileValues again;
  Module1 moduleAgain;
  check(tav::store::ParseStateFile(text, again, moduleAgain) == tav::store::kStateFileItemCount);
  const std::string text2 = tav::store::FormatStateFile(again, moduleAgain);
  StateFileValues third;
  Module1 moduleThird;
  tav::store::ParseStateFile(text2, third, moduleThird);
  check(tav::store::FormatStateFile(third, moduleThird) == text2);
  return 0;
}
