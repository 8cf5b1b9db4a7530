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

void FinishStart(TGameState& S) {
  S.IsDraw = 0;
  S.Winner = 0;
  S.CycleCount = 0;
}

std::uint32_t Random(TGameState& S, std::int32_t n) {
  return S.Rng.Below(static_cast<std::uint32_t>(n));
}

}  // namespace

void StartMatch(TGameState& S, std::uint64_t Seed) {
  assert(S.ProgramCount >= 1);
  S.Rng.Seed(Seed);
  EmptyArenaForMatch(S);
  for (int k = 1; k <= S.ProgramCount; ++k) {
    S.LiveCount[k] = 1;
    S.Programs[k].MaxGeneration = 1;
    int X, Y;
    do {
      X = static_cast<int>(Random(S, S.GridSize)) + 1;
      Y = static_cast<int>(Random(S, S.GridSize)) + 1;
    } while (!S.Arena(X, Y).Free);
    PlaceMachine(S, k, X, Y, static_cast<int>(Random(S, 4)) + 1);
  }
  FinishStart(S);
}

void StartMatchAt(TGameState& S, std::uint64_t Seed, std::span<const TPlacement> machines) {
  S.Rng.Seed(Seed);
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
  FinishStart(S);
}

std::uint8_t VictoryCheck(const TGameState& S) {
  if (S.ProgramCount == 0) return 0;
  // Program i passes when no other program has live machines: with two or
  // more alive nobody passes, with one alive only that one, with none all
  // (and the last of them is named).
  int alive = 0, last = 0;
  for (int k = 1; k <= S.ProgramCount; ++k) {
    if (S.LiveCount[k] > 0) {
      ++alive;
      last = k;
    }
  }
  if (alive >= 2) return 0;
  return static_cast<std::uint8_t>(alive == 1 ? last : S.ProgramCount);
}

TMatchOutcome RunTournament(TGameState& S, std::uint64_t Seed, std::int32_t cycleLimit, TDrawRule draws,
                            const std::atomic<bool>* stop, const TAfterCycle& afterCycle) {
  if (S.ProgramCount < 2) return {TMatchEnd::TooFew, 0, S.CycleCount};
  StartMatch(S, Seed);
  TDrawWatch watch;
  // A count down, not a load of the flag every cycle.
  std::int32_t untilLook = kStopLookEvery;
  for (;;) {
    if (stop != nullptr && --untilLook == 0) {
      untilLook = kStopLookEvery;
      if (stop->load(std::memory_order_relaxed)) return {TMatchEnd::Stopped, 0, S.CycleCount};
    }
    if (draws == TDrawRule::AsSoonAsCertain && S.CycleCount < cycleLimit && watch.Certain(S)) {
      const auto skipped = static_cast<std::uint64_t>(cycleLimit - S.CycleCount);
      S.Stats.Cycles += skipped;
      S.Stats.CyclesSkipped += skipped;
      S.CycleCount = cycleLimit;
    } else {
      GiveCycle(S);
      if (std::uint8_t winner = VictoryCheck(S)) {
        // With none alive every program passes, and the first one to pass
        // ends a tournament. The winning cycle is not counted in CycleCount.
        if (S.LiveCount[winner] == 0) winner = 1;
        S.Winner = winner;
        ClearArena(S);
        if (afterCycle) afterCycle(S);
        return {TMatchEnd::Won, winner, S.CycleCount};
      }
      ++S.CycleCount;
    }
    if (afterCycle) afterCycle(S);
    if (S.CycleCount >= cycleLimit) {
      ClearArena(S);
      S.IsDraw = 1;
      return {TMatchEnd::Draw, 0, S.CycleCount};
    }
  }
}

}  // namespace tavik
