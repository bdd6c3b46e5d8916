/*
 * Builds the window for choosing a divider tap: one option button for each power of two from 1 to
 * 1024, a close button and a prompt. Design turns the table rows into controls through one helper,
 * and the constructor gives the result to the form and attaches the handlers.
 */
#include "windows/frame/options_window.hpp"

#include <array>
#include <string>
#include <utility>

#include "toolkit/design.hpp"

namespace tav::frame {

namespace {

struct Placement {
  const char* name;
  const char* caption;
  int left, top, width, height;
};

// In tab order: the left column holds 1 to 32, the right column 64 to 1024.
constexpr std::array<Placement, 11> kOptions{{
    {"opt1", "1", 360, 120, 1095, 195},
    {"opt2", "2", 360, 480, 1095, 375},
    {"opt4", "4", 360, 960, 975, 375},
    {"opt8", "8", 360, 1440, 975, 375},
    {"opt16", "16", 360, 1920, 855, 375},
    {"opt32", "32", 360, 2400, 975, 375},
    {"opt64", "64", 1920, 0, 855, 375},
    {"opt128", "128", 1920, 480, 975, 375},
    {"opt256", "256", 1920, 960, 855, 375},
    {"opt512", " 512", 1920, 1440, 855, 375},
    {"opt1024", "1024", 1920, 2040, 975, 255},
}};

toolkit::ControlDesign Control(const Placement& p, toolkit::ControlKind kind, std::string description) {
  return toolkit::makeControl(p.name, kind, p.left, p.top, p.width, p.height, p.caption, std::move(description));
}

}  // namespace

OptionForm::OptionForm() : form_(Design()) {
  // The click handler is attached on creation, by a name that must match the one Design gives the
  // close button.
  form_.onCreate = [this] { form_.get<toolkit::CommandButton>("Command1").onClick = [this] { Command1_Click(); }; };
  form_.onLoad = [this] { Form_Load(); };
}

toolkit::FormDesign OptionForm::Design() {
  toolkit::FormDesign d;
  d.name = "OptionForm";
  d.caption = "Options";
  d.clientWidth = 4275;
  d.clientHeight = 3225;
  d.description = "Options: divider tap";
  for (const auto& p : kOptions) {
    std::string tap = p.caption;
    // Only the description loses the leading space: the caption stays \" 512\" while the
    // description reads \"divider tap 512\".
    if (tap.front() == ' ') tap.erase(0, 1);
    d.controls.push_back(Control(p, toolkit::ControlKind::OptionButton, "divider tap " + tap));
  }
  d.controls.push_back(
      Control({"Command1", "close", 3120, 2640, 735, 375}, toolkit::ControlKind::CommandButton, "close the options"));
  // The prompt ends at 2880 + 255 = 3135, inside the client height of 3225.
  d.controls.push_back(Control({"Label1", "Select divider tap for your circuit.", 240, 2880, 2535, 255},
                               toolkit::ControlKind::Label, "prompt"));
  return d;
}

}  // namespace tav::frame
