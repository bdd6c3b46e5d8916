/*
 * Compares the options window's design with a table of its controls, then works the window through
 * clicks and closing. The selection lives only in the open form: one option excludes the others,
 * and both ways of closing discard it. Each window test begins with a freshly made form that is
 * already shown.
 */
#include "windows/frame/options_window.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav::frame {
namespace {

using toolkit::ControlKind;

// One control of the design: its identity, its text, and its position and size in the design's
// units.
struct Expected {
  const char* name;
  ControlKind kind;
  const char* caption;
  int left, top, width, height;
};

// In tab order.
const std::vector<Expected> kLayout = {
    {"opt1", ControlKind::OptionButton, "1", 360, 120, 1095, 195},
    {"opt2", ControlKind::OptionButton, "2", 360, 480, 1095, 375},
    {"opt4", ControlKind::OptionButton, "4", 360, 960, 975, 375},
    {"opt8", ControlKind::OptionButton, "8", 360, 1440, 975, 375},
    {"opt16", ControlKind::OptionButton, "16", 360, 1920, 855, 375},
    {"opt32", ControlKind::OptionButton, "32", 360, 2400, 975, 375},
    {"opt64", ControlKind::OptionButton, "64", 1920, 0, 855, 375},
    {"opt128", ControlKind::OptionButton, "128", 1920, 480, 975, 375},
    {"opt256", ControlKind::OptionButton, "256", 1920, 960, 855, 375},
    {"opt512", ControlKind::OptionButton, " 512", 1920, 1440, 855, 375},
    {"opt1024", ControlKind::OptionButton, "1024", 1920, 2040, 975, 255},
    {"Command1", ControlKind::CommandButton, "close", 3120, 2640, 735, 375},
    {"Label1", ControlKind::Label, "Select divider tap for your circuit.", 240, 2880, 2535, 255},
};

// Controls are compared by index, so their order, which is the tab order, is checked along with
// their properties.
TEST(OptionFormDesign, WindowAndControlsAsDesigned) {
  const toolkit::FormDesign d = OptionForm::Design();
  EXPECT_EQ(d.name, "OptionForm");
  EXPECT_EQ(d.caption, "Options");
  EXPECT_EQ(d.clientWidth, 4275);
  EXPECT_EQ(d.clientHeight, 3225);
  EXPECT_TRUE(d.centred);
  EXPECT_TRUE(d.resizable);
  EXPECT_TRUE(d.menus.empty());
  // Guards the loop below, which uses kLayout's indexes on d.controls.
  ASSERT_EQ(d.controls.size(), kLayout.size());
  for (std::size_t i = 0; i < kLayout.size(); ++i) {
    const Expected& e = kLayout[i];
    const toolkit::ControlDesign& c = d.controls[i];
    // Adds the control's name to each failure in this round of the loop.
    SCOPED_TRACE(e.name);
    EXPECT_EQ(c.name, e.name);
    EXPECT_EQ(c.kind, e.kind);
    EXPECT_EQ(c.text, e.caption);
    EXPECT_EQ(c.left, e.left);
    EXPECT_EQ(c.top, e.top);
    EXPECT_EQ(c.width, e.width);
    EXPECT_EQ(c.height, e.height);
    EXPECT_TRUE(c.visible);
    EXPECT_FALSE(c.description.empty());
  }
}

class OptionFormTest : public ::testing::Test {
 protected:
  // Shown before each test, because the tests click controls and read selections as a user would
  // in an open window.
  void SetUp() override { options.form().show(); }
  toolkit::OptionButton& option(const std::string& name) { return options.form().get<toolkit::OptionButton>(name); }
  // Collects the checked options in the form's control order. It returns all of them, so a second
  // option left on would fail the comparisons with a single name.
  std::vector<std::string> checked() {
    std::vector<std::string> names;
    for (const auto& c : options.form().controls()) {
      // The cast gives null for the label and the command button, which are thereby skipped.
      auto* o = dynamic_cast<toolkit::OptionButton*>(c.get());
      if (o != nullptr && o->checked()) names.push_back(o->name());
    }
    return names;
  }

  OptionForm options;
};

TEST_F(OptionFormTest, OpensWithNothingSelectedAndTheDesignCaptions) {
  EXPECT_TRUE(checked().empty());
  // The leading space belongs to the caption and must reach the control untrimmed.
  EXPECT_EQ(option("opt512").caption(), " 512");
  EXPECT_EQ(options.form().get<toolkit::CommandButton>("Command1").caption(), "close");
  EXPECT_EQ(options.form().get<toolkit::Label>("Label1").caption(), "Select divider tap for your circuit.");
}

// Starts in the first column, goes to the second and comes back, so the options must exclude one
// another across both columns.
TEST_F(OptionFormTest, OneTapSelectedAtATime) {
  option("opt8").click();
  EXPECT_EQ(checked(), std::vector<std::string>{"opt8"});
  option("opt1024").click();
  EXPECT_EQ(checked(), std::vector<std::string>{"opt1024"});
  option("opt1").click();
  EXPECT_EQ(checked(), std::vector<std::string>{"opt1"});
}

// The form object outlives its closing, so an empty selection after show() means that opening
// resets the controls.
TEST_F(OptionFormTest, CloseButtonClosesAndTheSelectionIsNotKept) {
  option("opt256").click();
  options.form().get<toolkit::CommandButton>("Command1").click();
  EXPECT_FALSE(options.form().isOpen());
  options.form().show();
  EXPECT_TRUE(checked().empty());
}

// Closes the form directly and not through Command1, so discarding the selection cannot depend on
// the button's handler.
TEST_F(OptionFormTest, SystemCloseBoxAlsoDiscardsTheSelection) {
  option("opt64").click();
  options.form().close();
  options.form().show();
  EXPECT_TRUE(checked().empty());
  // The close button is bound afresh on every opening.
  options.form().get<toolkit::CommandButton>("Command1").click();
  EXPECT_FALSE(options.form().isOpen());
}

}  // namespace
}  // namespace tav::frame
