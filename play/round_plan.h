#pragma once

#include <cstdint>
#include <vector>

namespace tavik::play {

// One round to play.
struct TRound {
  std::uint64_t Number = 0;  // from 1 over the whole run, as the records count it
  std::uint64_t Seed = 0;    // of the round's game generator
  std::vector<int> Players;  // indices of the run's programs (from 0) that take game slots 1, 2, ...
};

// The rounds a run plays: Count() of them, the k-th (from 0) told by Get().
// Threads take them in any order, so Get() is called from many at once.
class TRoundSource {
 public:
  virtual ~TRoundSource() = default;
  virtual std::uint64_t Count() const = 0;
  virtual void Get(std::uint64_t k, TRound& round) const = 0;
};

// The rounds of a match, numbered from 0: every line-up (all programs, or
// each pair in order) plays Rounds rounds in a row. A round's players are
// worked out from its number alone, so a run of any length costs no memory
// for rounds not yet played, and its number alone seeds it.
class TRoundPlan {
 public:
  TRoundPlan(int programs, std::uint64_t rounds, bool pairs) : Programs(programs), Rounds(rounds), Pairs(pairs) {}

  // The rounds in all; 0 when there are more than 64 bits can count.
  std::uint64_t Count() const;

  // The program indices that take game slots 1, 2, ... in round index.
  void Players(std::uint64_t index, std::vector<int>& players) const;

 private:
  int Programs;
  std::uint64_t Rounds;
  bool Pairs;
};

// The seed of a match's round index: from the run's seed and index alone,
// so rounds are independent and any number of threads plays the same run.
std::uint64_t RoundSeed(std::uint64_t runSeed, std::uint64_t index);

// The rounds of a run that shard I of N plays: those with (r - 1) mod N = I - 1.
std::uint64_t ShardCount(std::uint64_t rounds, int shard, int shards);

// A match's rounds, or one shard's share of them, seeded by RoundSeed.
class TMatchRounds : public TRoundSource {
 public:
  TMatchRounds(const TRoundPlan& plan, std::uint64_t seed, int shard = 1, int shards = 1);
  std::uint64_t Count() const override;
  void Get(std::uint64_t k, TRound& round) const override;

 private:
  TRoundPlan Plan;
  std::uint64_t Seed;
  int Shard, Shards;
};

// Rounds given one by one: a hill's new pairs, say, each round seeded from
// the two programs' digests (DigestSeed).
class TRoundList : public TRoundSource {
 public:
  explicit TRoundList(std::vector<TRound> rounds) : Rounds(std::move(rounds)) {}
  std::uint64_t Count() const override { return Rounds.size(); }
  void Get(std::uint64_t k, TRound& round) const override { round = Rounds[k]; }

 private:
  std::vector<TRound> Rounds;
};

}  // namespace tavik::play
