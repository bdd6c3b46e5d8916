// A window to try the renderer on: a Form with one control of every kind, handlers as
// the program's windows have them, and a fixture that shows it through a QtRenderer.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "qt/qt_renderer.hpp"
#include "toolkit/design.hpp"

namespace tav::qt::sample {

using toolkit::Align;
using toolkit::Border;
using toolkit::Color;
using toolkit::ControlKind;
using toolkit::makeControl;
using toolkit::SystemColor;

inline constexpr Color kYellow = Color::fromRgb(0xFFFFC0);
inline constexpr Color kGrey = Color::fromRgb(0xE0E0E0);
inline constexpr Color kWhite = Color::fromRgb(0xFFFFFF);

// Positions and sizes are in twips, 15 to a pixel: Freq1 at 480, 720 with size 975 by 345 is drawn
// at 32, 48 with size 65 by 23. Tests find controls by these names, so a renamed control breaks
// them.
inline toolkit::FormDesign sampleDesign() {
  toolkit::FormDesign f;
  f.name = "Sample";
  f.caption = "Sample window";
  f.clientWidth = 4800;
  f.clientHeight = 3000;
  f.resizable = false;
  f.maximizeButton = false;
  f.font.italic = true;
  f.description = "a window to try the renderer on";

  auto freq = makeControl("Freq1", ControlKind::TextBox, 480, 720, 975, 345, "Freq1", "row 1 frequency, MHz");
  freq.back = kYellow;
  freq.align = Align::Center;
  freq.border = Border::Standard;
  f.controls.push_back(freq);

  // Starts at 1440 twips while Freq1 ends at 1455, so the two boxes share one column of pixels.
  auto upper = makeControl("Uppertxt", ControlKind::TextBox, 1440, 720, 855, 345, "0", "a box that capitalises");
  upper.border = Border::None;
  f.controls.push_back(upper);

  // The text is stored with "\r\n", but the widget shows line feeds alone: the tests compare it
  // with "one\ntwo".
  auto notes = makeControl("Notes", ControlKind::TextBox, 120, 2400, 2400, 480, "one\r\ntwo", "notes");
  notes.multiline = true;
  f.controls.push_back(notes);

  auto header = makeControl("Label3", ControlKind::Label, 480, 360, 975, 375, " MHz");
  header.back = kGrey;
  header.align = Align::Center;
  header.border = Border::Single;
  f.controls.push_back(header);

  auto cell = makeControl("Z1", ControlKind::Label, 2400, 720, 975, 345, "- - - ", "row 1 impedance magnitude, ohms");
  cell.back = kWhite;
  cell.align = Align::Right;
  cell.border = Border::Single;
  f.controls.push_back(cell);

  auto plain = makeControl("Label40", ControlKind::Label, 120, 1920, 615, 255, "Vsg");
  plain.back = Color::system(SystemColor::ThreeDLight);
  plain.font.points = 9.75;
  f.controls.push_back(plain);

  f.controls.push_back(makeControl("Command1", ControlKind::CommandButton, 3480, 720, 735, 345, "Ls", "row 1 mode"));
  f.controls.push_back(makeControl("btnRun", ControlKind::CommandButton, 3480, 1200, 855, 375, "Run", "long run"));
  f.controls.push_back(makeControl("btnClose", ControlKind::CommandButton, 3600, 2520, 855, 375, "Close"));
  f.controls.push_back(makeControl("opt1", ControlKind::OptionButton, 120, 1200, 1095, 375, "1"));
  f.controls.push_back(makeControl("opt2", ControlKind::OptionButton, 120, 1560, 1095, 375, " 2"));
  f.controls.push_back(makeControl("ProgressBar1", ControlKind::ProgressBar, 1440, 1200, 1095, 255, "", "progress"));
  // Zero height makes the line level; its box is still one pixel thick.
  f.controls.push_back(makeControl("Line1", ControlKind::Line, 120, 2280, 4560, 0, ""));

  auto hidden = makeControl("Text1", ControlKind::TextBox, 2520, 0, 1095, 300, "TotalErr", "final error");
  hidden.visible = false;
  f.controls.push_back(hidden);

  // With no items of its own this entry is a command that runs at once; myHelp is the first real
  // menu, the one F10 opens.
  f.menus.push_back({"menuCalibrate", "Calibrate", {}, ""});
  f.menus.push_back(
      {"myHelp", "Help", {{"menuHelp", "Help", {}, ""}, {"menuAbout", "About", {}, ""}}, "help and about"});
  return f;
}

// A window as the program writes one: a Form, its handlers, and state that outlives it.
struct SampleWindow {
  toolkit::Form form{sampleDesign()};
  int loads = 0;
  int unloads = 0;
  int freqChanges = 0;
  std::string freqSeen;
  int modeClicks = 0;
  std::vector<std::string> menuClicks;
  std::function<void()> run;  // the Click of btnRun
  bool inUpper = false;

