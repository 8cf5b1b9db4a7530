#include "core/cycle.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "core/grouped_turns.h"
#include "core/match.h"
#include "core/turn.h"

namespace tavik {

namespace {

using namespace turn;

// Every machine's turn in visiting order, row by row from the top, each row
// from the left, each read as it comes. Returns the number of turns given.
template <int N, bool Delays>
std::uint64_t GiveTurnsInOrderDelays(TGameState& S) {
  TCell* const cells = S.Arena.Cells;
  TProgram* const progs = S.Arena.Progs;
  // Row r of the active square is cells [r * kSide, r * kSide + N); on the
  // large arena the rows join up into one run.
  constexpr int kRuns = N == kSide ? 1 : N;
  constexpr int kRunLength = N == kSide ? kCells : N;

  for (int run = 0; run < kRuns; ++run) {
    TCell* const row = cells + run * kSide;
#pragma GCC unroll 8
    for (int x = 0; x < kRunLength; ++x) row[x].Acted = 0;
  }

  std::uint64_t turns = 0;
  for (int run = 0; run < kRuns; ++run) {
    const int first = run * kSide;
    TCell* c = cells + first;
    for (int i = first; i < first + kRunLength; ++i, ++c) {
      if (c->Free | c->Acted) continue;
      ++turns;
      TInstruction e;
      const TKind kind = ReadTurn<Delays>(S, *c, progs[i], e);
      Turn<N>(S, cells, progs, i, kind, e);
    }
  }
  return turns;
}

// Giving the turns grouped pays where the processor cannot foresee the jump
// on each opcode, which the board alone does not tell: the same board of
// replicators is foreseeable or not depending on how they spread. So every
// kLookEvery cycles one cycle is given each way and timed, and the quicker
// way, per turn, gives the cycles up to the next look. Both ways give the
// same game.
constexpr std::uint64_t kLookEvery = 64;

template <int N>
std::uint64_t GiveTurnsInOrder(TGameState& S) {
  return AnyDelay(S) ? GiveTurnsInOrderDelays<N, true>(S) : GiveTurnsInOrderDelays<N, false>(S);
}

template <int N>
std::uint64_t GiveTurns(TGameState& S) {
  const std::uint64_t look = S.Stats.Cycles % kLookEvery;
  if (look > 1) return S.TurnOrder.Grouped ? GiveTurnsGrouped<N>(S) : GiveTurnsInOrder<N>(S);
  const auto start = std::chrono::steady_clock::now();
  const std::uint64_t turns = look == 1 ? GiveTurnsGrouped<N>(S) : GiveTurnsInOrder<N>(S);
  const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  // In 1/16 ns, so that a turn of a few nanoseconds still compares.
  const std::int64_t perTurn = took.count() * 16 / static_cast<std::int64_t>(std::max<std::uint64_t>(turns, 1));
  if (look == 0) S.TurnOrder.PlainTime = perTurn;
  else S.TurnOrder.Grouped = perTurn < S.TurnOrder.PlainTime;
  return turns;
}

}  // namespace

void StepCycle(TGameState& S, TGameHost& Host) {
  assert(S.GridSize == kLargeGrid || S.GridSize == kSmallGrid);
  S.Stats.MachineTurns += S.GridSize == kSmallGrid ? GiveTurns<kSmallGrid>(S) : GiveTurns<kLargeGrid>(S);
  ++S.Stats.Cycles;
  if (CheckVictory(S, Host)) return;  // a tournament has ended
  ++S.CycleCount;
  if (!S.TournamentMode) Host.DrawScene();
}

}  // namespace tavik
