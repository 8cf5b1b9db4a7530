#pragma once

#include "core/game_state.h"
#include "core/kill_analysis.h"
#include "core/repetition.h"

namespace tavik {

// Tells, while a tournament runs, when it can no longer end but in a draw at
// its cycle limit. Two things make that certain once two or more programs
// are alive, as they are while a tournament goes on:
// - No machine can ever destroy another (TKillAnalysis): a live count falls
//   only by a kll, so the programs alive stay alive.
// - The match stands exactly as it stood some cycles before
//   (TRepetitionWatch): it repeats those cycles for ever, and none of them
//   ended it.
// The programs alive at the limit are then the ones alive now.
class TDrawWatch {
 public:
  // Call before every cycle of the match, with S.CycleCount the cycles run
  // so far, the first time before the first cycle.
  bool Certain(const TGameState& S);

 private:
  TKillAnalysis Kills;
  TRepetitionWatch Repetition;
};

}  // namespace tavik
