/*
 * Grabs a form's window as a PNG, flushing the renderer first so that pending changes show.
 */
#include "qt/screenshot.hpp"

#include <QPixmap>

namespace tav::qt {

bool saveScreenshot(QtRenderer& renderer, const toolkit::Form& form, const QString& path) {
  renderer.flush();
  QWidget* window = renderer.window(form);
  if (window == nullptr) return false;
  return window->grab().save(path, "PNG");
}

}  // namespace tav::qt
