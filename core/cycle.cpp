#include "core/cycle.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "core/match.h"

namespace tavik {

namespace {

constexpr int kSide = TArena::Side;
constexpr int kCells = kSide * kSide;

// The cell in front of cell i is i + kStep[Dir] unless an edge of the N x N
// active square is in the way: kBlocked<N>[i] has bit Dir set for each
// direction that faces an edge. Built at compile time; small enough to stay
// in the nearest cache beside the cells.
constexpr std::array<int, 5> kStep = {0, -1, -kSide, +1, +kSide};

template <int N>
constexpr std::array<std::uint8_t, kCells> MakeBlocked() {
  std::array<std::uint8_t, kCells> blocked{};
  for (int Y = 1; Y <= N; ++Y) {
    for (int X = 1; X <= N; ++X) {
      blocked[TArena::Index(X, Y)] = static_cast<std::uint8_t>(
          (X == 1) << kDirLeft | (Y == 1) << kDirUp | (X == N) << kDirRight | (Y == N) << kDirDown);
    }
  }
  return blocked;
}

template <int N>
constexpr std::array<std::uint8_t, kCells> kBlocked = MakeBlocked<N>();

// The storage index of the cell in front of cell i, or -1 at the edge.
template <int N>
inline int Front(int i, std::uint8_t dir) {
  return kBlocked<N>[i] >> dir & 1 ? -1 : i + kStep[dir];
}

// Registers outside 1..12 read as 0 and ignore writes.
inline std::int8_t ReadReg(const TProgram& p, int r) {
  return static_cast<unsigned>(r - 1) < 12u ? p.Regs[r] : std::int8_t{0};
}
inline void WriteReg(TProgram& p, int r, int v) {
  if (static_cast<unsigned>(r - 1) < 12u) p.Regs[r] = static_cast<std::int8_t>(v);
}

// Copies the slice of the creator's code that crt asks for: entries ip + a to
// ip + b land at entries 1 to b - a + 1. Entries that would be read or written
// outside 1..100 are skipped; b < a copies nothing.
inline void CopySlice(const TProgram& from, int ip, int a, int b, TProgram& to) {
  const int lo = std::max(a, 1 - ip);
  const int hi = std::min({b, 100 - ip, a + 99});
  if (lo > hi) return;
  std::memcpy(&to.Code[lo - a + 1], &from.Code[ip + lo],
              static_cast<std::size_t>(hi - lo + 1) * sizeof(TInstruction));
}

// The turn of the machine in cell i: wait out the delay of its current entry,
// or execute it. Returns nothing; the arena and the counts change in place.
template <int N>
inline void Turn(TGameState& S, TCell* const cells, TProgram* const progs, int i) {
  TCell& c = cells[i];

  // Fetch. There is no entry outside 1..100: the machine stalls there.
  if (static_cast<unsigned>(c.IP - 1) >= 100u) return;
  TProgram& p = progs[i];
  const TInstruction e = p.Code[c.IP];

  // Decode. No instruction: nothing happens, for good.
  const TOpcode op = e.Op.Opcode();
  if (op == TOpcode::None) return;

  // Wait: an instruction with delay d runs on the machine's d+1-th turn on it.
  if (c.Wait < S.OpcodeDelay[op]) {
    ++c.Wait;
    return;
  }
  c.Wait = 0;

  // The operands: a number, or "#n", the contents of register n.
  const auto A = [&] { return e.AIsReg ? ReadReg(p, e.A) : e.A; };
  const auto B = [&] { return e.BIsReg ? ReadReg(p, e.B) : e.B; };

  switch (op) {
    case TOpcode::mov: {  // step forward when the cell in front is free
      const int f = Front<N>(i, c.Dir);
      c.Acted = 1;
      ++c.IP;
      if (f >= 0 && cells[f].Free) {
        cells[f] = c;  // Acted is already 1: no second turn further on
        progs[f] = p;
        c.Free = 1;
      }
      return;
    }
    case TOpcode::trn: {  // 1 clockwise, 0 anticlockwise, anything else no turn
      const int a = A();
      c.Acted = 1;
      if (a == 1) c.Dir = c.Dir == kDirDown ? kDirLeft : c.Dir + 1;
      else if (a == 0) c.Dir = c.Dir == kDirLeft ? kDirDown : c.Dir - 1;
      ++c.IP;
      return;
    }
    case TOpcode::jmp:  // relative, wrapping in 8 bits
      c.IP = static_cast<std::uint8_t>(c.IP + A());
      c.Acted = 1;
      return;
    case TOpcode::rnd:  // Regs[a] := Random(b), b taken as unsigned 32-bit
      WriteReg(p, A(), static_cast<int>(S.Rng.Below(static_cast<std::uint32_t>(B())) & 0xFF));
      ++c.IP;
      c.Acted = 1;
      return;
    case TOpcode::set:
      WriteReg(p, A(), B());
      ++c.IP;
      c.Acted = 1;
      return;
    case TOpcode::cmp:  // skip the next entry when a and b differ
      c.IP = static_cast<std::uint8_t>(c.IP + (A() != B() ? 2 : 1));
      c.Acted = 1;
      return;
    case TOpcode::kll: {  // destroy the machine in front unless it faces us
      const int f = Front<N>(i, c.Dir);
      if (f >= 0 && !cells[f].Free && cells[f].Dir != OppositeDir(c.Dir)) {
        cells[f].Free = 1;
        --S.LiveCount[cells[f].Owner];
      }
      ++c.IP;
      c.Acted = 1;
      return;
    }
    case TOpcode::add: {
      const int a = A();
      WriteReg(p, a, ReadReg(p, a) + B());
      ++c.IP;
      c.Acted = 1;
      return;
    }
    case TOpcode::scn: {  // what lies in front: 0 empty, 1 kin, 2 foe, 3 edge
      const int f = Front<N>(i, c.Dir);
      p.Regs[1] = f < 0 ? 3 : cells[f].Free ? 0 : cells[f].Owner == c.Owner ? 1 : 2;
      ++c.IP;
      c.Acted = 1;
      return;
    }
    case TOpcode::crt: {  // a new machine in front with a slice of our code
      const int f = Front<N>(i, c.Dir);
      if (f >= 0 && cells[f].Free) {
        TCell& n = cells[f];
        TProgram& np = progs[f];
        n.Free = 0;
        n.Owner = c.Owner;
        CopySlice(p, c.IP, A(), B(), np);
        np.Color = p.Color;
        n.Acted = 1;  // not before the next cycle, even further on in this one
        n.Dir = c.Dir;
        n.IP = 1;
        n.Generation = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.Generation) + 1u);
        std::int32_t& best = S.Programs[c.Owner].MaxGeneration;
        if (n.Generation > best) best = n.Generation;
        ++S.LiveCount[c.Owner];
        // Everything else (later entries, registers, name, Wait) is what the
        // cell already held.
      }
      ++c.IP;
      c.Acted = 1;
      return;
    }
    case TOpcode::None:
      break;
  }
  __builtin_unreachable();  // None returned above: no bounds check on the jump table
}

// Gives every machine of the active square its turn, row by row from the top,
// each row from the left; returns the number of turns given.
template <int N>
std::uint64_t RunTurns(TGameState& S) {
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
      Turn<N>(S, cells, progs, i);
    }
  }
  return turns;
}

}  // namespace

void StepCycle(TGameState& S, TGameHost& Host) {
  assert(S.GridSize == kLargeGrid || S.GridSize == kSmallGrid);
  S.Stats.MachineTurns += S.GridSize == kSmallGrid ? RunTurns<kSmallGrid>(S) : RunTurns<kLargeGrid>(S);
  ++S.Stats.Cycles;
  if (CheckVictory(S, Host)) return;  // a tournament has ended
  ++S.CycleCount;
  if (!S.TournamentMode) Host.DrawScene();
}

}  // namespace tavik
