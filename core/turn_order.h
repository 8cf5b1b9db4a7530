#pragma once

#include <chrono>
#include <cstdint>

namespace tavik {

// The ways StepCycle can give a cycle's turns: one by one in visiting
// order, or grouped by kind. A matter of speed only; the game is the same
// each way.
enum class ETurnWay : std::uint8_t { InOrder, Grouped };
inline constexpr int kTurnWays = 2;

// How StepCycle gives the turns until it looks again: the way it last found
// quickest per turn. A look gives one cycle each way and times it; the
// slower way's cycle costs what it loses. Looks come every kLookEvery
// cycles, and, while one way stays the clear winner (kClearly times
// quicker), ever further apart, up to kLookAtMost: where nothing has changed
// a look only costs. A close call or a change of way brings them back to
// every kLookEvery cycles. Fewer than kFewMachines machines go in visiting
// order without a look. Pinned keeps Way for good, without looking (a test
// of one way). A value-initialised order looks at the first cycle of enough
// machines.
//
// A way's time is the lesser of its last two: a cycle is only ever timed
// too slow (the thread was interrupted, say), and one such cycle must not
// send the game the slow way until the next look.
struct TTurnOrder {
  static constexpr std::uint32_t kLookEvery = 64, kLookAtMost = 1024;
  static constexpr double kClearly = 1.5;
  // Grouped turns work over the whole arena's words, which costs more than a
  // few turns can lose to the jump on each opcode.
  static constexpr int kFewMachines = 64;

  ETurnWay Way;
  bool Pinned;
  // Of a turn at the last two looks, each way, in 1/16 ns so that a turn of
  // a few nanoseconds still compares; 0 for none yet.
  std::int64_t Times[kTurnWays][2];
  std::uint8_t Looked;      // the ways timed so far in the look under way
  std::uint32_t UntilLook;  // cycles left before the next look
  std::uint32_t LookEvery;  // cycles from one look to the next; 0 before the first

  // Every cycle given `way`, without a look.
  static TTurnOrder PinnedTo(ETurnWay way) {
    TTurnOrder order{};
    order.Way = way;
    order.Pinned = true;
    return order;
  }

  // The way to give the next cycle, of this many machines, and whether to
  // time it: a cycle not timed counts towards the next look, but for one of
  // a few machines.
  ETurnWay Next(int machines, bool& timed) {
    timed = false;
    if (Pinned) return Way;
    if (machines < kFewMachines) return ETurnWay::InOrder;
    timed = UntilLook == 0;
    if (timed) return static_cast<ETurnWay>(Looked);
    --UntilLook;
    return Way;
  }

  // Notes how long the cycle just timed took to give its turns; the last
  // way of a look chooses the way.
  void NoteTime(std::chrono::nanoseconds took, std::uint64_t turns);
};

}  // namespace tavik