  // The handlers keep `this` and references to controls inside `form`, so a SampleWindow must stay
  // where it was built for as long as they can run.
  SampleWindow() {
    form.onCreate = [this] {
      auto& freq = form.get<toolkit::TextBox>("Freq1");
      freq.onChange = [this, &freq] {
        ++freqChanges;
        freqSeen = freq.text();
        form.get<toolkit::Label>("Z1").setCaption("Z " + freq.text());
      };
      // Writes its box back on every change, also when nothing changes.
      auto& upper = form.get<toolkit::TextBox>("Uppertxt");
      // setText() inside the handler runs onChange again, and inUpper ends that inner call. For
      // "k1" the outer call writes "K1", the inner one returns at once, and the flag is cleared
      // for the next edit.
      upper.onChange = [this, &upper] {
        if (inUpper) return;
        inUpper = true;
        std::string s = upper.text();
        // toupper() is undefined for negative values other than EOF, so each char goes through
        // unsigned char first.
        for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        upper.setText(s);
        inUpper = false;
      };
      auto& mode = form.get<toolkit::CommandButton>("Command1");
      mode.onClick = [this, &mode] {
        ++modeClicks;
        // Goes Ls, Cs, Cp and back to Ls, so three clicks restore the first caption.
        mode.setCaption(mode.caption() == "Ls" ? "Cs" : mode.caption() == "Cs" ? "Cp" : "Ls");
      };
      // `run` is looked up at the click, so a test can set it after the window is shown; calling
      // it empty would throw.
      form.get<toolkit::CommandButton>("btnRun").onClick = [this] {
        if (run) run();
      };
      form.get<toolkit::CommandButton>("btnClose").onClick = [this] { form.close(); };
      for (const char* name : {"menuCalibrate", "myHelp", "menuHelp", "menuAbout"}) {
        // `name` is captured by value: it points to a string literal, which outlives the loop
        // variable.
        form.menu(name).onClick = [this, name] { menuClicks.emplace_back(name); };
      }
    };
    form.onLoad = [this] {
      ++loads;
      // Replaces the design's "0", which makes a finished load visible in the box.
      form.get<toolkit::TextBox>("Uppertxt").setText("LOADED");
    };
    form.onUnload = [this] { ++unloads; };
  }
};

// Model writes reach the widgets only when events are handled, so tests call this between a write
// and a look at the widget.
inline void processEvents() { QCoreApplication::processEvents(); }

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    renderer.attach(sample.form);
    sample.form.show();
  }
  // Deferred deletions wait for an event loop, which these tests do not run, so they are delivered
  // here while the sample and the renderer still exist.
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  QWidget* window() const { return renderer.window(sample.form); }
  template <class W>
  W* find(const char* name) const {
    // Gives null when there is no window, or no child with both this name and this type.
    QWidget* w = window();
    return w == nullptr ? nullptr : w->findChild<W*>(QString::fromLatin1(name));
  }
  template <class T>
  T& model(const char* name) const {
    return sample.form.get<T>(name);
  }

  // Declared before the renderer, so it is destroyed after it and the form outlives what draws it.
  SampleWindow sample;
  QtRenderer renderer;
};

}  // namespace tav::qt::sample
