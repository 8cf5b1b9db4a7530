#include "core/cycle.h"

#include <cassert>
#include <chrono>

#include "core/grouped_turns.h"
#include "core/match.h"
#include "core/quiet_turns.h"
#include "core/turn.h"
#include "core/turn_ways.h"

namespace tavik {

namespace {

using namespace turn;

// Notes in Log what the machine in cell i did on its turn of the given kind,
// by the cell it stands in afterwards. wasFree: the cell in front was free
// before the turn, so a mov moved into it and a crt made a machine there.
template <int N>
void NoteTurn(const TCell* cells, int i, TKind kind, int front, bool wasFree, TTurnLog& log) {
  using EDid = TTurnLog::EDid;
  const TOpcode op = static_cast<TOpcode>(kind);
  const EDid did = kind == kWaits ? EDid::Waited : op == TOpcode::None ? EDid::Stalled : EDid::Executed;
  const bool moved = did == EDid::Executed && op == TOpcode::mov && wasFree && cells[i].Free;
  log.Cells[moved ? front : i] = {did, did == EDid::Executed ? op : TOpcode::None};
  // A machine made in front has had no turn; its cell may still note a
  // machine that stood there earlier in this cycle.
  if (did == EDid::Executed && op == TOpcode::crt && wasFree && !cells[front].Free) log.Cells[front] = {};
}

// Every machine's turn in visiting order, row by row from the top, each row
// from the left, each read as it comes, and with Log noted. Returns the
// number of turns given.
template <int N, bool Delays, bool Logged = false>
std::uint64_t GiveTurnsInOrderDelays(TGameState& S, TTurnLog* log = nullptr) {
  TCell* const cells = S.Arena.Cells;
  TRegs* const regs = S.Arena.CellRegs;
  // Resetting Acted takes no machine and leaves none: both passes look at
  // the same cells.
  const TVisits visits = VisitsOf<N>(S.Arena);
  ForEachTaken<N>(S.Arena, visits, [cells](int i) { cells[i].Acted = 0; });
  std::uint64_t turns = 0;
  ForEachTaken<N>(S.Arena, visits, [&](int i) __attribute__((always_inline)) {
    // A machine destroyed before its turn has left a free cell; one that
    // moved or was made further on has already acted.
    TCell* const c = cells + i;
    if (c->Free | c->Acted) return;
    ++turns;
    TTurnEntry e;
    const TKind kind = ReadTurn<Delays>(S, i, e);
    if constexpr (Logged) {
      const int front = Front<N>(i, c->Dir);
      const bool wasFree = front >= 0 && cells[front].Free;
      Turn<N>(S, cells, regs, i, kind, e);
      NoteTurn<N>(cells, i, kind, front, wasFree, *log);
    } else {
      Turn<N>(S, cells, regs, i, kind, e);
    }
  });
  return turns;
}

// Giving the turns grouped pays where the processor cannot foresee the jump
// on each opcode, which the board alone does not tell: the same board of
// replicators is foreseeable or not depending on how they spread. So
// TTurnOrder looks every so often: it has one cycle given each way and
// timed, and the quickest way, per turn, gives the cycles up to the next
// look. Every way gives the same game.
template <int N>
std::uint64_t GiveTurnsBy(TGameState& S, ETurnWay way) {
  if (way == ETurnWay::Grouped) return GiveTurnsGrouped<N>(S);
  return AnyDelay(S) ? GiveTurnsInOrderDelays<N, true>(S) : GiveTurnsInOrderDelays<N, false>(S);
}

template <int N>
std::uint64_t GiveTurnsNoted(TGameState& S, ETurnWay way) {
  ++S.Stats.CyclesGiven[static_cast<int>(way)];
  return GiveTurnsBy<N>(S, way);
}

template <int N>
std::uint64_t GiveTurns(TGameState& S) {
  TTurnOrder& order = S.TurnOrder;
  // A way forced for every cycle (TAVIK_TURNS), unless a test pinned one.
  const ETurnsForced forced = order.Pinned ? ETurnsForced::Auto : TurnWays().Turns;
  if (forced == ETurnsForced::Order) return GiveTurnsNoted<N>(S, ETurnWay::InOrder);
  if (forced == ETurnsForced::Grouped) return GiveTurnsNoted<N>(S, ETurnWay::Grouped);
  // A quiet arena is given wide, as grouped turns of it are, and without a
  // look: its common turns, eight at a time, leave plain order far behind,
  // and a look would cost a slow cycle.
  const bool inOrderOnly = order.Pinned && order.Way == ETurnWay::InOrder;
  if (std::uint64_t wide; !inOrderOnly && TryGiveWide<N>(S, wide)) {
    ++S.Stats.CyclesGiven[kGivenWide];
    return wide;
  }
  if (forced == ETurnsForced::Wide) return GiveTurnsNoted<N>(S, ETurnWay::InOrder);
  bool timed;
  const ETurnWay way = order.Next(S.Arena.TakenCount, timed);
  if (!timed) return GiveTurnsNoted<N>(S, way);
  const auto start = std::chrono::steady_clock::now();
  const std::uint64_t turns = GiveTurnsNoted<N>(S, way);
  order.NoteTime(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start), turns);
  return turns;
}

}  // namespace

namespace {

// The end of every cycle: its count and the victory check.
TCycleOutcome EndCycle(TGameState& S, std::uint64_t turns) {
  S.Stats.MachineTurns += turns;
  ++S.Stats.Cycles;
  const std::uint8_t winner = VictoryCheck(S);
  if (winner != 0 && S.Winner == 0) S.Winner = winner;
  ++S.CycleCount;
  return {winner};
}

std::uint64_t GiveTurnsOnce(TGameState& S) {
  assert(S.GridSize == kLargeGrid || S.GridSize == kSmallGrid);
  return S.GridSize == kSmallGrid ? GiveTurns<kSmallGrid>(S) : GiveTurns<kLargeGrid>(S);
}

}  // namespace

std::string_view DidName(const TTurnLog::TEntry& Entry) {
  switch (Entry.Did) {
    case TTurnLog::EDid::Executed: return OpcodeName(Entry.Op);
    case TTurnLog::EDid::Waited: return "wait";
    case TTurnLog::EDid::Stalled: return "stall";
    case TTurnLog::EDid::None: break;
  }
  return "none";
}

TCycleOutcome StepCycleLogged(TGameState& S, TTurnLog& Log) {
  assert(S.GridSize == kLargeGrid || S.GridSize == kSmallGrid);
  Log.Clear();
  ++S.Stats.CyclesGiven[static_cast<int>(ETurnWay::InOrder)];
  return EndCycle(S, S.GridSize == kSmallGrid ? GiveTurnsInOrderDelays<kSmallGrid, true, true>(S, &Log)
                                              : GiveTurnsInOrderDelays<kLargeGrid, true, true>(S, &Log));
}

void GiveCycle(TGameState& S) {
  S.Stats.MachineTurns += GiveTurnsOnce(S);
  ++S.Stats.Cycles;
}

TCycleOutcome StepCycle(TGameState& S) { return EndCycle(S, GiveTurnsOnce(S)); }

}  // namespace tavik
