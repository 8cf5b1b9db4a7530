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
  // The first look at once, then one every kLookEvery cycles; between them
  // the way found quickest.
  const auto ways = Play(order, {{200, 100}, {200, 100}, {200, 100}});
  ASSERT_EQ(ways.size(), 2 * TTurnOrder::kLookEvery + kTurnWays);
  EXPECT_EQ(ways[0], ETurnWay::InOrder);
  EXPECT_EQ(ways[1], ETurnWay::Grouped);
  for (std::size_t cycle = kTurnWays; cycle < TTurnOrder::kLookEvery; ++cycle) EXPECT_EQ(ways[cycle], ETurnWay::Grouped);
  // Plain order turns quicker: a cycle is never timed too quick, so one look
  // changes the way.
  Play(order, {{50, 100}});
  EXPECT_EQ(order.Way, ETurnWay::InOrder);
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
