#include "qt/message_box.hpp"

#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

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

std::size_t askMessageBox(QWidget* parent, const std::string& title, const std::string& text,
                          const std::vector<std::string>& choices) {
  QMessageBox box(parent);
  box.setIcon(QMessageBox::NoIcon);
  box.setWindowTitle(toQString(title));
  box.setTextFormat(Qt::PlainText);
  box.setText(plainText(text));
  std::vector<QAbstractButton*> buttons;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const bool last = i + 1 == choices.size();
    buttons.push_back(box.addButton(toQString(choices[i]), last ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
  }
  if (buttons.empty()) return 0;
  box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
  box.setEscapeButton(buttons.back());
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  const auto it = std::find(buttons.begin(), buttons.end(), box.clickedButton());
  return it == buttons.end() ? buttons.size() - 1 : static_cast<std::size_t>(it - buttons.begin());
}

}  // namespace tav::qt
