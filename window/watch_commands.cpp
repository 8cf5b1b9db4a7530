// Watching a match: stepping it, looking into a machine, following the
// population. None of it is a command of the toolbar: it lives in the keys,
// in presses on the arena, and in windows of their own beside the main one.
#include <initializer_list>

#include "window/inspector.h"
#include "window/population_window.h"
#include "window/untMain.h"

namespace tavik {

namespace {

// The arena's top-left pixel; its square is GridSize cells of CellSize.
constexpr int kArenaLeft = 10, kArenaTop = 10;
// The toolbar's buttons and captions, the arena-size list and the counters:
// the bottom strip of the window up to the end of the counters' texts.
constexpr int kToolbarTop = 425, kToolbarRight = 460;

}  // namespace

void TfrmMain::StepOnce() {
  tmrMainTimer();
  // A win found by a step leaves the match as one found by a tick does:
  // the result box up, the cycle timer stopped, the seconds counting on
  // under the box, and the dismissal plays on with both running.
  if (W.ResultShown) SetSecondsTimer(true);
}

void TfrmMain::ArenaMouseDown(int X, int Y) {
  if (!W.Running || W.PickerShown) return;  // machines are drawn only while a match runs
  const int side = S->GridSize * W.CellSize;
  if (X < kArenaLeft || Y < kArenaTop || X >= kArenaLeft + side || Y >= kArenaTop + side) return;
  const int column = (X - kArenaLeft) / W.CellSize + 1, row = (Y - kArenaTop) / W.CellSize + 1;
  if (!S->Arena(column, row).Free) InspectCell(column, row);
}

QRect TfrmMain::ToolbarOnScreen() const {
  const int zoom = Zoom();
  return {mapToGlobal(QPoint(0, kToolbarTop * zoom)), QSize(kToolbarRight * zoom, (kClientHeight - kToolbarTop) * zoom)};
}

void TfrmMain::ShowTool(TToolWindow* Tool, const QList<ESide>& Sides) {
  QList<QRect> others;
  for (QWidget* window : std::initializer_list<QWidget*>{Inspector, PopulationWindow, HelpWindow}) {
    if (window && window != Tool && window->isVisible()) others << window->frameGeometry();
  }
  Tool->ShowBeside(frameGeometry(), ToolbarOnScreen(), others, Sides);
}

void TfrmMain::InspectCell(int X, int Y) {
  if (!Inspector) {
    Inspector = new TInspector(*S, W, this);
    Inspector->OnPopulation = [this] { ShowPopulation(); };
    Inspector->OnGameKey = [this](int Key) { Guard([this, Key] { FormKeyDown(Key); }); };
    Inspector->OnHidden = [this] { DrawScene(); };  // the ring goes
    Inspector->OnMoved = [this] { DrawScene(); };   // the ring follows
  }
  Inspector->ShowCell(X, Y);
  // Beside the arena, on the side of the standings.
  if (!Inspector->isVisible()) ShowTool(Inspector, {ESide::Right, ESide::Left, ESide::Below, ESide::Above});
  DrawScene();  // the ring
}

void TfrmMain::ShowPopulation() {
  if (!PopulationWindow) {
    PopulationWindow = new TPopulationWindow(Population, this);
    PopulationWindow->OnGameKey = [this](int Key) { Guard([this, Key] { FormKeyDown(Key); }); };
  }
  // A wide plot: below the main window, where a screen has the most room.
  if (!PopulationWindow->isVisible()) {
    ShowTool(PopulationWindow, {ESide::Below, ESide::Left, ESide::Right, ESide::Above});
  }
  PopulationWindow->update();
}

}  // namespace tavik
