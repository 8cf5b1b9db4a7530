#pragma once

// A cycle's turns given grouped by kind, so that most turns need no jump on
// their opcode. Where the machines of a crowded arena stand at every point of
// their loops, the opcodes met along the visiting order follow no pattern, the
// jump on the opcode is mispredicted on most turns, and that is most of the
// cost of a turn. Included only by the machine cycle (core/cycle.cpp).
//
// 1. Read every machine's turn off the board as the cycle starts. What a
//    machine does on its turn cannot change before the turn: only its own
//    turn changes its IP, Wait, code and registers, a machine that moves or
//    is made during the cycle has already acted, and a destroyed one gets no
//    turn.
// 2. Give, grouped by kind, the turns that come out the same wherever they
//    fall in the cycle: those that change nothing but their own machine
//    (trn, jmp, cmp, waiting, stalling; and mov, crt and scn toward the edge
//    or toward a machine that stays put all cycle), of machines that no kll
//    faces this cycle, so that nobody destroys them first or looks at their
//    direction. A machine in front stays put when it is not about to mov and
//    no kll faces it.
// 3. Give every other turn in visiting order, row by row from the top, each
//    row from the left, skipping machines destroyed meanwhile.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "core/turn.h"

namespace tavik::turn {

// The groups of step 2; kInOrder is step 3's list.
enum : std::uint8_t { kIdle, kTurns, kJumps, kReaches, kScans, kGroups, kInOrder = kGroups };

constexpr std::array<std::uint8_t, kWaits + 1> kListOf = [] {
  std::array<std::uint8_t, kWaits + 1> t{};
  for (auto& list : t) list = kInOrder;  // kll, rnd, set, add
  t[KindOf(TOpcode::None)] = kIdle;
  t[kWaits] = kIdle;
  t[KindOf(TOpcode::trn)] = kTurns;
  t[KindOf(TOpcode::jmp)] = kJumps;
  t[KindOf(TOpcode::cmp)] = kJumps;
  t[KindOf(TOpcode::mov)] = kReaches;
  t[KindOf(TOpcode::crt)] = kReaches;
  t[KindOf(TOpcode::scn)] = kScans;
  return t;
}();

// The groups' lengths are 12-bit fields of one word kept in a register while
// step 1 fills the lists: a length in memory would make each machine wait
// for the one before it. Step 3's list has a counter of its own.
struct TListPlace {
  std::uint64_t One;    // 1 in the group's length field; 0 for step 3's list
  std::uint32_t Start;  // where the group starts in TCycleWork::Groups
  std::uint32_t Shift;  // where its length sits in the word
};
constexpr std::array<TListPlace, kWaits + 1> kPlaceOf = [] {
  std::array<TListPlace, kWaits + 1> t{};
  for (int kind = 0; kind <= kWaits; ++kind) {
    const unsigned list = kListOf[kind];
    if (list == kInOrder) continue;  // lands in a spare slot past the groups
    t[kind] = {std::uint64_t{1} << (12 * list), list * kCells, 12 * list};
  }
  for (int kind = 0; kind <= kWaits; ++kind)
    if (kListOf[kind] == kInOrder) t[kind] = {0, kGroups * kCells, 0};
  return t;
}();
static_assert(kCells < 4096 && kGroups * 12 <= 64);

// Work space of one cycle; nothing in it outlives the cycle.
struct TCycleWork {
  TKind Kinds[kCells];           // of the cells occupied as the cycle starts
  TInstruction Entries[kCells];  // their current entries
  std::uint8_t Faced[kCells];    // a kll faces the cell this cycle (read only when Kills)
  std::uint16_t Groups[(kGroups + 1) * kCells];  // and one spare slot
  std::uint16_t InOrder[kCells];
  std::uint16_t Deferred[kCells];  // step 2's turns that must wait for step 3
  std::uint64_t Lengths;
  int InOrderLength;
  bool Kills;

