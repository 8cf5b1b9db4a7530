/*
 * Turns a timed cycle into a time per turn and, once each way has one, picks the way to use and
 * how long to wait before looking again.
 */
#include "core/turn_order.h"

#include <algorithm>

namespace tavik {

void TTurnOrder::NoteTime(std::chrono::nanoseconds took, std::uint64_t turns) {
  // 1000 ns over 400 turns gives 40, or 2.5 ns a turn; zero turns count as one.
  const std::int64_t time = took.count() * 16 / static_cast<std::int64_t>(std::max<std::uint64_t>(turns, 1));
  std::int64_t* const times = Times[Looked];
  // A first time fills both slots, so that the lesser is not the 0 of none yet.
  times[1] = times[0] != 0 ? times[0] : time;
  times[0] = time;
  if (++Looked < kTurnWays) return;

  Looked = 0;
  const auto timeOf = [this](int way) { return std::min(Times[way][0], Times[way][1]); };
  int best = 0;
  for (int way = 1; way < kTurnWays; ++way)
    if (timeOf(way) < timeOf(best)) best = way;
  // Clearly the quickest: every other way slower by kClearly at least.
  bool clearly = true;
  for (int way = 0; way < kTurnWays; ++way)
    if (way != best && static_cast<double>(timeOf(way)) < kClearly * static_cast<double>(timeOf(best))) clearly = false;
  const bool same = LookEvery != 0 && static_cast<ETurnWay>(best) == Way;
  LookEvery = same && clearly ? std::min(2 * LookEvery, kLookAtMost) : kLookEvery;
  Way = static_cast<ETurnWay>(best);
  UntilLook = LookEvery - kTurnWays;
}

}  // namespace tavik
