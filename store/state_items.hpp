// The item level of the state file: numbers in sequence, each item ended by a comma or
// a line end (CR LF, a lone CR or a lone LF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tav::store {

class StateItemReader {
 public:
  // The reader only views `bytes`; they must outlive it.
  explicit StateItemReader(std::string_view bytes) : bytes_(bytes) {}

  // Reads the next item. An empty item or text that is no number reads as 0. Once the
  // bytes have ended every read fails and leaves `target` unchanged.
  bool read(double& target);
  // A calibration number: the item is read as a double, then made an integer by
  // RoundToInt32.
  bool read(std::int32_t& target);

  bool atEnd() const { return pos_ >= bytes_.size(); }
  std::size_t itemsRead() const { return items_; }

 private:
  std::string_view next();

  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::size_t items_ = 0;
};

// The nearest integer, an exact half going to the even neighbour (as the desktop
// platform's own integer conversion does). NaN and values outside the 32-bit range
// give 0.
std::int32_t RoundToInt32(double value);

}  // namespace tav::store
