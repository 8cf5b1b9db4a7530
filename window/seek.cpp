// Seeking in a match: run to a cycle without drawing the cycles between,
// and the fastest speed, which draws about 60 frames a second while the
// cycles run as fast as they can in between.
#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QScopeGuard>
#include <algorithm>
#include <limits>

#include "view/texts.h"
#include "window/inspector.h"
#include "window/population_window.h"
#include "window/untMain.h"

namespace tavik {

namespace {

// A frame of the fastest speed: its cycles take at most this, which leaves
// the rest of the 16 ms for the redraw and the window's events.
constexpr qint64 kFastestCyclesNs = 12'000'000;

}  // namespace

std::optional<std::int32_t> TfrmMain::StandardCycleAsker(QWidget* Parent, std::int32_t From) {
  QInputDialog dialog(Parent);
  dialog.setWindowTitle(TWindowTexts::SeekTitle());
  dialog.setLabelText(TWindowTexts::SeekQuestion(From));
  dialog.setOkButtonText(TWindowTexts::OkButton());
  dialog.setCancelButtonText(TWindowTexts::CancelButton());
  dialog.setInputMode(QInputDialog::IntInput);
  dialog.setIntRange(From + 1, std::numeric_limits<std::int32_t>::max());
  dialog.setIntValue(From + 1);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.intValue();
}

void TfrmMain::AskAndRunToCycle() {
  if (!W.Running || W.ResultShown) return;
  if (const std::optional<std::int32_t> cycle = AskCycle(this, S->CycleCount)) RunToCycle(*cycle);
}

// The victory check and a recorded run's limit, as a tick does them, and
// the population noted; no redraw.
void TfrmMain::CycleUndrawn() {
  const TCycleOutcome outcome = tavik::StepCycle(*S);
  if (outcome.Won() && !W.ResultAcknowledged) {
    S->Winner = outcome.Winner;
    W.ResultShown = 1;
    SetCycleTimer(false);
  }
  if (MatchCycleLimit && S->CycleCount >= *MatchCycleLimit && !W.ResultShown && !W.ResultAcknowledged) {
    S->IsDraw = 1;
    S->Winner = 0;
    W.ResultShown = 1;
    SetCycleTimer(false);
  }
  Population.Record(*S);
}

// The cycles before the last run undrawn; the last one as a tick runs it,
// noted for the inspector and drawn. A result on the way stops there, as it
// would have at any speed; the match is left paused or running as it was.
void TfrmMain::RunToCycle(std::int32_t Cycle) {
  if (!W.Running || W.ResultShown || Cycle <= S->CycleCount) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  TurnLogValid = false;  // the cycles between note nothing
  while (S->CycleCount < Cycle - 1 && !W.ResultShown) CycleUndrawn();
  // The inspector takes up whatever machine now stands on its cell.
  if (Inspector && Inspector->isVisible()) Inspector->ShowCell(Inspector->CellX(), Inspector->CellY());
  if (W.ResultShown) {
    DrawScene();
  } else {
    tmrMainTimer();
  }
  if (W.ResultShown) SetSecondsTimer(true);  // the seconds go on under the box, as after a step
  if (PopulationWindow && PopulationWindow->isVisible()) PopulationWindow->update();
}

void TfrmMain::SetFastest() {
  SetCycleInterval(16);  // a frame in 60 a second
  FastestSpeed = true;   // set after: a speed's interval leaves the fastest
}

// One frame of the fastest speed.
void TfrmMain::RunFastestFrame() {
  QElapsedTimer frame;
  frame.start();
  TurnLogValid = false;
  do {
    CycleUndrawn();
  } while (!W.ResultShown && frame.nsecsElapsed() < kFastestCyclesNs);
  DrawScene();
  if (PopulationWindow && PopulationWindow->isVisible()) PopulationWindow->update();
}

}  // namespace tavik
