/*
 * Works out a round's players, seed and shard from its index by arithmetic, with no table of
 * rounds. TMatchRounds turns a shard's own index into the run's index and asks TRoundPlan for the
 * players. Indices count from 0, round numbers from 1.
 */
#include "play/round_plan.h"

#include "core/random.h"

namespace tavik::play {

std::uint64_t TRoundPlan::Count() const {
  const auto n = static_cast<std::uint64_t>(Programs);
  std::uint64_t count = 0;
  if (n < 2) return 0;
  // Overflow gives 0; 4 programs in pairs at 100 rounds give 6 * 100 = 600.
  return __builtin_mul_overflow(Pairs ? n * (n - 1) / 2 : 1, Rounds, &count) ? 0 : count;
}

void TRoundPlan::Players(std::uint64_t index, std::vector<int>& players) const {
  players.clear();
  if (!Pairs) {
    for (int i = 0; i < Programs; ++i) players.push_back(i);
    return;
  }
  std::uint64_t lineUp = index / Rounds;
  int a = 0;
  // Skips the pairs led by each a in turn: with 4 programs, line-up 4 passes the 3 pairs of
  // program 0, leaving 1, so the pair is {1, 3}.
  for (auto rest = static_cast<std::uint64_t>(Programs - 1); lineUp >= rest; lineUp -= rest--) ++a;
  players = {a, a + 1 + static_cast<int>(lineUp)};
}

std::uint64_t RoundSeed(std::uint64_t runSeed, std::uint64_t index) { return MixSeed(runSeed, index); }

std::uint64_t ShardCount(std::uint64_t rounds, int shard, int shards) {
  const auto n = static_cast<std::uint64_t>(shards), i = static_cast<std::uint64_t>(shard - 1);
  // The first rounds % n shards take one more: 10 rounds on 3 shards are 4, 3 and 3.
  return rounds / n + (i < rounds % n ? 1 : 0);
}

TMatchRounds::TMatchRounds(const TRoundPlan& plan, std::uint64_t seed, int shard, int shards)
    : Plan(plan), Seed(seed), Shard(shard), Shards(shards) {}

std::uint64_t TMatchRounds::Count() const { return ShardCount(Plan.Count(), Shard, Shards); }

void TMatchRounds::Get(std::uint64_t k, TRound& round) const {
  // The shard's k-th round is the run's round k * shards + shard.
  const std::uint64_t index = k * static_cast<std::uint64_t>(Shards) + static_cast<std::uint64_t>(Shard - 1);
  round.Number = index + 1;
  round.Seed = RoundSeed(Seed, index);
  Plan.Players(index, round.Players);
}

}  // namespace tavik::play
