// The window toolkit as plain C++: windows and controls whose behaviour the program's
// windows are written against. A renderer (qt/) draws them and feeds user input
// back; tests and tavrelle-cli drive them without any display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tav::toolkit {

enum class ControlKind { TextBox, Label, CommandButton, OptionButton, ProgressBar, Line };

enum class SystemColor { ThreeDLight, WindowBackground, WindowText, ButtonFace };

// Either a fixed RGB colour or a colour taken from the desktop's palette by role.
struct Color {
  bool isSystem = true;
  SystemColor role = SystemColor::WindowBackground;
  std::uint32_t rgb = 0;  // 0xRRGGBB when !isSystem

  static constexpr Color fromRgb(std::uint32_t value) { return {false, SystemColor::WindowBackground, value}; }
  static constexpr Color system(SystemColor r) { return {true, r, 0}; }
  friend bool operator==(const Color&, const Color&) = default;
};

// "#RRGGBB" for a fixed colour, the role name for a system colour.
std::string toString(const Color& c);

// What screen readers hear of a control beyond its name: the words first, then its
// design name in brackets, "row 3 impedance magnitude, ohms [Z3]"; a note on what it
// shows now comes between them, "... ohms. |Z| 51.23 … 51.57 Ω, 95 % [Z3]".
std::string AccessibleText(std::string_view name, std::string_view description, std::string_view note = {});

// The keys a window may answer beyond typing into a box and moving between controls.
enum class Key { F1, F9, Escape, CtrlW, Enter };

enum class Align { Left, Center, Right };
enum class Border { None, Single, Standard };

struct Font {
  std::string family = "MS Sans Serif";
  double points = 12.0;
  bool italic = false;
  bool bold = false;
  bool platformDefault = false;  // the desktop's own default font instead of the above
  friend bool operator==(const Font&, const Font&) = default;
};

// One control of a window's design. Positions and sizes are twips from the top left
// corner of the client area. For a Line, (left, top) is one end and
// (left + width, top + height) the other.
struct ControlDesign {
  std::string name;
  ControlKind kind = ControlKind::Label;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::string text;  // caption of labels and buttons, initial text of text boxes
  Color back = Color::system(SystemColor::WindowBackground);
  Color fore = Color::system(SystemColor::WindowText);
  Font font;
  Align align = Align::Left;
  Border border = Border::None;
  bool visible = true;
  bool multiline = false;       // text boxes: several lines with scroll bars
  bool keepsSelection = false;  // text boxes: selection stays shown when unfocused
  bool fillsWindow = false;     // follows the size of a resizable window's client area
  bool tabStop = true;          // false: Tab passes it by; a click still gives it the focus
  std::string tabAfter;         // Tab reaches it right after this control, not in design order
  std::string description;      // what a screen reader says after the name: "row 3 Vrm reading, volts"
};

struct MenuDesign {
  std::string name;
  std::string caption;
  std::vector<MenuDesign> items;  // a top-level entry with items opens a submenu
  std::string description;
};

// A key combination that runs a command of the window: a menu item, whose menu then
// shows the keys beside it, or a command of its own for a window without a menu.
struct KeyDesign {
  std::string command;  // a menu item's name, or the name of a command of its own
  std::string keys;     // as a person writes them: "Ctrl+R"
  std::string description;
};

struct FormDesign {
  std::string name;
  std::string caption;
  int clientWidth = 0;  // twips
  int clientHeight = 0;
  Font font;
  bool resizable = true;
  bool maximizeButton = true;
  bool minimizeButton = true;
  bool centred = true;
  std::vector<ControlDesign> controls;
  std::vector<MenuDesign> menus;
  std::vector<KeyDesign> keys;
  std::string description;
};

class Form;
class Control;
class MenuItem;

// What a renderer hears from a window model.
class FormObserver {
 public:
  virtual ~FormObserver() = default;
  virtual void controlChanged(Control& control) = 0;    // text, caption, colour, value...
  virtual void formOpened(Form& form) = 0;              // controls exist, Load has run
  virtual void formClosed(Form& form) = 0;              // controls are about to go
  virtual void formRaised(Form& form) = 0;              // shown again while open
  virtual void focusRequested(Control& /*control*/) {}  // code moved the keyboard focus
};

class Control {
 public:
  Control(Form& form, const ControlDesign& design);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const ControlDesign& design() const { return design_; }
  const std::string& name() const { return design_.name; }
  ControlKind kind() const { return design_.kind; }
  Form& form() const { return form_; }
  // Its place in the form's controls(): a view keeps what it binds to a control by it.
  std::size_t index() const { return index_; }

  bool visible() const { return visible_; }
  void setVisible(bool v);

  // AccessibleText of its name, description and note.
  std::string accessibleDescription() const;

  // A note on what the control shows now, beyond its design: the view gives it as the
  // tooltip, and screen readers hear it after the description. Empty as it starts.
  const std::string& note() const { return note_; }
  void setNote(std::string note);

  // Gives the control the keyboard focus of its window, as code does.
  void setFocus();

 protected:
  void notify();
  // The note changed without telling the view; whether it changed.
  bool assignNote(std::string&& note);

 private:
  friend class Form;
  Form& form_;
  const ControlDesign& design_;
  bool visible_;
  std::string note_;
  std::size_t index_ = 0;
};

class TextBox final : public Control {
 public:
  TextBox(Form& form, const ControlDesign& design);

  const std::string& text() const { return text_; }
  // A write from code: the view follows, then the Change handler runs inside the write.
  // Every write runs the handler, also one of the text already shown, so the field
  // behind a box always ends as the parse of its text.
  void setText(std::string text);
  // An edit typed by the user, reported by the renderer: the handler runs, the view is
  // not written back (it already shows the text, with the user's cursor in it).
  void userEdit(std::string text);

