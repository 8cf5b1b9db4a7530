#pragma once

#include <string_view>

#include "core/game_state.h"
#include "core/host.h"

namespace tavik {

// Advances the whole arena by one cycle: every machine gets at most one turn,
// row by row from the top, each row from the left, in place, so that a machine
// sees what the machines before it did this cycle. Then the victory check,
// and, outside a tournament, a redraw. Allocates nothing.
void StepCycle(TGameState& S, TGameHost& Host);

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
void StepCycleLogged(TGameState& S, TGameHost& Host, TTurnLog& Log);

}  // namespace tavik
