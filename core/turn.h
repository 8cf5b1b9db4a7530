#pragma once

// One machine's turn, and what the cycle needs to give it: the cells in
// front, the registers, the operands and the ten instructions. Included only
// by the machine cycle, which gives the turns (core/cycle.cpp).

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/game_state.h"
#include "core/instruction_facts.h"

namespace tavik::turn {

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
inline std::int8_t ReadReg(const TRegs& regs, int r) {
  return static_cast<unsigned>(r - 1) < 12u ? regs[r] : std::int8_t{0};
}
inline void WriteReg(TRegs& regs, int r, int v) {
  if (static_cast<unsigned>(r - 1) < 12u) regs[r] = static_cast<std::int8_t>(v);
}

// What a machine does on its turn: one of the ten opcodes, kWaits (it waits
// out the delay of its entry) or None (it stalls: no entry, or no
// instruction in it).
using TKind = std::uint8_t;
constexpr TKind kWaits = kOpcodeCount + 1;
constexpr TKind KindOf(TOpcode op) { return static_cast<TKind>(op); }

// The instructions, as they change the machine that executes them; every
// caller has already set Wait to 0.
inline void Done(TCell& c) { c.Acted = 1; }
inline void Advance(TCell& c) {
  ++c.IP;
  Done(c);
}
// trn: 1 clockwise, 0 anticlockwise, anything else no turn. Looked up, not
// chosen by jumps, which a machine that turns at random would have
// mispredicted: kTurned[how][dir], how 0 no turn, 1 clockwise, 2
// anticlockwise.
constexpr std::array<std::array<std::uint8_t, 256>, 3> kTurned = [] {
  std::array<std::array<std::uint8_t, 256>, 3> t{};
  for (int dir = 0; dir < 256; ++dir) {
    t[0][dir] = static_cast<std::uint8_t>(dir);
    t[1][dir] = static_cast<std::uint8_t>((dir & 3) + 1);
    t[2][dir] = static_cast<std::uint8_t>(((dir + 2) & 3) + 1);
  }
  return t;
}();
// trn: a 1 turns clockwise, a 0 anticlockwise, anything else not at all.
// Its lane form, eight cells at a time, is TrnLanes in core/quiet_turns.h;
// TurnRulesTest.TrnLanesAgreeWithTrn fails by name when the two disagree.
inline void Trn(TCell& c, int a) {
  const unsigned how = static_cast<unsigned>(a) < 2u ? 2u - static_cast<unsigned>(a) : 0u;
  c.Dir = kTurned[how][c.Dir];
  Advance(c);
}
inline void Jmp(TCell& c, int a) {  // relative, wrapping in 8 bits
  c.IP = static_cast<std::uint8_t>(JumpTarget(c.IP, a));
  Done(c);
}
inline void Cmp(TCell& c, int a, int b) {  // skip the next entry when a and b differ
  c.IP = static_cast<std::uint8_t>(c.IP + (a != b ? 2 : 1));
  Done(c);
}
inline void Set(TCell& c, TRegs& p, int a, int b) {
  WriteReg(p, a, b);
  Advance(c);
}
inline void Add(TCell& c, TRegs& p, int a, int b) {
  WriteReg(p, a, ReadReg(p, a) + b);
  Advance(c);
}
// scn: what lies in front, 0 empty, 1 kin, 2 foe, 3 edge.
inline void Scn(TCell& c, TRegs& p, const TCell* cells, int f) {
  p[1] = f < 0 ? 3 : cells[f].Free ? 0 : cells[f].Owner == c.Owner ? 1 : 2;
  Advance(c);
}

// The operands: a number, or "#n", the contents of register n (a register
// outside 1..12 came out of the table as the number 0 it reads as).
inline int OperandA(const TRegs& p, const TTurnEntry& e) { return e.ReadsA() ? p.Items[e.A - 1] : e.A; }
inline int OperandB(const TRegs& p, const TTurnEntry& e) { return e.ReadsB() ? p.Items[e.B - 1] : e.B; }

// rnd: Regs[a] := Random(b), b taken as unsigned 32-bit.
inline void Rnd(TRandom& rng, TCell& c, TRegs& p, const TTurnEntry& e) {
  WriteReg(p, OperandA(p, e), static_cast<int>(rng.Below(static_cast<std::uint32_t>(OperandB(p, e))) & 0xFF));
  Advance(c);
}

// What a kll in cell i sees of the machine in cell f: its direction as its
// own turns have left it by then. Given in visiting order, every machine
// stands as its turns left it. (The grouped way gives some turns early and
// keeps what a kll before them must see instead, core/grouped_turns.h.)
struct TInOrder {
  static std::uint8_t DirSeen(const TCell& c, int /*f*/, int /*i*/) { return c.Dir; }
  // The kll in cell i has just destroyed the machine in cell f, when yes is
  // 1; with yes 0 it destroyed nothing. Each kll asks DirSeen first.
  static void Destroyed(TCell& /*c*/, int /*f*/, int /*i*/, unsigned /*yes*/) {}
};

// kll: the machine in cell i, facing dir, destroys the machine in the cell
// in front, f (-1 past the edge), unless that machine faces it, as Seen
// sees its direction. 1 when it destroys, 0 when not; worked out without a
// jump, which would follow no pattern. Every way of giving turns asks this.
template <class Seen>
[[gnu::always_inline]] inline unsigned KllDestroys(const TCell* cells, int i, int f, std::uint8_t dir, Seen& seen) {
  const int g = f < 0 ? i : f;  // a cell to read either way
  return unsigned{f >= 0} & (cells[g].Free ^ 1u) & unsigned{seen.DirSeen(cells[g], g, i) != OppositeDir(dir)};
}

// The turn of the machine in cell i, of the given kind, with e its current
// entry. The arena and the counts change in place.
template <int N, class Seen = TInOrder>
[[gnu::always_inline]] inline void Turn(TGameState& S, TCell* const cells, TRegs* const regs, int i, TKind kind,
                 const TTurnEntry& e, Seen&& seen = {}) {
  TCell& c = cells[i];
  if (kind == KindOf(TOpcode::None)) return;  // nothing happens, for good
  if (kind == kWaits) {
    ++c.Wait;  // IP stays, and the machine has not acted
    return;
  }
  c.Wait = 0;
  TRegs& p = regs[i];
  switch (static_cast<TOpcode>(kind)) {
    case TOpcode::mov: {  // step forward when the cell in front is free
      const int f = Front<N>(i, c.Dir);
      Advance(c);
      if (f >= 0 && cells[f].Free) {
        cells[f] = c;  // Acted is already 1: no second turn further on
        S.Arena.CopyCarried(i, f);
        ++S.Arena.CodeWrites;
        S.Arena.Take(f);
        S.Arena.Vacate(i);
      }
      return;
    }
    case TOpcode::trn:
      Trn(c, OperandA(p, e));
      return;
    case TOpcode::jmp:
      Jmp(c, OperandA(p, e));
      return;
    case TOpcode::rnd:
      Rnd(S.Rng, c, p, e);
      return;
    case TOpcode::set:
      Set(c, p, OperandA(p, e), OperandB(p, e));
      return;
    case TOpcode::cmp:
      Cmp(c, OperandA(p, e), OperandB(p, e));
      return;
    case TOpcode::kll: {  // destroy the machine in front unless it faces us
      // Worked out without a jump, which would follow no pattern: with
      // nothing to destroy, the striker's own cell is "destroyed" by none.
      const int f = Front<N>(i, c.Dir);
      const unsigned kills = KllDestroys(cells, i, f, c.Dir, seen);
      const int victim = i + ((f - i) & -static_cast<int>(kills));  // without a jump
      S.Arena.VacateIf(victim, kills);
      S.LiveCount[cells[victim].Owner] -= static_cast<std::int32_t>(kills);
      seen.Destroyed(cells[victim], victim, i, kills);
      Advance(c);
      return;
    }
    case TOpcode::add:
      Add(c, p, OperandA(p, e), OperandB(p, e));
      return;
    case TOpcode::scn:
      Scn(c, p, cells, Front<N>(i, c.Dir));
      return;
    case TOpcode::crt: {  // a new machine in front with a slice of our code
      const int f = Front<N>(i, c.Dir);
      if (f >= 0 && cells[f].Free) {
        TCell& n = cells[f];
        S.Arena.Take(f);
        n.Owner = c.Owner;
        if (e.CopiesWhole()) S.Arena.WriteWhole(i, f);
        else S.Arena.WriteSlice(i, c.IP, OperandA(p, e), OperandB(p, e), f);
        ++S.Arena.CodeWrites;
        S.Arena.Colors[f] = S.Arena.Colors[i];
        n.Acted = 1;  // not before the next cycle, even further on in this one
        n.Dir = c.Dir;
        n.IP = 1;
        n.Machine = S.Arena.NextMachine++;
        n.Generation = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.Generation) + 1u);
        std::int32_t& best = S.Programs[c.Owner].MaxGeneration;
        if (n.Generation > best) best = n.Generation;
        ++S.LiveCount[c.Owner];
        // Everything else (later entries, registers, name, Wait) is what the
        // cell already held.
      }
      Advance(c);
      return;
    }
    case TOpcode::None:
      break;
  }
  __builtin_unreachable();  // stalls and waits returned above: no bounds check on the jump table
}

