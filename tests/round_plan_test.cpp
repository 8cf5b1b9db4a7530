#include "play/round_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "play/digest.h"

namespace tavik::play {
namespace {

// With pairs, every pair of programs plays its rounds in a row, pairs in
// order (1-2, 1-3, ..., 2-3, ...); without, every round has all programs.
TEST(RoundPlan, EveryPairPlaysItsRoundsInARow) {
  const TRoundPlan plan(4, 3, true);
  ASSERT_EQ(plan.Count(), 18u);
  std::vector<int> players;
  std::vector<std::pair<int, int>> order;
  for (std::uint64_t i = 0; i < plan.Count(); ++i) {
    plan.Players(i, players);
    ASSERT_EQ(players.size(), 2u);
    if (i % 3 == 0) order.emplace_back(players[0], players[1]);
    else EXPECT_EQ(std::make_pair(players[0], players[1]), order.back()) << i;
  }
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}));

  const TRoundPlan melee(5, 2, false);
  EXPECT_EQ(melee.Count(), 2u);
  melee.Players(1, players);
  EXPECT_EQ(players, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(RoundPlan, MoreRoundsThanCanBeCountedAreNone) {
  EXPECT_EQ(TRoundPlan(1 << 20, std::uint64_t{1} << 40, true).Count(), 0u);
  EXPECT_EQ(TRoundPlan(1, 5, false).Count(), 0u);
}

// The shards of a run play each of its rounds once, under the round's own
// number and seed; a shard beyond the rounds plays none.
TEST(MatchRounds, TheShardsPlayEveryRoundOnce) {
  const TRoundPlan plan(3, 5, true);  // 15 rounds
  for (const int shards : {1, 2, 4, 15, 20}) {
    std::set<std::uint64_t> numbers;
    std::uint64_t total = 0;
    for (int shard = 1; shard <= shards; ++shard) {
      const TMatchRounds rounds(plan, 99, shard, shards);
      total += rounds.Count();
      TRound round;
      std::vector<int> players;
      for (std::uint64_t k = 0; k < rounds.Count(); ++k) {
        rounds.Get(k, round);
        EXPECT_EQ((round.Number - 1) % static_cast<std::uint64_t>(shards), static_cast<std::uint64_t>(shard - 1));
        EXPECT_EQ(round.Seed, RoundSeed(99, round.Number - 1));
        plan.Players(round.Number - 1, players);
        EXPECT_EQ(round.Players, players);
        EXPECT_TRUE(numbers.insert(round.Number).second) << round.Number;
      }
    }
    EXPECT_EQ(total, 15u) << shards << " shards";
    EXPECT_EQ(numbers.size(), 15u);
  }
  EXPECT_EQ(TMatchRounds(TRoundPlan(2, 1, false), 1, 2, 2).Count(), 0u);
}

// A pair's rounds are seeded from the programs' digests, whichever comes
// first; another round, seed or program gives another seed.
TEST(DigestSeed, IsTheSameWhicheverProgramComesFirst) {
  const std::string a = BytesDigest("A\njmp 0\n"), b = BytesDigest("B\nscn\n"), c = BytesDigest("C\n");
  EXPECT_EQ(a, "sha256:" + std::string(a.substr(7)));
  EXPECT_EQ(a.size(), 71u);
  EXPECT_EQ(DigestSeed(7, {a, b}, 3), DigestSeed(7, {b, a}, 3));
  const std::set<std::uint64_t> seeds = {DigestSeed(7, {a, b}, 3), DigestSeed(7, {a, b}, 4), DigestSeed(8, {a, b}, 3),
                                         DigestSeed(7, {a, c}, 3)};
  EXPECT_EQ(seeds.size(), 4u);
}

}  // namespace
}  // namespace tavik::play
