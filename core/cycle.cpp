#include "core/cycle.h"

#include <cassert>

#include "core/grouped_turns.h"
#include "core/match.h"
#include "core/turn.h"

namespace tavik {

namespace {

using namespace turn;

// Every machine's turn in visiting order, row by row from the top, each row
// from the left, each read as it comes. Returns the number of turns given.
template <int N, bool Delays>
std::uint64_t GiveTurnsInOrder(TGameState& S) {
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

// Giving the turns grouped pays where the opcodes along the visiting order
// follow no pattern; where they do, the processor foresees the jump on each
// opcode and the plain order is quicker. Every so many cycles the turns are
// given grouped and the opcodes' pattern is looked at, to choose for the
// cycles up to the next look. Both ways give the same game.
constexpr std::uint64_t kLookEvery = 64;
constexpr int kGroupBelow = 192;  // foreseeable share, in 1/256

template <int N>
std::uint64_t GiveTurns(TGameState& S) {
  if (S.Stats.Cycles % kLookEvery == 0) {
    int foreseeable = 0;
    const std::uint64_t turns = GiveTurnsGrouped<N>(S, &foreseeable);
    S.GroupTurns = foreseeable < kGroupBelow;
    return turns;
  }
  if (S.GroupTurns) return GiveTurnsGrouped<N>(S, nullptr);
  return AnyDelay(S) ? GiveTurnsInOrder<N, true>(S) : GiveTurnsInOrder<N, false>(S);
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
