#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "app/main_window.h"
#include "platform/linux_platform.h"

namespace {

// Without a display the toolkit would stop with an error that tells a user little.
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "Driftmark needs a graphical display, and this session has none; "
                 "to start it on a virtual display, run: xvfb-run -a %s\n",
                 argv[0]);
    return 1;
  }
  QApplication application(argc, argv);
  // Dates, and the order of names, follow the user's locale.
  std::setlocale(LC_ALL, "");
  driftmark::LinuxPlatform platform;
  driftmark::TDriftmark window(platform);
  window.show();
  return application.exec();
}
