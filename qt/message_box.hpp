#pragma once

#include <QWidget>
#include <string>

namespace tav::qt {

// A modal message box: the title, the text (CR LF line breaks allowed), one OK button,
// no icon. Returns when OK is pressed; no window of the program takes input meanwhile.
void showMessageBox(QWidget* parent, const std::string& title, const std::string& text);

}  // namespace tav::qt
