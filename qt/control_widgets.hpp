// The widgets that stand for the toolkit's controls, with the keyboard habits of a
// desktop program and texts that are never cut without saying so.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "toolkit/toolkit.hpp"

class QKeyEvent;

namespace tav::qt {

// Alt with a key that types: a menu's access key, never text for a box.
bool isAltKey(const QKeyEvent& event);

// A single-line text box. (Focus entering it by Tab selects its text, as QLineEdit does.)
class BoxEdit final : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

  // A box whose text has a warning is framed in red, a red that stands out at 3:1 or
  // more from white, the yellow of the reading boxes and the greys of dark palettes.
  static constexpr QRgb kWarningFrame = 0xFF0000;
  static constexpr int kWarningFrameWidth = 2;
  void setWarned(bool warned);
  bool warned() const { return warned_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool warned_ = false;
};

class BoxText final : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A command button that Enter presses, as Space does.
class CommandWidget final : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A label whose text, when it does not fit at the label's font, is drawn in a smaller
// size of it (down to three quarters), and failing that cut at its end with "…" and
// shown whole in the tooltip. text() and the accessible name keep the whole text.
class CellLabel final : public QLabel {
 public:
  using QLabel::QLabel;

  // To be called after setText: the label cannot know otherwise.
  void refit();
  // setText and refit, for a text other than the one shown.
  void setCaption(const QString& text);
  // A note on the value, shown in the tooltip (after the whole text where it is cut).
  void setNote(const QString& note);
  // The size the text needs on one line at the label's own font, frame and indent included.
  QSize oneLineSize() const;
  bool fits() const { return !fitFont_ && !elided_; }
  bool elided() const { return elided_; }
  // The font the text is drawn in, and the text as drawn.
  QFont shownFont() const { return fitFont_.value_or(font()); }
  QString shownText() const;
  // Where the text is drawn: inside the frame, less the indent on its aligned sides.
  QRect textRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct FontWidths;
  static FontWidths& widthsFor(const QFont& font, const QWidget* widget);

  int textFlags() const;
  bool fitsWith(FontWidths& font) const;
  FontWidths& ownFont() const;
  // The smaller sizes of the label's font, largest first, down to three quarters.
  const std::vector<FontWidths*>& smallerFonts() const;

  void showTip();

  mutable FontWidths* ownFont_ = nullptr;
  mutable std::vector<FontWidths*> smallerFonts_;
  mutable bool smallerKnown_ = false;
  std::optional<QFont> fitFont_;
  bool elided_ = false;
  QString note_;
};

// A line of the design. The widget reaches a pixel beyond the line's ends on every side,
// so that no rounding of a fractional scale can leave it no device pixel to draw in; the
// line itself is at least one device pixel thick.
class LineWidget final : public QWidget {
 public:
  static constexpr int kMargin = 1;
  // `from` and `to` relative to the line's own box (pixelRect).
  LineWidget(QPoint from, QPoint to, toolkit::Color color, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPoint from_;
  QPoint to_;
  toolkit::Color color_;
};

}  // namespace tav::qt
