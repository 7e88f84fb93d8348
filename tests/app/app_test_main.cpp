#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The window's tests need no display; the smoke test covers a real one.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // File times in the tests are written in UTC and read back in the same zone.
  setenv("TZ", "UTC0", 1);
  tzset();
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
