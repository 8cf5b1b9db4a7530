#pragma once

#include <cstdint>
#include <string_view>

#include "core/game_state.h"

namespace tavik {

// What a cycle ended in: the match goes on, or a program passes the victory
// check (VictoryCheck: the one left, or with none left the last slot).
struct TCycleOutcome {
  std::uint8_t Winner;  // 0: the match goes on

  bool Won() const { return Winner != 0; }
};

// Every machine's turn of one cycle, counted in Stats, and no more: no
// victory check, no CycleCount (the tournament and the steps below share it).
void GiveCycle(TGameState& S);

// Advances the whole arena by one cycle: every machine gets at most one turn,
// row by row from the top, each row from the left, in place, so that a machine
// sees what the machines before it did this cycle. Then the victory check:
// the first program to pass it in a match is its Winner. CycleCount counts
// the cycle, the winning one too. Allocates nothing.
TCycleOutcome StepCycle(TGameState& S);

// What each machine did in one cycle, noted by the cell it stands in after
// the cycle: the opcode it executed, or that it waited out a delay, stalled
// on an entry that is no instruction, or had no turn (it was made in this
// cycle). Cells without a machine hold nothing meaningful.
struct TTurnLog {
  enum class EDid : std::uint8_t { None, Waited, Stalled, Executed };
  struct TEntry {
    EDid Did = EDid::None;
    TOpcode Op = TOpcode::None;  // with Executed
  };
  TEntry Cells[TArena::Side * TArena::Side];  // by the arena's storage index

  const TEntry& At(int X, int Y) const { return Cells[TArena::Index(X, Y)]; }
  // No machine has had a turn.
  void Clear() {
    for (TEntry& entry : Cells) entry = {};
  }
};

// What a machine did in the last cycle, as traces name it: the opcode it
// executed, "wait", "stall", or "none" (no turn yet: the match has just
// started, or it was made in that cycle).
std::string_view DidName(const TTurnLog::TEntry& Entry);

// StepCycle, noting every turn in Log: the same game, turn for turn, in the
// plain visiting order. For traces; the matches use StepCycle.
TCycleOutcome StepCycleLogged(TGameState& S, TTurnLog& Log);

}  // namespace tavik