  int Length(int group) const { return static_cast<int>(Lengths >> (12 * group) & 0xFFF); }
  const std::uint16_t* Group(int group) const { return Groups + group * kCells; }
};

// Step 1, and the start of every cycle: Acted := 0 for every machine. Delays says
// whether any opcode has a delay; without, no machine ever waits.
template <int N, bool Delays>
void ReadTurns(TGameState& S, TCell* const cells, TCycleWork& w) {
  std::uint64_t lengths = 0;
  int ordered = 0;
  ForEachTaken<N>(S.Arena, [&](int i) __attribute__((always_inline)) {
    TCell& c = cells[i];
    c.Acted = 0;
    if (c.Free) return;
    TInstruction e;
    const TKind kind = ReadTurn<Delays>(S, c, S.Arena.Code(i), e);
    w.Kinds[i] = kind;
    std::memcpy(&w.Entries[i], &e, sizeof e);
    const TListPlace& place = kPlaceOf[kind];
    w.Groups[place.Start + (lengths >> place.Shift & 0xFFF)] = static_cast<std::uint16_t>(i);
    w.InOrder[ordered] = static_cast<std::uint16_t>(i);
    lengths += place.One;
    ordered += place.One == 0;
  });
  w.Lengths = lengths;
  w.InOrderLength = ordered;

  // The cells a kll faces: the machines there may be destroyed, and have
  // their direction looked at, during the cycle.
  w.Kills = false;
  for (int k = 0; k < ordered; ++k) {
    const int i = w.InOrder[k];
    if (w.Kinds[i] != KindOf(TOpcode::kll)) continue;
    if (!w.Kills) std::memset(w.Faced, 0, sizeof w.Faced);
    w.Kills = true;
    const int f = Front<N>(i, cells[i].Dir);
    if (f >= 0) w.Faced[f] = 1;
  }
}

// Step 2. Returns the number of turns given; the turns that cannot be given
// out of order after all go to w.Deferred. Kills says whether any kll faces
// a cell this cycle.
template <int N, bool Kills>
std::uint64_t GiveSettledTurns(TCell* const cells, TRegs* const regs, TCycleWork& w, int& deferred) {
  std::uint64_t turns = 0;
  const auto faced = [&w](int i) { return Kills && w.Faced[i]; };
  // Whether the machine in cell f stays there all cycle.
  const auto staysPut = [&](int f) {
    return !cells[f].Free && !faced(f) && w.Kinds[f] != KindOf(TOpcode::mov);
  };
  // Gives the turns of a group; turn returns false for one that must be
  // given in visiting order after all.
  const auto give = [&](int group, auto&& turn) {
    const std::uint16_t* items = w.Group(group);
    for (int k = 0, n = w.Length(group); k < n; ++k) {
      const int i = items[k];
      if (!faced(i) && turn(i, cells[i], regs[i], w.Entries[i], w.Kinds[i])) {
        ++turns;
      } else {
        w.Deferred[deferred++] = static_cast<std::uint16_t>(i);
      }
    }
  };

  give(kIdle, [](int, TCell& c, TRegs&, const TInstruction&, TKind kind) {
    if (kind == kWaits) ++c.Wait;
    return true;
  });
  give(kTurns, [](int, TCell& c, TRegs& p, const TInstruction& e, TKind) {
    c.Wait = 0;
    Trn(c, OperandA(p, e));
    return true;
  });
  give(kJumps, [](int, TCell& c, TRegs& p, const TInstruction& e, TKind kind) {
    c.Wait = 0;
    if (kind == KindOf(TOpcode::jmp)) Jmp(c, OperandA(p, e));
    else Cmp(c, OperandA(p, e), OperandB(p, e));
    return true;
  });
  // mov and crt toward the edge or a machine that stays put: nothing but IP.
  give(kReaches, [&](int i, TCell& c, TRegs&, const TInstruction&, TKind) {
    const int f = Front<N>(i, c.Dir);
    if (f >= 0 && !staysPut(f)) return false;
    c.Wait = 0;
    Advance(c);
    return true;
  });
  give(kScans, [&](int i, TCell& c, TRegs& p, const TInstruction&, TKind) {
    const int f = Front<N>(i, c.Dir);
    if (f >= 0 && !staysPut(f)) return false;
    c.Wait = 0;
    Scn(c, p, cells, f);
    return true;
  });
  return turns;
}

// Gives every machine of the active square its turn, grouped; returns the
// number of turns given.
template <int N>
std::uint64_t GiveTurnsGrouped(TGameState& S) {
  TCell* const cells = S.Arena.Cells;
  TRegs* const regs = S.Arena.CellRegs;
  TCycleWork w;
  if (AnyDelay(S)) ReadTurns<N, true>(S, cells, w);
  else ReadTurns<N, false>(S, cells, w);
  int deferred = 0;
  std::uint64_t turns = w.Kills ? GiveSettledTurns<N, true>(cells, regs, w, deferred)
                                : GiveSettledTurns<N, false>(cells, regs, w, deferred);

  // Step 3: the in-order list and the deferred turns, merged in visiting order.
  std::sort(w.Deferred, w.Deferred + deferred);
  const std::uint16_t* ordered = w.InOrder;
  const int n = w.InOrderLength;
  for (int k = 0, d = 0; k < n || d < deferred;) {
    const int i = d < deferred && (k == n || w.Deferred[d] < ordered[k]) ? w.Deferred[d++] : ordered[k++];
    if (cells[i].Free | cells[i].Acted) continue;  // destroyed, or another machine moved in
    ++turns;
    Turn<N>(S, cells, regs, i, w.Kinds[i], w.Entries[i]);
  }
  return turns;
}

}  // namespace tavik::turn
