/*
 * Takes a match from its start to its result by changing TGameState, and switches timers and asks
 * for redraws through TGameHost. Both ways of starting seed the generator, empty the arena, place
 * machines and end in FinishStart, where TournamentMode decides between a visible match on timers
 * and one without. RunTournament sets that mode, starts a match and steps the cycles itself until
 * CheckVictory sets TournamentOver, the cycle limit makes a draw, or the stop flag cuts it short.
 */
#include "core/match.h"

#include <cassert>
#include <cstdint>
#include <vector>

#include "core/cycle.h"
#include "core/early_draw.h"

namespace tavik {

namespace {

// Frees every cell of the active square and empties its code table; the rest
// of each cell (operands, registers, Wait) stays for a later crt to inherit.
void EmptyArenaForMatch(TGameState& S) {
  ClearArena(S);
  // Cells share a few tables: each is emptied once, and every cell that
  // holds it gets the same emptied one.
  std::vector<std::int32_t> emptied(TCodePool::kCapacity, -1);
  TArena& arena = S.Arena;
  for (int Y = 1; Y <= S.GridSize; ++Y) {
    for (int X = 1; X <= S.GridSize; ++X) {
      const int i = TArena::Index(X, Y);
      std::int32_t& to = emptied[arena.Handles[i]];
      if (to < 0) {
        TCode code = arena.Code(i);
        for (TInstruction& entry : code) entry.Op.Clear();
        arena.SetCode(i, code);
        to = arena.Handles[i];
      } else {
        const TCodePool::THandle old = arena.Handles[i];
        // Held before the old one is released: the two can be the same table, when it was empty
        // already, and its count must not reach zero in between.
        arena.Pool.Hold(static_cast<TCodePool::THandle>(to));
        arena.Handles[i] = static_cast<TCodePool::THandle>(to);
        arena.Pool.Release(old);
      }
    }
  }
  // TKillAnalysis sums up the tables again only when this count has changed, and the handles above
  // were swapped without SetCode.
  ++S.Arena.CodeWrites;
}

void PlaceMachine(TGameState& S, int k, int X, int Y, int dir) {
  TCell& cell = S.Arena(X, Y);
  assert(cell.Free);
  S.Arena.Take(TArena::Index(X, Y));
  cell.Owner = static_cast<std::uint8_t>(k);
  S.Arena.Place(TArena::Index(X, Y), S.Programs[k]);
  cell.Dir = static_cast<std::uint8_t>(dir);
  cell.IP = 1;
  cell.Generation = 1;
  cell.Wait = 0;
  cell.Machine = S.Arena.NextMachine++;
}

void FinishStart(TGameState& S, TGameHost& Host) {
  S.IsDraw = 0;
  S.ResultAcknowledged = 0;
  S.ResultShown = 0;
  S.Winner = 0;
  S.CycleCount = 0;
  S.ElapsedSeconds = 0;
  if (!S.TournamentMode) {
    S.Running = 1;
    Host.SetCycleTimer(true);
    Host.SetSecondsTimer(true);
    Host.SetArenaSizeListVisible(false);
  } else {
    // A won tournament sets this to 1; left so, it would end RunTournament's loop before its first
    // cycle.
    S.TournamentOver = 0;
  }
}

std::uint32_t Random(TGameState& S, std::int32_t n) {
  return S.Rng.Below(static_cast<std::uint32_t>(n));
}

}  // namespace

void StartMatch(TGameState& S, TGameHost& Host) {
  assert(S.ProgramCount >= 1);
  S.Rng.Seed(Host.MatchSeed());
  EmptyArenaForMatch(S);
  for (int k = 1; k <= S.ProgramCount; ++k) {
    S.LiveCount[k] = 1;
    S.Programs[k].MaxGeneration = 1;
    int X, Y;
    // Draws again until a free cell comes up, so the programs must not outnumber the cells. The
    // draws go X, Y, then direction, an order that must stay for a fixed seed to give the same
    // start again.
    do {
      X = static_cast<int>(Random(S, S.GridSize)) + 1;
      Y = static_cast<int>(Random(S, S.GridSize)) + 1;
    } while (!S.Arena(X, Y).Free);
    PlaceMachine(S, k, X, Y, static_cast<int>(Random(S, 4)) + 1);
  }
  FinishStart(S, Host);
}

void StartMatchAt(TGameState& S, TGameHost& Host, std::span<const TPlacement> machines) {
  S.Rng.Seed(Host.MatchSeed());
  EmptyArenaForMatch(S);
  for (int k = 1; k <= S.ProgramCount; ++k) {
    S.LiveCount[k] = 0;
    S.Programs[k].MaxGeneration = 1;
  }
  for (const TPlacement& m : machines) {
    assert(m.Owner >= 1 && m.Owner <= S.ProgramCount);
    PlaceMachine(S, m.Owner, m.X, m.Y, m.Dir);
    ++S.LiveCount[m.Owner];
  }
  FinishStart(S, Host);
}

bool CheckVictory(TGameState& S, TGameHost& Host) {
  if (S.ResultAcknowledged || S.ProgramCount == 0) return false;

  // Program i passes when no other program has live machines: with two or
  // more alive nobody passes, with one alive only that one, with none all.
  int alive = 0, last = 0;
  for (int k = 1; k <= S.ProgramCount; ++k) {
    if (S.LiveCount[k] > 0) {
      ++alive;
      last = k;
    }
  }
  if (alive >= 2) return false;

  for (int i = 1; i <= S.ProgramCount; ++i) {
    // With none alive nobody is skipped: of three programs, a visible match runs through all and
    // leaves Winner at 3, while a tournament returns at once with Winner 1.
    if (alive == 1 && i != last) continue;
    S.Winner = static_cast<std::uint8_t>(i);
    S.ResultShown = 1;
    if (!S.TournamentMode) {
      Host.SetCycleTimer(false);  // the seconds go on while the result shows
      continue;
    }
    S.TournamentMode = 0;
    S.TournamentOver = 1;
    ClearArena(S);
    Host.DrawScene();
    return true;
  }
  return false;
}

void DismissResult(TGameState& S, TGameHost& Host) {
  S.ResultShown = 0;
  S.ResultAcknowledged = 1;
  Host.DrawScene();
  if (S.Running) Host.SetCycleTimer(true);
}

void ResetGame(TGameState& S, TGameHost& Host) {
  ClearArena(S);
  // Running still tells whether a match was on, so it is read here before it is cleared below.
  if (!S.Running) {
    S.ProgramCount = 0;
    Host.ClearChosenList();
    S.PathCount = 0;
  }
  S.ElapsedSeconds = 0;
  S.CycleCount = 0;
  S.Running = 0;
  Host.SetArenaSizeListVisible(true);
  Host.SetCycleTimer(false);
  Host.SetSecondsTimer(false);
  Host.DrawScene();
}

void TogglePause(TGameState& /*S*/, TGameHost& Host) {
  const bool resume = !Host.CycleTimerEnabled();
  Host.SetCycleTimer(resume);
  Host.SetSecondsTimer(resume);
}

bool RunTournament(TGameState& S, TGameHost& Host, std::int32_t cycleLimit, TDrawRule draws,
                   const std::atomic<bool>* stop) {
  if (S.ProgramCount < 2) return true;
  // Set before StartMatch, since FinishStart reads it to leave the timers alone and clear
  // TournamentOver.
  S.TournamentMode = 1;
  S.IsDraw = 0;
  StartMatch(S, Host);
  TDrawWatch watch;
  bool finished = true;
  // A count down, not a load of the flag every cycle.
  std::int32_t untilLook = kStopLookEvery;
  while (!S.TournamentOver) {
    if (stop != nullptr && --untilLook == 0) {
      untilLook = kStopLookEvery;
      if (stop->load(std::memory_order_relaxed)) {
        finished = false;
        break;
      }
    }
    if (draws == TDrawRule::AsSoonAsCertain && S.CycleCount < cycleLimit && watch.Certain(S)) {
      // At cycle 400 of 1000, 600 is added to both counts, and CycleCount jumps to 1000 so that
      // the limit test below declares the draw.
      const auto skipped = static_cast<std::uint64_t>(cycleLimit - S.CycleCount);
      S.Stats.Cycles += skipped;
      S.Stats.CyclesSkipped += skipped;
      S.CycleCount = cycleLimit;
    } else {
      StepCycle(S, Host);
    }
    Host.TournamentCycleEnded();
    if (S.CycleCount >= cycleLimit) {
      ClearArena(S);
      S.ResultShown = 1;
      S.ResultAcknowledged = 0;
      S.IsDraw = 1;
      Host.DrawScene();
      break;
    }
  }
  // Reached after a win, a draw and a stop alike; of these only a win has cleared TournamentMode
  // already, in CheckVictory.
  S.CycleCount = 0;
  S.ElapsedSeconds = 0;
  S.TournamentMode = 0;
  return finished;
}

}  // namespace tavik
