/*
 * Feeds run headers and round records, built as JSON, into a merge and checks the totals or the
 * exact error text. Header and Round describe the same small run, so their records fit together
 * unless a test alters one. A header comes first and names the shard that the rounds after it
 * belong to; Finish then checks that no round is lacking. ErrorOf turns a refusal into text that
 * can be compared.
 */
#include "play/records_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "play/play_error.h"
#include "play/round_plan.h"

namespace tavik::play {
namespace {

TEST(RoundSet, FindsTheFirstMissingRoundWhateverTheCountClaims) {
  TRoundSet set;
  EXPECT_EQ(set.FirstMissing(10), 0u);
  for (std::uint64_t i = 0; i < 3000; ++i) EXPECT_TRUE(set.Insert(i));
  EXPECT_FALSE(set.Insert(5));
  EXPECT_EQ(set.Size(), 3000u);
  // Rounds 0 to 2999 are in, so a count of 3000 has no gap; a larger count makes 3000 the first
  // one missing.
  EXPECT_EQ(set.FirstMissing(3000), std::nullopt);
  EXPECT_EQ(set.FirstMissing(std::uint64_t{1} << 62), 3000u);
  EXPECT_TRUE(set.Insert(std::uint64_t{1} << 61));  // far away: one page more, not 2^61 bits
  EXPECT_EQ(set.FirstMissing(std::uint64_t{1} << 62), 3000u);
}

// A pairs run of three programs, 2 rounds a pair (6 rounds), in shards.
Json Header(int shard, int shards, const std::string& version = "0.1.0") {
  TRunHeader run;
  run.Version = version;
  // Seed, rounds and pairs must match the values in Round, or the merge refuses its records.
  run.Seed = 9;
  run.Rounds = 2;
  run.Pairs = true;
  run.CycleLimit = 100;
  run.Files = {"a.prg", "b.prg", "c.prg"};
  run.Names = {"A", "B", "C"};
  run.Digests.assign(3, "sha256:" + std::string(64, '0'));
  run.Shard = shard;
  run.Shards = shards;
  return run.ToJson();
}

// Round number (from 1) as the run plays it, won by its first program.
Json Round(std::uint64_t number) {
  std::vector<int> players;
  // The plan counts rounds and programs from 0, the record from 1: round 5 is index 4, players 1
  // and 2, so slots 2 and 3, won by 2.
  TRoundPlan(3, 2, true).Players(number - 1, players);
  TRoundRecord r;
  r.Round = number;
  r.Seed = RoundSeed(9, number - 1);
  for (const int p : players) r.Slots.push_back(p + 1);
  r.Winner = r.Slots[0];
  r.Alive = {r.Winner};
  r.Stats.Cycles = 10;
  return r.ToJson();
}

// An empty result means nothing was thrown; an exception of another type passes through and fails
// the test.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const TPlayError& e) {
    return e.what();
  }
  return "";
}

// Shard 2 comes before shard 1 and rounds 5, 1, 3 are out of order, so the totals can't depend on
// the order of input.
TEST(RecordsMerge, AddsUpTheShardsIntoTheWholeRun) {
  TRecordsMerge merge;
  merge.AddHeader(Header(2, 2), "s2");
  for (const int r : {2, 4, 6}) merge.AddRound(Round(static_cast<std::uint64_t>(r)));
  merge.AddHeader(Header(1, 2), "s1");
  for (const int r : {5, 1, 3}) merge.AddRound(Round(static_cast<std::uint64_t>(r)));
  EXPECT_EQ(ErrorOf([&] { merge.Finish(); }), "");
  EXPECT_EQ(merge.Totals().Rounds, 6u);
  EXPECT_EQ(merge.Totals().Tally[0].Wins, 4);  // slot 1 is first in its 4 rounds
  EXPECT_EQ(merge.Totals().Pair(1, 2).AWins, 2);
  EXPECT_EQ(merge.Run().Shards, 1);
}

// What is missing is named: the shard no file was given of, or the round a
// given shard lacks.
TEST(RecordsMerge, NamesTheMissingShardOrRound) {
  TRecordsMerge merge;
  merge.AddHeader(Header(1, 3), "s1");
  for (const int r : {1, 4}) merge.AddRound(Round(static_cast<std::uint64_t>(r)));
  // With 3 shards, round 2 belongs to shard 2, which has no header yet. A failed Finish leaves the
  // merge open for more.
  EXPECT_EQ(ErrorOf([&] { merge.Finish(); }), "merge: shard 2/3 is missing: round 2 is in none of the files");
  merge.AddHeader(Header(2, 3), "s2");
  merge.AddRound(Round(2));
  merge.AddHeader(Header(3, 3), "s3");
  merge.AddRound(Round(3));
  merge.AddRound(Round(6));
  EXPECT_EQ(ErrorOf([&] { merge.Finish(); }), "merge: round 5 is in none of the files (shard 2/3, s2, lacks it)");
}

TEST(RecordsMerge, RefusesRoundsAndHeadersOfAnotherRun) {
  TRecordsMerge merge;
  merge.AddHeader(Header(1, 2), "s1");
  Json reseeded = Round(1);
  reseeded["seed"] = 1;
  Json swapped = Round(1);
  // Winner and survivors change along with the slots, so the order of the slots is what doesn't
  // fit the plan.
  swapped["slots"] = {2, 1};
  swapped["winner"] = 2;
  swapped["alive"] = {2};
  EXPECT_EQ(ErrorOf([&] { merge.AddRound(reseeded); }), "round 1 is not the round this run plays");
  EXPECT_EQ(ErrorOf([&] { merge.AddRound(swapped); }), "round 1 is not the round this run plays");
  EXPECT_EQ(ErrorOf([&] { merge.AddRound(Round(2)); }), "round 2 is not one of shard 1");
  Json beyond = Round(5);
  // Three pairs of 2 rounds end at 6; 7 is odd, so it would otherwise fit shard 1 of 2.
  beyond["round"] = 7;
  EXPECT_EQ(ErrorOf([&] { merge.AddRound(beyond); }), "there is no round 7");
  // The refused versions of round 1 left no trace, so the right one is still accepted.
  merge.AddRound(Round(1));
  EXPECT_EQ(ErrorOf([&] { merge.AddRound(Round(1)); }), "round 1 is there twice");
  EXPECT_EQ(ErrorOf([&] { merge.AddHeader(Header(1, 3), "t"); }), "the header describes another run than s1 does");
  Json delays = Header(2, 2);
  delays["delays"]["mov"] = 1;
  EXPECT_EQ(ErrorOf([&] { merge.AddHeader(delays, "t"); }), "the header describes another run than s1 does");
}

// Shards that different versions of the tool wrote merge only when forced.
TEST(RecordsMerge, OtherVersionsMergeOnlyWhenForced) {
  TRecordsMerge strict, forced(true);
  strict.AddHeader(Header(1, 2), "s1");
  EXPECT_EQ(ErrorOf([&] { strict.AddHeader(Header(2, 2, "0.2.0"), "s2"); }),
            "written by tavik-cli 0.2.0, s1 by 0.1.0 (merge --force merges them all the same)");
  forced.AddHeader(Header(1, 2), "s1");
  EXPECT_EQ(ErrorOf([&] { forced.AddHeader(Header(2, 2, "0.2.0"), "s2"); }), "");
}

}  // namespace
}  // namespace tavik::play
