#pragma once

#include <QString>

#include "qt/qt_renderer.hpp"

namespace tav::qt {

// Writes the form's window as it would be drawn now (pending changes included) to a PNG
// file. False when the form is not open or the file cannot be written.
bool saveScreenshot(QtRenderer& renderer, const toolkit::Form& form, const QString& path);

}  // namespace tav::qt
