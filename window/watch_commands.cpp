// Watching a match: stepping it, looking into a machine, following the
// population. None of it is a command of the toolbar: it lives in the keys,
// in presses on the arena, and in windows of its own.
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "window/inspector.h"
#include "window/population_window.h"
#include "window/untMain.h"

namespace tavik {

namespace {

// The arena's top-left pixel; its square is GridSize cells of CellSize.
constexpr int kArenaLeft = 10, kArenaTop = 10;
// The gap between the windows set side by side.
constexpr int kGap = 8;

// A window of the game's beside the main one, inside the screen.
void PlaceAt(QWidget* Window, QPoint Wanted) {
  QRect place(Wanted, Window->size());
  const QScreen* screen = QGuiApplication::screenAt(Wanted);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect room = screen->availableGeometry();
    place.moveRight(std::min(place.right(), room.right()));
    place.moveBottom(std::min(place.bottom(), room.bottom()));
    place.moveTopLeft(QPoint(std::max(place.left(), room.left()), std::max(place.top(), room.top())));
  }
  Window->move(place.topLeft());
}

// The windows that watch a match leave the keyboard where it was, so the
// step keys go on stepping; a click on one gives it the keys.
void ShowBeside(QWidget* Window) {
  Window->setAttribute(Qt::WA_ShowWithoutActivating);
  Window->show();
  Window->raise();
}

}  // namespace

void TfrmMain::FormKeyDown(int Key) {
  if (Key == Qt::Key_G) {
    ShowPopulation();
    return;
  }
  if (!S->Running || S->ResultShown) return;
  switch (Key) {
    case Qt::Key_Space:
      TogglePause();
      break;
    case Qt::Key_Right:
    case Qt::Key_Period:
      if (!tmrMain.isActive()) StepOnce();  // paused
      break;
    default:
      break;
  }
}

void TfrmMain::StepOnce() {
  tmrMainTimer();
  // A win found by a step leaves the match as one found by a tick does:
  // the result box up, the cycle timer stopped, the seconds counting on
  // under the box, and the dismissal plays on with both running.
  if (S->ResultShown) SetSecondsTimer(true);
}

void TfrmMain::ArenaMouseDown(int X, int Y) {
  if (!S->Running || S->PickerShown) return;  // machines are drawn only while a match runs
  const int side = S->GridSize * S->CellSize;
  if (X < kArenaLeft || Y < kArenaTop || X >= kArenaLeft + side || Y >= kArenaTop + side) return;
  const int column = (X - kArenaLeft) / S->CellSize + 1, row = (Y - kArenaTop) / S->CellSize + 1;
  if (!S->Arena(column, row).Free) InspectCell(column, row);
}

void TfrmMain::InspectCell(int X, int Y) {
  if (!Inspector) {
    Inspector = new TInspector(*S, this);
    Inspector->OnPopulation = [this] { ShowPopulation(); };
    Inspector->OnGameKey = [this](int Key) { Guard([this, Key] { FormKeyDown(Key); }); };
    PlaceAt(Inspector, frameGeometry().topRight() + QPoint(kGap, 0));
  }
  Inspector->ShowCell(X, Y);
  ShowBeside(Inspector);
}

void TfrmMain::ShowPopulation() {
  if (!PopulationWindow) {
    PopulationWindow = new TPopulationWindow(Population, this);
    PopulationWindow->OnGameKey = [this](int Key) { Guard([this, Key] { FormKeyDown(Key); }); };
    // On the main window's other side from the inspector.
    const int width = PopulationWindow->frameGeometry().width();
    PlaceAt(PopulationWindow, frameGeometry().topLeft() - QPoint(kGap + width, 0));
  }
  ShowBeside(PopulationWindow);
  PopulationWindow->update();
}

}  // namespace tavik
