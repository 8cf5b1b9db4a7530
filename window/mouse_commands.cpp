// The toolbar: presses on the window, the two speeds, pause, and the
// arena-size list.
#include <QApplication>
#include <QScopeGuard>

#include "core/match.h"
#include "window/inspector.h"
#include "window/population_window.h"
#include "window/untMain.h"

namespace tavik {

// A press of any button acts alike. One press runs at most one command: the
// rectangles tested in one press never overlap, the square shared by the
// tournament and speed-1 buttons being decided by Running.
void TfrmMain::FormMouseDown(Qt::MouseButton /*Button*/, int X, int Y) {
  if (W.ResultShown) {
    DismissResult();
    UpdateTitle();
    return;  // this press does nothing else, wherever it landed
  }
  if (!W.Running && OpenButtonRect.Contains(X, Y)) TogglePicker();
  if (StartButtonRect.Contains(X, Y) && S->ProgramCount > 0) StartMatch();
  if (ClearButtonRect.Contains(X, Y)) ResetGame();
  if (W.Running) {  // read again: start and clear may have changed it
    if (Speed1ButtonRect.Contains(X, Y)) SetCycleInterval(200);
    if (Speed2ButtonRect.Contains(X, Y)) SetCycleInterval(10);
    if (PauseButtonRect.Contains(X, Y)) TogglePause();
  } else if (TournamentButtonRect.Contains(X, Y)) {
    RunTournament();
  }
}

// A new interval restarts a running timer's period; the one it already has
// changes nothing; while paused it is only kept for the next resume.
void TfrmMain::SetCycleInterval(int Milliseconds) {
  FastestSpeed = false;
  if (tmrMain.interval() != Milliseconds) tmrMain.setInterval(Milliseconds);
}

// The picker closes first: its accept and clear-all would otherwise change
// the programs under a running match.
void TfrmMain::StartMatch() {
  if (W.PickerShown) TogglePicker();
  TournamentCycles.reset();
  TurnLog->Clear();
  TurnLogValid = true;
  const std::uint64_t seed = MatchSeed();
  tavik::StartMatch(*S, seed);
  StartSession();
  Population.Start(*S);
  // An open inspector stays on its cell, and follows the machine placed there.
  if (Inspector && Inspector->isVisible()) Inspector->ShowCell(Inspector->CellX(), Inspector->CellY());
  DrawScene();  // the new placement shows at once, also when paused before the first cycle
}

void TfrmMain::StartPlaced(std::span<const TPlacement> Machines) {
  const std::uint64_t seed = MatchSeed();
  tavik::StartMatchAt(*S, seed, Machines);
  StartSession();
}

void TfrmMain::StartSession() {
  W.ResultAcknowledged = 0;
  W.ResultShown = 0;
  W.ElapsedSeconds = 0;
  if (W.TournamentMode) return;  // inside a tournament no timer is touched
  W.Running = 1;
  SetCycleTimer(true);
  SetSecondsTimer(true);
  SetArenaSizeListVisible(false);
}

void TfrmMain::DismissResult() {
  W.ResultShown = 0;
  W.ResultAcknowledged = 1;
  // A tournament's result gone, the window is idle, and its title says so.
  if (!W.Running) TournamentCycles.reset();
  DrawScene();
  if (W.Running) SetCycleTimer(true);
}

void TfrmMain::ResetGame() {
  TournamentCycles.reset();
  TurnLogValid = false;
  ClearArena(*S);
  if (!W.Running) {
    S->ProgramCount = 0;
    lstProgs->clear();
    W.PathCount = 0;
  }
  W.ElapsedSeconds = 0;
  S->CycleCount = 0;
  W.Running = 0;
  SetArenaSizeListVisible(true);
  SetCycleTimer(false);
  SetSecondsTimer(false);
  DrawScene();
  UpdateTitle();
}

void TfrmMain::TogglePause() {
  const bool resume = !CycleTimerEnabled();
  SetCycleTimer(resume);
  SetSecondsTimer(resume);
  UpdateTitle();  // the timers have changed since the redraw
}

// The whole match runs inside the press; the window does not answer until
// it has ended, so the pointer says so. The picker closes first, as for a
// visible match: its lists would cover the result box, and its accept could
// change the programs the box names.
void TfrmMain::RunTournament() {
  if (S->ProgramCount < 2) return;
  if (W.PickerShown) TogglePicker();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  TurnLogValid = false;  // the tournament's cycles note nothing
  // Its population is noted as it runs, and shown when it has ended.
  Population.StartBefore(*S);
  W.TournamentMode = 1;
  const std::uint64_t seed = MatchSeed();
  StartSession();
  const TMatchOutcome outcome =
      tavik::RunTournament(*S, seed, kTournamentCycleLimit, TDrawRule::AtTheLimit, nullptr,
                           [this](const TGameState& Game) { Population.Record(Game); });
  // The result box, with the cycles before the winning one or the limit.
  W.ResultShown = 1;
  if (outcome.End == TMatchEnd::Won) W.TournamentMode = 0;
  DrawScene();
  S->CycleCount = 0;
  W.ElapsedSeconds = 0;
  W.TournamentMode = 0;
  // The cycles its last noted cycle counted.
  TournamentCycles = Population.Samples() > 0 ? Population.Cycle(Population.Samples() - 1) : 0;
  if (PopulationWindow && PopulationWindow->isVisible()) PopulationWindow->update();
  UpdateTitle();
}

void TfrmMain::cboGameTypeChange() {
  switch (cboGameType->currentIndex()) {
    case 1:
      SelectGrid(*S, kLargeGrid);
      SelectLook(W, kLargeGrid);
      break;
    case 0:
      SelectGrid(*S, kSmallGrid);
      SelectLook(W, kSmallGrid);
      break;
    default:
      break;  // no selection
  }
  DrawScene();
}

}  // namespace tavik
