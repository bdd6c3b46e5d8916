// The renderer's tests need a QApplication; this main() replaces GoogleTest's.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  // Test discovery runs without the test environment; never look for a display.
#ifdef TAVRELLE_TEST_SCREEN
  // A screen that holds every window at every scale tried, as designed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + TAVRELLE_TEST_SCREEN);
  }
#endif
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // Tests close windows outside any event loop; the program decides itself when to end.
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
