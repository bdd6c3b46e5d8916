// An open analyzer window with its own Module1, driven as a user drives it.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "store/module1.hpp"
#include "windows/analyzer/analyzer_window.hpp"

namespace tav::analyzer::testing {

// What a row shows after an evaluation, cell by cell.
struct RowTexts {
  // read() fills these by position, and all are strings, so a member moved or inserted here must
  // be moved or inserted there as well; the compiler would not notice a swap.
  std::string z, angZ, r, x, rsp, rs, lsp, lc, qd, dq, swl, ro, angleColor;
  friend bool operator==(const RowTexts&, const RowTexts&) = default;
  friend void PrintTo(const RowTexts& t, std::ostream* os) {
    *os << "{Z " << t.z << " | AngZ " << t.angZ << " | R " << t.r << " | X " << t.x << " | " << t.rsp << " " << t.rs
        << " | " << t.lsp << " " << t.lc << " | " << t.qd << " " << t.dq << " | SWR " << t.swl << " | Rho " << t.ro
        << " | " << t.angleColor << "}";
  }
};

class AnalyzerWindowTest : public ::testing::Test {
 protected:
  // Must stay declared before `window`, which is constructed with it; members are destroyed in
  // reverse order, so it also outlives the window.
  store::Module1 module1;
  AnalyzerWindow window{module1};

  void SetUp() override { window.form().show(); }

  toolkit::TextBox& box(std::string_view name) { return window.form().get<toolkit::TextBox>(name); }
  toolkit::Label& label(std::string_view name) { return window.form().get<toolkit::Label>(name); }
  toolkit::CommandButton& button(std::string_view name) { return window.form().get<toolkit::CommandButton>(name); }
  toolkit::CommandButton& modeButton(int row) { return button("Command" + std::to_string(row)); }

  // Goes through userEdit, the path of a user's typing, rather than setting the text directly.
  void type(std::string_view name, std::string text) { box(name).userEdit(std::move(text)); }

  // The parameters of the worked examples: Rm 51.4, Req 95000, K1 = K2 = K3 = 1.
  void typeWorkedParameters() {
    type("Rline", "51.4");
    type("ReqTxt", "95000");
    type("Kv1txt", "1");
    type("Kv2txt", "1");
    type("Kv3txt", "1");
  }

  // Rows count from 1, as in the control names: row 3 fills Freq3, Vrv3txt, Vrm3txt and Vz3txt.
  void typeRow(int row, std::string freq, std::string vrv, std::string vrm, std::string vz) {
    const std::string d = std::to_string(row);
    type("Freq" + d, std::move(freq));
    type("Vrv" + d + "txt", std::move(vrv));
    type("Vrm" + d + "txt", std::move(vrm));
    type("Vz" + d + "txt", std::move(vz));
  }

  // The clicks are counted from the mode the row is in now, so the result depends on earlier
  // clicks; 0 leaves it alone.
  void clickMode(int row, int times) {
    for (int k = 0; k < times; ++k) modeButton(row).click();
  }

  // Takes the captions on display, not the numbers in the window's state, so two results are equal
  // only if they look the same, including the background colour of the angle cell.
  RowTexts read(int row) {
    const std::string d = std::to_string(row);
    return {label("Z" + d).caption(),
            label("AngZ" + d).caption(),
            label("R" + d + "lab").caption(),
            label("X" + d).caption(),
            label("Rsp" + d).caption(),
            label("Rs" + d).caption(),
            label("Lsp" + d).caption(),
            label("LC" + d).caption(),
            label("QD" + d).caption(),
            label("DQ" + d).caption(),
            label("SWL" + d).caption(),
            label("RO" + d).caption(),
            toolkit::toString(label("AngZ" + d).backColor())};
  }
};

}  // namespace tav::analyzer::testing
