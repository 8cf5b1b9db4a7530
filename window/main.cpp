// Tavik: the game window.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "view/scene_pictures.h"
#include "view/texts.h"
#include "window/untMain.h"

namespace {

// Qt aborts with a long message when it finds no display; say it in one line.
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
                 "tavik: no display to open the window on (neither DISPLAY nor "
                 "WAYLAND_DISPLAY is set); try xvfb-run, or tavik-cli to play without one\n");
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tavik"));
  QApplication::setApplicationVersion(QStringLiteral(TAVIK_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("tavik"));
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(tavik::WindowIconPicture())));
  // The texts in the player's language: as they are in a Russian or C
  // locale, English in any other.
  const std::unique_ptr<QTranslator> translator = tavik::TranslatorFor(QLocale::system());
  if (translator) QApplication::installTranslator(translator.get());

  tavik::TfrmMain frmMain;
  frmMain.show();
  return QApplication::exec();
}
