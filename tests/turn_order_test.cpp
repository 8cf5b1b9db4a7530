#include "core/turn_order.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavik {
namespace {

// Gives cycles as the order says, timing each look's cycles at the times
// given for each way (one pair per look, in 1/16 ns a turn), until the looks
// run out; returns the way of every cycle given, looks and all.
std::vector<ETurnWay> Play(TTurnOrder& order, const std::vector<std::pair<int, int>>& looks) {
  std::vector<ETurnWay> ways;
  std::size_t look = 0;
  while (look < looks.size()) {
    bool timed;
    const ETurnWay way = order.Next(timed);
    ways.push_back(way);
    if (!timed) continue;
    const auto [inOrder, grouped] = looks[look];
    order.NoteTime(way == ETurnWay::InOrder ? inOrder : grouped);
    if (way == ETurnWay::Grouped) ++look;
  }
  return ways;
}

TEST(TurnOrderTest, LooksComeFurtherApartWhileTheyAgreeAndCloseAgainOnAChange) {
  TTurnOrder order{};
  // Grouped quicker at every look: the gaps double up to the longest.
  const std::vector<std::pair<int, int>> agree(6, {200, 100});
  const auto ways = Play(order, agree);
  EXPECT_EQ(order.Way, ETurnWay::Grouped);
  EXPECT_EQ(order.Gap, TTurnOrder::kLongestGap);
  EXPECT_EQ(ways.size(), 6 * 2 + 64 + 128 + 256 + 512 + 512);
  // Plain order turns quicker: a cycle is never timed too quick, so one look
  // changes the way, and the next look comes after the first gap.
  Play(order, {{50, 100}});
  EXPECT_EQ(order.Way, ETurnWay::InOrder);
  EXPECT_EQ(order.UntilLook, TTurnOrder::kFirstGap);
}

TEST(TurnOrderTest, OneCycleTimedSlowDoesNotChangeTheWay) {
  TTurnOrder order{};
  Play(order, {{200, 100}, {200, 100}});
  // An interrupted grouped cycle, timed ten times slower.
  Play(order, {{200, 1000}});
  EXPECT_EQ(order.Way, ETurnWay::Grouped);
  // The next look drops it: only the last two count.
  Play(order, {{200, 1000}, {200, 100}, {200, 100}});
  EXPECT_EQ(order.Way, ETurnWay::Grouped);
}

TEST(TurnOrderTest, PinnedNeverLooks) {
  TTurnOrder order = TTurnOrder::PinnedTo(ETurnWay::InOrder);
  for (int cycle = 0; cycle < 1000; ++cycle) {
    bool timed;
    EXPECT_EQ(order.Next(timed), ETurnWay::InOrder);
    EXPECT_FALSE(timed);
  }
}

}  // namespace
}  // namespace tavik