// The words of TArena::Taken that cover the N x N active square.
template <int N>
constexpr int kTakenWords = (TArena::Index(N, N) + 64) / 64;

// Which cells a pass over the arena looks at: on a crowded arena, where a
// bit costs more than a look, every cell of the active square; on a sparse
// one the taken cells, found by their bits in the words of TArena::Taken
// that held one as the cycle started (bit w for word w). Worked out once a
// cycle, for each of its passes.
struct TVisits {
  bool Crowded;
  std::uint32_t Words;
};
template <int N>
inline TVisits VisitsOf(const TArena& arena) {
  if (arena.TakenCount > N * N / 2) return {true, 0};
  // Which words hold a bit, found without a jump per word.
  std::uint32_t words = 0;
  for (int w = 0; w < kTakenWords<N>; ++w) words |= std::uint32_t{arena.Taken[w] != 0} << w;
  return {false, words};
}

// Calls visit(i) in visiting order (row by row from the top, each row from
// the left) for every cell i that visits names and that may hold a machine:
// on a sparse arena, the bits of a word are read as the call reaches it.
// visit tells by the cell whether a machine is there.
template <int N, class F>
[[gnu::always_inline]] inline void ForEachTaken(const TArena& arena, TVisits visits, F&& visit) {
  if (visits.Crowded) {
    // The large arena's rows join up into one run.
    constexpr int kRuns = N == kSide ? 1 : N;
    constexpr int kRunLength = N == kSide ? kCells : N;
    for (int run = 0; run < kRuns; ++run)
#pragma GCC unroll 8
      for (int i = run * kSide; i < run * kSide + kRunLength; ++i) visit(i);
  } else {
    for (std::uint32_t words = visits.Words; words != 0; words &= words - 1) {
      const int w = std::countr_zero(words);
      for (std::uint64_t m = arena.Taken[w]; m != 0; m &= m - 1) visit(w * 64 + std::countr_zero(m));
    }
  }
}

// Whether any opcode has a delay; without, no machine ever waits.
inline bool AnyDelay(const TGameState& S) {
  for (const TOpcode op : kAllOpcodes)
    if (S.OpcodeDelay[op]) return true;
  return false;
}

// Reads the turn of the occupied cell i as it stands: its kind, and its
// current entry in e. Delays: AnyDelay(S).
template <bool Delays = true>
inline TKind ReadTurn(const TGameState& S, int i, TTurnEntry& e) {
  // There is no entry outside 1..100: the machine stalls there.
  const TCell& c = S.Arena.Cells[i];
  e = S.Arena.Pool.Turns(S.Arena.Handles[i])[c.IP];
  const TKind op = e.Kind;
  if (!Delays) return op;
  // An instruction with delay d runs on the machine's d+1-th turn on it.
  const bool waits = (c.Wait < S.OpcodeDelay.Items[op]) & (op != KindOf(TOpcode::None));
  return waits ? kWaits : op;
}

}  // namespace tavik::turn
