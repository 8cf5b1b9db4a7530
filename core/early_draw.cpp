#include "core/early_draw.h"

#include <cstdint>

namespace tavik {

namespace {

// Looks of the costly kind (the whole board, every code table) come at the
// start and at every power of two cycles from this one on, so that a short
// match pays next to nothing, and a long one a little at ever longer
// intervals. Between two such looks the match is compared, every
// kCompareEvery cycles, with the one remembered at the first (without its
// code tables when none were written since): a match that repeats every p
// cycles from cycle m on is found by the look after max(m, p), within twice
// the least common multiple of p and kCompareEvery.
constexpr std::int32_t kFirstLook = 1024;
constexpr std::int32_t kCompareEvery = 4;

}  // namespace

bool TDrawWatch::Certain(const TGameState& S) {
  const std::int32_t cycles = S.CycleCount;
  if (cycles == 0) return !Kills.Possible(S);
  if (cycles < kFirstLook) return false;
  if (cycles % kCompareEvery == 0 && Repetition.Repeats(S)) return true;
  if ((cycles & (cycles - 1)) != 0) return false;  // not a power of two
  if (!Kills.Possible(S)) return true;
  Repetition.Remember(S);
  return false;
}

}  // namespace tavik
