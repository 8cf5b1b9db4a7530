#include "core/turn_order.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace tavik {
namespace {

// Gives cycles as the order says, timing each look's cycles at the times
// given for each way (one pair per look, in ns), until the looks
// run out; returns the way of every cycle given, looks and all.
std::vector<ETurnWay> Play(TTurnOrder& order, const std::vector<std::pair<int, int>>& looks) {
  std::vector<ETurnWay> ways;
  std::size_t look = 0;
  while (look < looks.size()) {
    bool timed;
    const ETurnWay way = order.Next(TTurnOrder::kFewMachines, timed);
    ways.push_back(way);
    if (!timed) continue;
    const auto [inOrder, grouped] = looks[look];
    order.NoteTime(std::chrono::nanoseconds(way == ETurnWay::InOrder ? inOrder : grouped), 1);
    if (way == ETurnWay::Grouped) ++look;
  }
  return ways;
}

TEST(TurnOrderTest, LooksEveryFewCyclesChooseTheQuickerWay) {
  TTurnOrder order{};
  // The first look at once, then, while the ways are close, one every
  // kLookEvery cycles; between them the way found quickest.
  const auto ways = Play(order, {{120, 100}, {120, 100}, {120, 100}});
  ASSERT_EQ(ways.size(), 2 * TTurnOrder::kLookEvery + kTurnWays);
  EXPECT_EQ(ways[0], ETurnWay::InOrder);
  EXPECT_EQ(ways[1], ETurnWay::Grouped);
  for (std::size_t cycle = kTurnWays; cycle < TTurnOrder::kLookEvery; ++cycle) EXPECT_EQ(ways[cycle], ETurnWay::Grouped);
  // Plain order turns quicker: a cycle is never timed too quick, so one look
  // changes the way.
  Play(order, {{50, 100}});
  EXPECT_EQ(order.Way, ETurnWay::InOrder);
}

// The cycles from one look to the next (the look's own included).
std::uint32_t ToNextLook(const TTurnOrder& order) { return order.UntilLook + kTurnWays; }

TEST(TurnOrderTest, AClearWinnerIsLookedAtLessOften) {
  TTurnOrder order{};
  // Grouped twice as quick at every look: the gap doubles from the second
  // look on, up to kLookAtMost.
  Play(order, {{200, 100}});
  std::vector<std::uint32_t> gaps{ToNextLook(order)};
  for (int look = 0; look < 5; ++look) {
    Play(order, {{200, 100}});
    gaps.push_back(ToNextLook(order));
  }
  EXPECT_EQ(gaps, (std::vector<std::uint32_t>{64, 128, 256, 512, 1024, 1024}));
  static_assert(TTurnOrder::kLookEvery == 64 && TTurnOrder::kLookAtMost == 1024);

  // A close call keeps the way, and looks every kLookEvery cycles again.
  Play(order, {{120, 100}});
  EXPECT_EQ(order.Way, ETurnWay::Grouped);
  EXPECT_EQ(ToNextLook(order), TTurnOrder::kLookEvery);
  // Once the close time is no longer one of the last two, the gap grows again.
  Play(order, {{200, 100}});
  EXPECT_EQ(ToNextLook(order), TTurnOrder::kLookEvery);
  Play(order, {{200, 100}});
  EXPECT_EQ(ToNextLook(order), 2 * TTurnOrder::kLookEvery);
  // So does a change of way, however clear (the better of the last two
  // grouped times is 100).
  Play(order, {{40, 300}});
  EXPECT_EQ(order.Way, ETurnWay::InOrder);
  EXPECT_EQ(ToNextLook(order), TTurnOrder::kLookEvery);
}

TEST(TurnOrderTest, OneCycleTimedSlowDoesNotChangeTheWay) {
  TTurnOrder order{};
  Play(order, {{200, 100}, {200, 100}});
  // An interrupted grouped cycle, timed ten times slower.
  Play(order, {{200, 1000}});
  EXPECT_EQ(order.Way, ETurnWay::Grouped);
  // Slow at the next look as well: grouped turns have become slower.
  Play(order, {{200, 1000}});
  EXPECT_EQ(order.Way, ETurnWay::InOrder);
}

TEST(TurnOrderTest, PinnedNeverLooks) {
  TTurnOrder order = TTurnOrder::PinnedTo(ETurnWay::InOrder);
  for (int cycle = 0; cycle < 1000; ++cycle) {
    bool timed;
    EXPECT_EQ(order.Next(TTurnOrder::kFewMachines, timed), ETurnWay::InOrder);
    EXPECT_FALSE(timed);
  }
}

}  // namespace
}  // namespace tavik
