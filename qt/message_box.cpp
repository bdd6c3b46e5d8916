/*
 * Runs a QMessageBox in a nested event loop, so timers and repaints go on while the caller waits.
 */
#include "qt/message_box.hpp"

#include <QMessageBox>

#include "qt/qt_style.hpp"

namespace tav::qt {

void showMessageBox(QWidget* parent, const std::string& title, const std::string& text) {
  QMessageBox box(parent);
  box.setIcon(QMessageBox::NoIcon);
  box.setWindowTitle(toQString(title));
  // Without this Qt may take text that looks like markup for rich text.
  box.setTextFormat(Qt::PlainText);
  box.setText(plainText(text));
  box.setStandardButtons(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace tav::qt
