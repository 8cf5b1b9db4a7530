#pragma once

// The machine cycle written as plainly as the rules read: one machine at a
// time in visiting order, cells found by column and row, opcodes compared by
// name, every code table written whole by content (never by sharing one
// cell's table with another). It is slow and obviously right; the tests and
// the cycle fuzzer run it beside StepCycle and compare the two games after
// every cycle.

#include <cstdint>
#include <string_view>

#include "core/cycle.h"
#include "core/game_state.h"
#include "core/match.h"

namespace tavik::reference {

// The cell in front of (X, Y) facing dir, if it lies in the active square.
inline TCell* Neighbour(TGameState& S, int X, int Y, int dir, int& NX, int& NY) {
  NX = X + (dir == kDirRight) - (dir == kDirLeft);
  NY = Y + (dir == kDirDown) - (dir == kDirUp);
  if (NX < 1 || NX > S.GridSize || NY < 1 || NY > S.GridSize) return nullptr;
  return &S.Arena(NX, NY);
}

inline int Reg(const TRegs& regs, int r) { return r >= 1 && r <= 12 ? regs[r] : 0; }
inline void SetReg(TRegs& regs, int r, int v) {
  if (r >= 1 && r <= 12) regs[r] = static_cast<std::int8_t>(v);
}

inline void MachineTurn(TGameState& S, int X, int Y) {
  TCell& c = S.Arena(X, Y);
  TRegs& p = S.Arena.Regs(X, Y);
  const TCode code = S.Arena.Code(X, Y);
  if (c.IP < 1 || c.IP > 100) return;  // no entry there: a stall
  const TInstruction e = code[c.IP];
  const int a = e.AIsReg ? Reg(p, e.A) : e.A;
  const int b = e.BIsReg ? Reg(p, e.B) : e.B;

  static constexpr std::string_view kNames[] = {"mov", "trn", "jmp", "rnd", "set",
                                                "cmp", "kll", "add", "scn", "crt"};
  std::string_view op;
  for (const std::string_view name : kNames)
    if (e.Op == name) op = name;
  if (op.empty()) return;

  if (c.Wait < S.OpcodeDelay[DecodeOpcode(op)]) {
    ++c.Wait;
    return;
  }
  c.Wait = 0;

  int NX = 0, NY = 0;
  TCell* front = Neighbour(S, X, Y, c.Dir, NX, NY);
  const auto advance = [&c] {
    c.IP = static_cast<std::uint8_t>(c.IP + 1);
    c.Acted = 1;
  };
  if (op == "mov") {
    advance();
    if (front && front->Free) {
      *front = c;
      front->Free = 0;
      S.Arena.SetCode(TArena::Index(NX, NY), code);
      S.Arena.Regs(NX, NY) = p;
      S.Arena.Name(NX, NY) = S.Arena.Name(X, Y);
      S.Arena.Color(NX, NY) = S.Arena.Color(X, Y);
      c.Free = 1;
    }
  } else if (op == "trn") {
    c.Acted = 1;
    if (a == 1) c.Dir = static_cast<std::uint8_t>(c.Dir == 4 ? 1 : c.Dir + 1);
    if (a == 0) c.Dir = static_cast<std::uint8_t>(c.Dir == 1 ? 4 : c.Dir - 1);
    c.IP = static_cast<std::uint8_t>(c.IP + 1);
  } else if (op == "jmp") {
    c.IP = static_cast<std::uint8_t>(c.IP + a);
    c.Acted = 1;
  } else if (op == "rnd") {
    SetReg(p, a, static_cast<int>(S.Rng.Below(static_cast<std::uint32_t>(b)) & 0xFF));
    advance();
  } else if (op == "set") {
    SetReg(p, a, b);
    advance();
  } else if (op == "cmp") {
    c.IP = static_cast<std::uint8_t>(c.IP + (static_cast<std::int8_t>(a) != static_cast<std::int8_t>(b) ? 2 : 1));
    c.Acted = 1;
  } else if (op == "kll") {
    if (front && !front->Free && front->Dir != OppositeDir(c.Dir)) {
      front->Free = 1;
      --S.LiveCount[front->Owner];
    }
    advance();
  } else if (op == "add") {
    SetReg(p, a, Reg(p, a) + b);
    advance();
  } else if (op == "scn") {
    p[1] = static_cast<std::int8_t>(!front ? 3 : front->Free ? 0 : front->Owner == c.Owner ? 1 : 2);
    advance();
  } else {  // crt
    if (front && front->Free) {
      TCode made = S.Arena.Code(NX, NY);
      front->Free = 0;
      front->Owner = c.Owner;
      for (int k = a; k <= b; ++k) {
        const int from = c.IP + k, to = k - a + 1;
        if (from >= 1 && from <= 100 && to >= 1 && to <= 100) made[to] = code[from];
      }
      S.Arena.SetCode(TArena::Index(NX, NY), made);
      S.Arena.Color(NX, NY) = S.Arena.Color(X, Y);
      front->Acted = 1;
      front->Dir = c.Dir;
      front->IP = 1;
      front->Generation = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.Generation) + 1u);
      if (front->Generation > S.Programs[c.Owner].MaxGeneration)
        S.Programs[c.Owner].MaxGeneration = front->Generation;
      ++S.LiveCount[c.Owner];
    }
    advance();
  }
}

// One cycle, as StepCycle runs it.
inline TCycleOutcome StepCycle(TGameState& S) {
  for (int Y = 1; Y <= S.GridSize; ++Y)
    for (int X = 1; X <= S.GridSize; ++X) S.Arena(X, Y).Acted = 0;
  for (int Y = 1; Y <= S.GridSize; ++Y) {
    for (int X = 1; X <= S.GridSize; ++X) {
      if (S.Arena(X, Y).Free || S.Arena(X, Y).Acted) continue;
      ++S.Stats.MachineTurns;
      MachineTurn(S, X, Y);
    }
  }
  ++S.Stats.Cycles;
  const std::uint8_t winner = VictoryCheck(S);
  if (winner != 0 && S.Winner == 0) S.Winner = winner;
  ++S.CycleCount;
  return {winner};
}

}  // namespace tavik::reference
