#include "core/early_draw.h"

#include <bit>
#include <cstdint>

#include "core/kill_analysis.h"

namespace tavik {

namespace {

// Looks of the costly kind (the whole board, every code table) come at the
// start and at every power of two cycles from this one on, so that a short
// match pays next to nothing, and a long one a little at ever longer
// intervals. Between two such looks the match is compared with the one
// remembered at the first: a match that repeats every p cycles from cycle m
// on is found by the look after max(m, p), within p cycles.
constexpr std::int32_t kFirstLook = 1024;

}  // namespace

bool TDrawWatch::Certain(const TGameState& S) {
  const std::int32_t cycles = S.CycleCount;
  if (cycles == 0) return !KillPossible(S);
  if (cycles < kFirstLook) return false;
  if (Repetition.Repeats(S)) return true;
  if (!std::has_single_bit(static_cast<std::uint32_t>(cycles))) return false;
  if (!KillPossible(S)) return true;
  Repetition.Remember(S);
  return false;
}

}  // namespace tavik
