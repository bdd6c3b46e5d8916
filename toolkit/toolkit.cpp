#include "toolkit/toolkit.hpp"

#include <array>
#include <cstdio>

namespace tav::toolkit {

std::string toString(const Color& c) {
  if (c.isSystem) {
    switch (c.role) {
      case SystemColor::ThreeDLight:
        return "3DLight";
      case SystemColor::WindowBackground:
        return "WindowBackground";
      case SystemColor::WindowText:
        return "WindowText";
      case SystemColor::ButtonFace:
        return "ButtonFace";
    }
  }
  // Room for '#', six digits and the terminating null. The mask keeps the number to six digits:
  // 0xFF00FF80 gives "#00FF80".
  std::array<char, 8> buf{};
  std::snprintf(buf.data(), buf.size(), "#%06X", static_cast<unsigned>(c.rgb & 0xFFFFFFu));
  return buf.data();
}

// design_ is a reference into the form's own design, so that design has to outlive the control.
// Visibility is copied, and later changes leave the design as it was.
Control::Control(Form& form, const ControlDesign& design) : form_(form), design_(design), visible_(design.visible) {}

void Control::setVisible(bool v) {
  visible_ = v;
  notify();
}

std::string AccessibleText(std::string_view name, std::string_view description, std::string_view note) {
  std::string text(description);
  if (!note.empty()) text.append(text.empty() ? "" : ". ").append(note);
  if (!name.empty()) text.append(text.empty() ? "[" : " [").append(name).append("]");
  return text;
}

std::string Control::accessibleDescription() const { return AccessibleText(design_.name, design_.description, note_); }

void Control::setNote(std::string note) {
  // An unchanged note stays silent, unlike the other setters, which notify on every call.
  if (note == note_) return;
  note_ = std::move(note);
  notify();
}

bool Control::assignNote(std::string&& note) {
  if (note == note_) return false;
  note_ = std::move(note);
  return true;
}

void Control::setFocus() {
  form_.focused_ = this;
  if (form_.observer_ != nullptr) form_.observer_->focusRequested(*this);
}

void Control::notify() {
  if (form_.observer_ != nullptr) form_.observer_->controlChanged(*this);
}

TextBox::TextBox(Form& form, const ControlDesign& design) : Control(form, design), text_(design.text) {}

void TextBox::setText(std::string text) {
  text_ = std::move(text);
  checkText();
  notify();
  if (onChange) onChange();
}

void TextBox::userEdit(std::string text) {
  text_ = std::move(text);
  // The view shows the text already; only a changed note or mark is news to it.
  if (checkText()) notify();
  if (onChange) onChange();
}

void TextBox::setTextWarning(std::function<std::string(std::string_view text)> warning) {
  textWarning_ = std::move(warning);
  checkText();
}

bool TextBox::checkText() {
  if (!textWarning_) return false;
  std::string warning = textWarning_(text_);
  const bool warned = !warning.empty();
  const bool changed = warned != warned_;
  warned_ = warned;
  return assignNote(std::move(warning)) || changed;
}

Label::Label(Form& form, const ControlDesign& design)
    : Control(form, design), caption_(design.text), back_(design.back) {}

void Label::setCaption(std::string caption) {
  caption_ = std::move(caption);
  notify();
}

void Label::setBackColor(Color c) {
  back_ = c;
  notify();
}

CommandButton::CommandButton(Form& form, const ControlDesign& design) : Control(form, design), caption_(design.text) {}

void CommandButton::setCaption(std::string caption) {
  caption_ = std::move(caption);
  notify();
}

void CommandButton::click() {
  if (onClick) onClick();
}

OptionButton::OptionButton(Form& form, const ControlDesign& design) : Control(form, design) {}

void OptionButton::setChecked(bool on) {
  // The others are cleared and reported first, so for a moment an observer sees none checked.
  // Passing false touches this button only.
  if (on) {
    for (auto& c : form().controls_) {
      auto* other = dynamic_cast<OptionButton*>(c.get());
      if (other != nullptr && other != this && other->checked_) {
        other->checked_ = false;
        other->notify();
      }
    }
  }
  checked_ = on;
  notify();
}

ProgressBar::ProgressBar(Form& form, const ControlDesign& design) : Control(form, design) {}

void ProgressBar::setMin(float v) {
  min_ = v;
  notify();
}

void ProgressBar::setMax(float v) {
  max_ = v;
  notify();
}

void ProgressBar::setValue(float v) {
  value_ = v;
  notify();
}

// Recurses through the submenus; each item refers to its part of the design and keeps no copy.
MenuItem::MenuItem(const MenuDesign& design) : design_(design) {
  for (const auto& item : design.items) items_.push_back(std::make_unique<MenuItem>(item));
}

void MenuItem::click() {
  if (onClick) onClick();
}

namespace {
MenuItem* findIn(const std::vector<std::unique_ptr<MenuItem>>& items, std::string_view name) {
  for (const auto& m : items) {
    if (m->name() == name) return m.get();
    if (auto* sub = findIn(m->items(), name)) return sub;
  }
  return nullptr;
}

bool inMenus(const std::vector<MenuDesign>& menus, std::string_view name) {
  for (const auto& m : menus) {
    if (m.name == name || inMenus(m.items, name)) return true;
  }
  return false;
}
}  // namespace

Form::Form(FormDesign design) : design_(std::move(design)) {
  for (const KeyDesign& k : design_.keys) {
    if (!inMenus(design_.menus, k.command)) keyCommandDesigns_.push_back({k.command, k.description, {}, k.description});
  }
}

// Destroying an open form runs neither onUnload nor onClosed and tells no observer; only close()
// does that.
Form::~Form() = default;

namespace {
std::unique_ptr<Control> makeControl(Form& form, const ControlDesign& d) {
  switch (d.kind) {
    case ControlKind::TextBox:
      return std::make_unique<TextBox>(form, d);
    case ControlKind::Label:
      return std::make_unique<Label>(form, d);
    case ControlKind::CommandButton:
      return std::make_unique<CommandButton>(form, d);
    case ControlKind::OptionButton:
      return std::make_unique<OptionButton>(form, d);
    case ControlKind::ProgressBar:
      return std::make_unique<ProgressBar>(form, d);
    case ControlKind::Line:
      return std::make_unique<Line>(form, d);
  }
  // show() uses the result unchecked, so a new ControlKind needs its own case above.
  return nullptr;
}
}  // namespace

void Form::show() {
  if (open_) {
    if (observer_ != nullptr) observer_->formRaised(*this);
    return;
  }
  controls_.reserve(design_.controls.size());
  byName_.reserve(design_.controls.size());
  for (const auto& d : design_.controls) {
    controls_.push_back(makeControl(*this, d));
    controls_.back()->index_ = controls_.size() - 1;
    byName_.emplace(controls_.back()->name(), controls_.back()->index_);
  }
  for (const auto& m : design_.menus) menus_.push_back(std::make_unique<MenuItem>(m));
  for (const auto& m : keyCommandDesigns_) keyCommands_.push_back(std::make_unique<MenuItem>(m));
  open_ = true;
  if (onCreate) onCreate();
  if (onLoad) onLoad();
  if (observer_ != nullptr) observer_->formOpened(*this);
}

void Form::close() {
  if (!open_) return;
  if (onUnload) onUnload();
  if (observer_ != nullptr) observer_->formClosed(*this);
  focused_ = nullptr;
  byName_.clear();
  controls_.clear();
  menus_.clear();
  keyCommands_.clear();
  open_ = false;
  if (onClosed) onClosed();
}

bool Form::pressKey(Key key, Control* focus) {
  if (!open_ || !onKey) return false;
  if (focus != nullptr && &focus->form() != this) focus = nullptr;
  return onKey(key, focus);
}

Control* Form::find(std::string_view name) const {
  const auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : controls_[it->second].get();
}

MenuItem* Form::findMenu(std::string_view name) const {
  if (MenuItem* item = findIn(menus_, name)) return item;
  return findIn(keyCommands_, name);
}

// A closed form has no menus, so every name throws then.
MenuItem& Form::menu(std::string_view name) const {
  auto* m = findMenu(name);
  if (m == nullptr) throw ControlNotFound("no such menu item: " + std::string(name));
  return *m;
}

}  // namespace tav::toolkit
