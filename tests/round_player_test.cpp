#include "play/round_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "files/program_loader.h"

namespace tavik::play {
namespace {

std::vector<TProgram> Examples(const std::vector<std::string>& names) {
  std::vector<TProgram> programs(names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    ReadProgramFile(testing::SourcePath("examples/" + names[i] + ".prg"), programs[i]);
  return programs;
}

class PlayRoundsTest : public ::testing::Test {
 protected:
  const std::vector<TProgram> Programs = Examples({"hunter", "rover", "turret", "flood"});
  const TRoundSetup Setup{kLargeGrid, {}, 3000};
  const TRoundPlan Plan{4, 3, true};  // 18 rounds

  // Every record of a run, by round number.
  std::map<std::uint64_t, Json> Records(const TRoundSource& rounds, unsigned threads, TTotals* totals = nullptr) {
    std::map<std::uint64_t, Json> records;
    TPlayOptions options;
    options.Threads = threads;
    options.PairTallies = true;
    options.Played = [&](const TRoundRecord& r) { records[r.Round] = r.ToJson(); };
    const TTotals played = PlayRounds(rounds, Setup, Programs, options);
    if (totals != nullptr) *totals = played;
    return records;
  }
};

// The same rounds give the same records on any number of threads, and a
// round's record depends on the round alone: a player that played others
// before it, on its reused game, gives what a new one gives.
TEST_F(PlayRoundsTest, ARoundsRecordDependsOnTheRoundAlone) {
  const TMatchRounds rounds(Plan, 42);
  const auto one = Records(rounds, 1);
  ASSERT_EQ(one.size(), 18u);
  EXPECT_EQ(Records(rounds, 4), one);

  TRound last;
  rounds.Get(17, last);
  TRoundPlayer fresh(Setup, Programs), reused(Setup, Programs);
  TRound other;
  for (std::uint64_t k = 0; k < 17; ++k) {
    rounds.Get(k, other);
    reused.Play(other);
  }
  EXPECT_EQ(reused.Play(last).ToJson(), fresh.Play(last).ToJson());
  EXPECT_EQ(fresh.Play(last).ToJson(), one.at(18));
}

// A list of rounds given one by one plays as the plan's own rounds do.
TEST_F(PlayRoundsTest, AListOfRoundsPlaysAsThePlanDoes) {
  const TMatchRounds plan(Plan, 5);
  std::vector<TRound> list;
  for (const std::uint64_t k : {16u, 2u, 9u}) {
    TRound round;
    plan.Get(k, round);
    list.push_back(round);
  }
  const auto all = Records(plan, 2);
  const auto some = Records(TRoundList(list), 2);
  ASSERT_EQ(some.size(), 3u);
  for (const auto& [number, record] : some) EXPECT_EQ(record, all.at(number));
}

// The tallies add up every round: the winner wins and the others lose; in a
// draw those alive draw and the others lose; each pair counts its rounds.
TEST_F(PlayRoundsTest, TheTalliesAddUpTheRecords) {
  TTotals totals(0, false);
  const auto records = Records(TMatchRounds(Plan, 8), 3, &totals);
  std::int64_t wins[5] = {}, draws[5] = {}, losses[5] = {}, pairWins[5][5] = {};
  std::uint64_t cycles = 0;
  for (const auto& [number, record] : records) {
    const int winner = record["winner"].get<int>();
    for (const Json& s : record["slots"]) {
      const int slot = s.get<int>();
      const bool alive = std::find(record["alive"].begin(), record["alive"].end(), s) != record["alive"].end();
      if (winner == slot) ++wins[slot], ++pairWins[slot][record["slots"][0] == s ? record["slots"][1].get<int>() : record["slots"][0].get<int>()];
      else if (winner == 0 && alive) ++draws[slot];
      else ++losses[slot];
    }
    cycles += record["cycles"].get<std::uint64_t>();
  }
  EXPECT_EQ(totals.Rounds, 18u);
  EXPECT_EQ(totals.Stats.Cycles, cycles);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(totals.Tally[i].Wins, wins[i + 1]) << i;
    EXPECT_EQ(totals.Tally[i].Draws, draws[i + 1]) << i;
    EXPECT_EQ(totals.Tally[i].Losses, losses[i + 1]) << i;
    for (std::size_t j = i + 1; j < 4; ++j) {
      EXPECT_EQ(totals.Pair(i, j).AWins, pairWins[i + 1][j + 1]);
      EXPECT_EQ(totals.Pair(i, j).BWins, pairWins[j + 1][i + 1]);
      EXPECT_EQ(totals.Pair(i, j).AWins + totals.Pair(i, j).Draws + totals.Pair(i, j).BWins, 3);
    }
  }
}

// Nothing to play (a shard with no rounds), a stop before the first round,
// and a record that cannot be kept: no round is played after it, and the
// error comes back to the caller.
TEST_F(PlayRoundsTest, EmptyStoppedAndFailedRuns) {
  TPlayOptions options;
  int played = 0;
  options.Played = [&](const TRoundRecord&) { ++played; };
  EXPECT_EQ(PlayRounds(TRoundList({}), Setup, Programs, options).Rounds, 0u);
  EXPECT_EQ(PlayRounds(TMatchRounds(TRoundPlan(4, 1, false), 1, 2, 2), Setup, Programs, options).Rounds, 0u);
  EXPECT_EQ(played, 0);

  const std::atomic<bool> stop{true};
  options.Stop = &stop;
  EXPECT_EQ(PlayRounds(TMatchRounds(Plan, 1), Setup, Programs, options).Rounds, 0u);
  options.Stop = nullptr;

  options.Threads = 3;
  options.Played = [&](const TRoundRecord&) {
    if (++played == 2) throw std::runtime_error("disk full");
  };
  EXPECT_THROW(PlayRounds(TMatchRounds(Plan, 1), Setup, Programs, options), std::runtime_error);
  EXPECT_EQ(played, 2);
}

}  // namespace
}  // namespace tavik::play
