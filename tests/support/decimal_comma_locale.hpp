// The process in a locale whose decimal point is a comma for the length of a test, and
// back in its own afterwards. scripts/install-deps makes de_DE.UTF-8 where it can; a
// machine may well lack it, and then `active()` is false.
#pragma once

#include <clocale>
#include <string>

namespace tav::testing {

class DecimalCommaLocale {
 public:
  DecimalCommaLocale() {
    const char* old = std::setlocale(LC_ALL, nullptr);
    saved_ = old != nullptr ? old : "C";
    active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  ~DecimalCommaLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  bool active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

}  // namespace tav::testing