  std::function<void()> onChange;

  // For a box whose text is read as a value: `warning` says what is wrong with a text
  // (empty for a text that is fine). From now on every text the box takes, from code or
  // from the user, becomes its note and sets its mark, before the change handler runs.
  // The text it holds is checked at once, without a word to the view: set it while
  // binding the window's controls, before the view shows them.
  void setTextWarning(std::function<std::string(std::string_view text)> warning);
  // Whether the box's text has a warning: the view marks the box.
  bool warned() const { return warned_; }

 private:
  // Whether the note or the mark changed.
  bool checkText();

  std::string text_;
  std::function<std::string(std::string_view)> textWarning_;
  bool warned_ = false;
};

class Label final : public Control {
 public:
  Label(Form& form, const ControlDesign& design);
  const std::string& caption() const { return caption_; }
  void setCaption(std::string caption);
  const Color& backColor() const { return back_; }
  void setBackColor(Color c);

 private:
  std::string caption_;
  Color back_;
};

class CommandButton final : public Control {
 public:
  CommandButton(Form& form, const ControlDesign& design);
  const std::string& caption() const { return caption_; }
  void setCaption(std::string caption);
  // A click, from the user or a test: runs the Click handler.
  void click();
  std::function<void()> onClick;

 private:
  std::string caption_;
};

class OptionButton final : public Control {
 public:
  OptionButton(Form& form, const ControlDesign& design);
  const std::string& caption() const { return design().text; }
  bool checked() const { return checked_; }
  // Selecting one option button clears every other one of its window.
  void setChecked(bool on);
  void click() { setChecked(true); }

 private:
  bool checked_ = false;
};

class ProgressBar final : public Control {
 public:
  ProgressBar(Form& form, const ControlDesign& design);
  float min() const { return min_; }
  float max() const { return max_; }
  float value() const { return value_; }
  void setMin(float v);
  void setMax(float v);
  void setValue(float v);

 private:
  float min_ = 0.0f;
  float max_ = 100.0f;
  float value_ = 0.0f;
};

class Line final : public Control {
 public:
  Line(Form& form, const ControlDesign& design) : Control(form, design) {}
};

class MenuItem {
 public:
  MenuItem(const MenuDesign& design);
  const MenuDesign& design() const { return design_; }
  const std::string& name() const { return design_.name; }
  const std::string& caption() const { return design_.caption; }
  std::vector<std::unique_ptr<MenuItem>>& items() { return items_; }
  void click();
  std::function<void()> onClick;

 private:
  const MenuDesign& design_;
  std::vector<std::unique_ptr<MenuItem>> items_;
};

class ControlNotFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A window: its design, and while it is open, its controls and menus.
// Closing discards the controls; the window's own state lives in the class that owns
// the Form. Opening again builds the controls afresh from the design.
class Form {
 public:
  explicit Form(FormDesign design);
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  ~Form();

  const FormDesign& design() const { return design_; }
  const std::string& name() const { return design_.name; }
  bool isOpen() const { return open_; }

  // Shows the window: when closed, builds the controls, runs `onCreate` (to bind
  // handlers) and `onLoad`, then tells the observer; when open, only raises it.
  void show();
  // Closes the window: runs `onUnload`, tells the observer, discards the controls.
  void close();

  std::function<void()> onCreate;
  std::function<void()> onLoad;
  std::function<void()> onUnload;
  // Runs after the window has closed (the program uses it to end after the last one).
  std::function<void()> onClosed;

  // A key pressed while the window is active, `focus` the control that has the focus
  // (null for none). True when the window acted on it; false lets the key do what it
  // does anyway (Enter in a box: nothing). Nothing happens while the window is closed.
  bool pressKey(Key key, Control* focus = nullptr);
  // Answers pressKey; a window and then the program may each chain theirs.
  std::function<bool(Key key, Control* focus)> onKey;

  // Controls in design order; empty while closed.
  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
  const std::vector<std::unique_ptr<MenuItem>>& menus() const { return menus_; }
  // The commands of the design's keys that no menu item carries; found by findMenu too.
  const std::vector<std::unique_ptr<MenuItem>>& keyCommands() const { return keyCommands_; }

  // The control that has (or last had) the window's keyboard focus; null while closed
  // or when none has had it since the window opened.
  Control* focused() const { return focused_; }
  // The renderer's word that the user moved the focus to `control` (null: to no control).
  void noteFocus(Control* control) { focused_ = control; }

  Control* find(std::string_view name) const;
  MenuItem* findMenu(std::string_view name) const;
  template <class T>
  T& get(std::string_view name) const {
    auto* c = dynamic_cast<T*>(find(name));
    if (c == nullptr) throw ControlNotFound("no such control: " + std::string(name));
    return *c;
  }
  MenuItem& menu(std::string_view name) const;

  void setObserver(FormObserver* observer) { observer_ = observer; }
  FormObserver* observer() const { return observer_; }

 private:
  friend class Control;
  friend class OptionButton;
  FormDesign design_;
  bool open_ = false;
  std::vector<std::unique_ptr<Control>> controls_;
  // Name to index in controls_, first of a name wins; keys view the controls' own names.
  std::unordered_map<std::string_view, std::size_t> byName_;
  std::vector<std::unique_ptr<MenuItem>> menus_;
  std::vector<MenuDesign> keyCommandDesigns_;
  std::vector<std::unique_ptr<MenuItem>> keyCommands_;
  Control* focused_ = nullptr;
  FormObserver* observer_ = nullptr;
};

}  // namespace tav::toolkit
