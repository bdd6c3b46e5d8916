#pragma once

#include <QWidget>
#include <cstddef>
#include <string>
#include <vector>

namespace tav::qt {

// A modal message box: the title, the text (CR LF line breaks allowed), one OK button,
// no icon. Returns when OK is pressed; no window of the program takes input meanwhile.
void showMessageBox(QWidget* parent, const std::string& title, const std::string& text);

// The same with a button for each of `choices` (the first the default, "&" marking an
// access key); returns the index of the one pressed. Escape, or closing the box,
// presses the last.
std::size_t askMessageBox(QWidget* parent, const std::string& title, const std::string& text,
                          const std::vector<std::string>& choices);

}  // namespace tav::qt
