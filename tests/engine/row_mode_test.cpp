#include "engine/row_mode.hpp"

#include <gtest/gtest.h>

namespace tav::engine {
namespace {

TEST(RowModeTest, CaptionsNameTheirModes) {
  const struct {
    RowMode mode;
    const char* caption;
    const char* resistance;
    const char* factor;
    RowMode next;
  } modes[] = {{RowMode::Ls, "Ls", "Rs", "Q", RowMode::Cs},
               {RowMode::Cs, "Cs", "Rs", "D", RowMode::Cp},
               {RowMode::Cp, "Cp", "Rp", "D", RowMode::Ls}};
  for (const auto& m : modes) {
    EXPECT_EQ(Caption(m.mode), m.caption);
    EXPECT_EQ(CaptionsOf(m.mode).resistance, m.resistance);
    EXPECT_EQ(CaptionsOf(m.mode).factor, m.factor);
    EXPECT_EQ(RowModeOf(m.caption), m.mode);
    EXPECT_EQ(NextRowMode(m.mode), m.next);
  }
}

TEST(RowModeTest, OnlyTheExactCaptionsAreModes) {
  // "Ls " is the designer's text over the L/C cell, not a caption of the mode button.
  for (const char* text : {"", "ls", "LS", "Ls ", " Ls", "Lp", "C"})
    EXPECT_FALSE(RowModeOf(text)) << '"' << text << '"';
}

}  // namespace
}  // namespace tav::engine
