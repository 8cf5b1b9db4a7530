// Tavik: the game window.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/turn_ways.h"
#include "view/scene_pictures.h"
#include "view/texts.h"
#include "window/command_line.h"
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

// The command line, read the same with a display or without one, so that
// --help and a mistyped option are answered anywhere. Help and version end
// the program here; a line that cannot be used ends it with status 2.
void ReadCommandLine(int argc, char** argv, tavik::TCommandLine& line) {
  QCoreApplication::setApplicationName(QStringLiteral("Tavik"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TAVIK_VERSION));
  QList<QByteArray> raw;
  for (int i = 0; i < argc; ++i) raw << QByteArray(argv[i]);
  if (!line.Read(QCoreApplication::arguments(), raw)) {
    std::fprintf(stderr, "tavik: %s\n", qPrintable(line.Error()));
    std::exit(2);
  }
  if (line.HelpAsked()) line.ShowHelp();
  if (line.VersionAsked()) line.ShowVersion();
}

}  // namespace

int main(int argc, char** argv) {
  if (const tavik::TTurnWaysRead ways = tavik::TurnWaysFromEnvironment(); ways.Error) {
    std::fprintf(stderr, "tavik: %s\n", ways.Error->c_str());
    return 2;
  }
  tavik::TCommandLine line;
  if (!HasDisplay()) {
    {
      QCoreApplication app(argc, argv);
      ReadCommandLine(argc, argv, line);
    }
    std::fprintf(stderr,
                 "tavik: no display to open the window on (neither DISPLAY nor "
                 "WAYLAND_DISPLAY is set); try xvfb-run, or tavik-cli to play without one\n");
    return 1;
  }
  QApplication app(argc, argv);
  ReadCommandLine(argc, argv, line);
  QApplication::setDesktopFileName(QStringLiteral("tavik"));
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(tavik::WindowIconPicture())));
  // The texts in the player's language: as they are in a Russian or C
  // locale, English in any other.
  const std::unique_ptr<QTranslator> translator = tavik::TranslatorFor(QLocale::system());
  if (translator) QApplication::installTranslator(translator.get());

  tavik::TfrmMain frmMain;
  frmMain.ReplaySeed = line.Seed;
  frmMain.show();
  frmMain.ChooseAndLoad(line.Files);
  frmMain.ReplayStartCycle = line.Cycle;
  if (line.Records) frmMain.OpenRecords(*line.Records, line.Round);
  return QApplication::exec();
}
