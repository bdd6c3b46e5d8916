// The renderer's tests need a QApplication; this main() replaces GoogleTest's.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  // Test discovery runs without the test environment; never look for a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // Tests close windows outside any event loop; the program decides itself when to end.
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
