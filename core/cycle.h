#pragma once

#include "core/game_state.h"
#include "core/host.h"

namespace tavik {

// Advances the whole arena by one cycle: every machine gets at most one turn,
// row by row from the top, each row from the left, in place, so that a machine
// sees what the machines before it did this cycle. Then the victory check,
// and, outside a tournament, a redraw. Allocates nothing.
void StepCycle(TGameState& S, TGameHost& Host);

}  // namespace tavik
